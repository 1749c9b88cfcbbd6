#pragma once

#include "net/address_text.h"
#include "tools/tool_files.h"

#include <string>
#include <vector>

// What the engine reports while a session starts and an assignment runs, as values: every
// front end shows them its own way (the window's status list, quillon-cli's lines, the batch's
// live view and JSON), and one formatter (status_text.h) words them.
enum class ProgressKind {
    // Start-up.
    HostNameUnreadable, // the host name cannot be read: nothing can be done
    ToolMissing,        // `tool` is missing; `text`: the directory it was looked for in
    ToolNote,           // `text`: what the tool locator said of the missing tool above
    AdaptersLeftOut,    // `text`: no adapter qualifies; why each interface was left out
    NotAvailable,       // an address or a tool is missing
    StartUpFailed,      // the end of a start-up that is not ready
    JournalUnavailable, // `text`: why no record of runs can be kept (said after Ready)
    Ready,              // start-up found the tools and an adapter
    StartUpWarning,     // `text`: what will not work for this user and how to mend it
    LeftoversUndone,    // `target`: an interrupted run's ARP entry and route were removed
    // A note of the journal dropped as one that can never apply, before the leftovers.
    RecordNotARecord,      // `text`: the file, which holds no record of this program's
    RecordOfEarlierBoot,   // `text`: the note's target; made before the computer last started
    RecordWithNothingLeft, // `text`: the note's target; nothing of its try is in the tables
    // After start-up, in a window that follows the computer's adapters.
    AdapterReady, // `text`: an interface's name; `adapter`: its address, now an adapter to try
    AdapterGone,  // `text`: an interface's name, which is no adapter to try any more

    // An assignment, in the order they come.
    AddressRefused,   // `target` no device can hold; `text`: why
    GatewayRefused,   // `target` is the gateway of a route; nothing was changed
    AnotherRun,       // another run on this computer is setting `target`; nothing was changed
    LockUnavailable,  // whether another run is setting `target` cannot be told; `text`: why
    LockIgnored,      // `text`: a process that cannot change the tables, which holds the lock
                      // of `target`; the run goes on
    Checking,         // the existence check of `target` begins
    ToolCannotRun,    // `tool` (the ARP or the route tool) could not be run at all
    ToolProblem,      // `tool` had a problem; `detail`: what went wrong, in the tool's words
    Stopped,          // a request to end the program came during the check
    EchoesNotAllowed, // the check could not send its echoes: not allowed
    StackFailed,      // the check could not send its echoes: the sockets layer failed
    AlreadySet,       // `mac` already answers at `target`
    HolderSeenByArp,  // `mac` answers ARP for `target` but not echo requests
    AddressInUse,     // something answers at `target`; `mac`: its MAC when ARP told it
    TryingAdapter,    // a try through `adapter` begins
    Assigning,        // its ARP entry and host route are being added
    TryUnrecorded,    // `text`: why the try's note could not go to the journal
    Verifying,        // its echoes are being sent
    Complete,         // `mac` answered at `target` through the try's adapter
    TryFailed,        // the try had no answer
    Confirmed,        // after COMPLETE: the device answers at `target` on its own
    Conflict,         // after COMPLETE: `mac`, another host, answers at `target`
    NotConfirmed,     // after COMPLETE: the device answered only through the static entry
    // Details no window shows, for quillon-cli -v (FormatDetail words them).
    ToolRan,        // `tool` ran: `detail` its command line; `text` its first line, or why not
    EchoesAnswered, // a series of echoes to `target` ended: `detail` "answered/sent"
    Failed,           // no adapter's try had an answer; `mac`: the device's; `adapters`: those
                      // tried, in order; `notTried`: usable ones left out by the limit
};

// One step of a start-up or an assignment. Only the fields the kind names are set.
struct ProgressEvent {
    ProgressKind kind = ProgressKind::Ready;
    Ipv4 target = 0;
    Ipv4 adapter = 0;
    MacAddress mac{};
    Tool tool = Tool::Arp;
    std::string text;
    std::string detail;
    std::vector<Ipv4> adapters;
    std::vector<Ipv4> notTried;
};

// Where the events go, in order, each as it happens; called on the thread that runs the step.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void OnProgress(const ProgressEvent& event) = 0;
};

// A detail no window shows: what quillon-cli -v adds.
bool IsDetail(ProgressKind kind);
// The run ended because of the wanted address: a window puts the focus on it after showing
// the event.
bool BlamesTheAddress(ProgressKind kind);
// The device holds the wanted address now: a window that clears its fields after a Set clears
// them after showing the event.
bool SetsTheDevice(ProgressKind kind);
