#pragma once

#include "net/address_text.h"
#include "net/target_address.h"

#include <span>
#include <vector>

class ProgressSink;
class StopToken;
class SystemServices;

// How one assignment ended.
enum class AssignmentOutcome {
    Complete,          // the device answered through one of the local addresses
    AlreadySet,        // the device already answers at the wanted address; nothing was changed
    Failed,            // no local address got an answer: "Seting Failed !"
    AddressInUse,      // something already answers at the wanted address; nothing was changed
    InvalidMac,        // not started: the hardware address is not valid
    BlankAddress,      // not started: the IP address control is blank
    InvalidAddress,    // not started: no device can hold the wanted address
    EchoesUnavailable, // the first echo series could not be sent (sockets layer, permission)
    ToolsUnavailable,  // the ARP or the route tool could not be run before any try
    Stopped,           // the request's stop token was asked before any try, or during a
                       // try that had no answer with adapters left to try: the run ended
                       // with nothing of it left
    AnotherRun,        // another run on this computer is setting the address (or that could not
                       // be ruled out); nothing was changed
};

// Whether the device, after a COMPLETE, answers at the address on its own once the static
// entry is gone.
enum class Confirmation {
    NotChecked,   // no COMPLETE, or the address lies outside the adapter's subnet
    Confirmed,    // it answers with its own hardware address
    NotConfirmed, // nothing answers, or another host does
};

// One assignment, in values a front end parsed once from what the user gave: the device's
// hardware address (a valid one: IsValidMac), the wanted address and the computer's own
// addresses to try it through, in the order to try them; and the token through which the
// front end may stop the run (none: the run goes to its end), which must outlive the run.
struct AssignmentRequest {
    MacAddress mac{};
    Ipv4 target = 0;
    std::vector<Ipv4> adapters;
    // Usable adapters left out because only so many are tried: named after a failure, so that
    // the user can name one.
    std::vector<Ipv4> notTried;
    const StopToken* stop = nullptr;
};

// How an assignment ended and, after a COMPLETE, whether the device kept the address; the
// adapter of the last try (0 when none was tried).
struct AssignmentResult {
    AssignmentOutcome outcome = AssignmentOutcome::Failed;
    Confirmation confirmation = Confirmation::NotChecked;
    Ipv4 adapter = 0;
};

// One assignment: refuses a wanted address that no device can hold (judged against this
// computer's addresses `ownSubnets`), undoes what interrupted runs left, makes sure nothing
// answers at the wanted address, then tries the request's adapters in turn until the device
// answers, and after a COMPLETE checks that it kept the address. Runs synchronously, on the
// caller's thread, until its end or until the request's stop token is asked: during the
// existence check the run ends at once (its echoes cut short), during a try once the try has
// removed what it added; a COMPLETE then skips the confirmation. Every step is reported to
// `progress`, the computer is reached through `system` only. Several may run at once, each for
// its own target. Requests to end the process are the front end's to turn into a stop (see
// DeferredTermination).
AssignmentResult RunAssignment(const AssignmentRequest& request, SystemServices& system,
                               std::span<const LocalSubnet> ownSubnets, ProgressSink& progress);

// Undoes what runs killed during a try left (see SystemServices::OpenJournal): for each target
// no other run holds, deletes the host route, then the ARP entry, and reports LeftoversUndone;
// reports each note dropped as one that can never apply. Start-up calls it, and every run
// before it changes anything. Returns the targets undone.
std::vector<Ipv4> UndoInterruptedRuns(SystemServices& system, ProgressSink& progress);

// Number of echoes in each probe series.
inline constexpr int kProbeEchoCount = 3;
