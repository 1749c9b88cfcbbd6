/*
 * Turns a progress event into the text a front end shows, and displays nothing itself.
 * FormatProgress picks a case by the event's kind and builds a StatusText through the small
 * helpers above it: Line joins the pieces, Lines, Alert and Box choose how they appear, and
 * WithNext adds advice. Kinds that are details come back empty from there and get their words from
 * FormatDetail instead. The three predicates sort kinds for callers without making any text.
 * Nothing is kept between calls, so each result depends on the event alone, apart from the box
 * texts taken from the string table.
 */
#include "assign/status_text.h"

#include "base/shown_text.h"
#include "base/string_table.h"
#include "net/neighbour_table.h"
#include "tools/tool_locator.h"

#include <string_view>

namespace {

// Composes one status line around a value; the value is never a format string.
std::string Line(std::string_view prefix, std::string_view value, std::string_view suffix = {}) {
    // The result is a copy of its own, so the views need to live only until the call returns. That
    // is what lets callers nest one Line in another: the inner temporary string lasts until the
    // whole expression is done.
    std::string line;
    line.reserve(prefix.size() + value.size() + suffix.size());
    line.append(prefix).append(value).append(suffix);
    return line;
}

// Leaves alert off and both box and next empty; Alert starts from this and changes only the flag.
StatusText Lines(std::vector<std::string> lines) {
    StatusText text;
    text.lines = std::move(lines);
    return text;
}

// Takes a single line, so the last line, the one the alert flag refers to, is always this one.
StatusText Alert(std::string line) {
    StatusText text = Lines({std::move(line)});
    text.alert = true;
    return text;
}

// A failure's lines followed by the program's own next step.
StatusText WithNext(StatusText text, std::string next) {
    // Kept out of the lines on purpose: appended there, it would become the last line and so take
    // the place of the alert text in the warning box.
    text.next = "  Next: " + std::move(next);
    return text;
}

// The separator goes before each address but the first: A and B give "A, B", a single A gives "A",
// and no addresses give an empty string.
std::string AddressList(const std::vector<Ipv4>& addresses) {
    std::string list;
    for (const Ipv4 address : addresses) {
        list += (list.empty() ? "" : ", ") + FormatIpv4(address);
    }
    return list;
}

// After "Seting Failed !": the device, the cable and the adapters tried, and any left out.
std::string NextAfterNoAnswer(const ProgressEvent& event) {
    // With adapters A and B tried and C left out, the text names the device's MAC, then "the
    // network of A, B", and ends with "; not tried: C" and the hint about -a.
    std::string next;
    if (event.adapters.empty()) {
        next = "no adapter was tried: connect one to the device's network";
    } else {
        next = Line("check that the device ", MacText(event.mac),
                    " is on, waits for an address and is cabled to the network of ") +
               AddressList(event.adapters) + ", and that its MAC is the one on its label";
    }
    // Added after either branch above. The number five is spelt out in this text and not read from
    // a constant, so a change of that limit must be made here as well.
    if (!event.notTried.empty()) {
        next += "; not tried: " + AddressList(event.notTried) +
                " (at most five are tried: name the adapter with -a)";
    }
    return next;
}

// Sets no line, so the message appears in the box alone; an Alert appears both as a line and as a
// box.
StatusText Box(std::string box, BoxStyle style) {
    StatusText text;
    text.box = std::move(box);
    text.boxStyle = style;
    return text;
}

} // namespace

// Broader than a bad address: a busy or unavailable lock, forbidden echoes and a failed network
// stack count too. A kind not listed, such as Failed or ToolCannotRun, gives false, so a new kind
// has to be added here by hand.
bool BlamesTheAddress(ProgressKind kind) {
    return kind == ProgressKind::AddressRefused || kind == ProgressKind::GatewayRefused ||
           kind == ProgressKind::EchoesNotAllowed ||
           kind == ProgressKind::StackFailed || kind == ProgressKind::AddressInUse ||
           kind == ProgressKind::AnotherRun || kind == ProgressKind::LockUnavailable;
}

// These must stay the same two kinds that FormatProgress leaves empty and FormatDetail words; a
// new detail kind has to be entered in all three places.
bool IsDetail(ProgressKind kind) {
    return kind == ProgressKind::ToolRan || kind == ProgressKind::EchoesAnswered;
}

// AlreadySet counts although no assigning took place, since the device has the address either way.
// The later verdicts Confirmed, NotConfirmed and Conflict do not count.
bool SetsTheDevice(ProgressKind kind) {
    return kind == ProgressKind::Complete || kind == ProgressKind::AlreadySet;
}

// The switch has no default, so a compiler that checks switches over enumerations can point out a
// kind without a case. Which event fields hold a value's words differs from kind to kind.
StatusText FormatProgress(const ProgressEvent& event) {
    const std::string target = FormatIpv4(event.target);
    switch (event.kind) {
    case ProgressKind::HostNameUnreadable:
        return Alert("Hostname cannot be gotten");
    case ProgressKind::ToolMissing:
        return WithNext(Lines({std::string(MissingToolLine(event.tool))}),
                        Line(Line("the tool ", ToolName(event.tool), " was looked for in "),
                             ShownText(event.text),
                             "; put it back there (on Linux, reinstalling Quillon does)"));
    // For these three kinds event.text is already a complete line and passes through unchanged.
    case ProgressKind::ToolNote:
    case ProgressKind::AdaptersLeftOut:
    case ProgressKind::StartUpWarning:
        return Lines({event.text});
    case ProgressKind::NotAvailable:
        // Always followed by "Error !", whose next step covers both.
        return Lines({"IP address or command lines needed are not available"});
    case ProgressKind::StartUpFailed:
        return WithNext(Alert("Error !"),
                        "mend what the lines above name (a missing tool; an adapter that is up, "
                        "has a carrier and an IPv4 address), then start the program again");
    case ProgressKind::JournalUnavailable:
        return Lines(
            {Line("No record of runs can be kept (", ShownText(event.text, kShownToolLineLimit),
                  "): if a run is killed, the ARP entry and route it added stay on this "
                  "computer")});
    case ProgressKind::Ready:
        return Lines({"Ready!"});
    // RecoverInterruptedRuns writes this same sentence itself, so a change of wording concerns
    // both places.
    case ProgressKind::LeftoversUndone:
        return Lines(
            {Line("Removed the ARP entry and route left for ", target, " by an interrupted run")});
    case ProgressKind::RecordNotARecord:
        return Lines({Line("Dropped ", ShownText(event.text),
                           " from the record of runs: it is not a record of a run")});
    // Here and in the next case the words after "for" come from event.text, not from event.target
    // as in LeftoversUndone, so whoever raises the event must fill that field.
    case ProgressKind::RecordOfEarlierBoot:
        return Lines({Line("Dropped the record of an interrupted run for ", event.text,
                           ": it was made before this computer last started")});
    case ProgressKind::RecordWithNothingLeft:
        return Lines({Line("Dropped the record of an interrupted run for ", event.text,
                           ": no ARP entry or route of it is left")});
    case ProgressKind::AdapterReady:
        return Lines(
            {Line(Line("Adapter ", ShownText(event.text), " ready: "), FormatIpv4(event.adapter))});
    case ProgressKind::AdapterGone:
        return Lines({Line("Adapter ", ShownText(event.text), " gone")});
    case ProgressKind::AnotherRun:
        return Alert(Line("Another run is setting ", target, "; this run changed nothing"));
    case ProgressKind::LockUnavailable:
        return Alert(Line(Line("Cannot make sure no other run is setting ", target, ": "),
                          ShownText(event.text, kShownToolLineLimit),
                          "; this run changed nothing"));
    // A plain line, because the run goes on; the two lock cases above end the run and are
    // therefore alerts.
    case ProgressKind::LockIgnored:
        return Lines({Line(Line("The lock of ", target, " is held by "), ShownText(event.text),
                           ", who cannot change the ARP table; going on without it")});
    case ProgressKind::AddressRefused:
        return Box(Line("Invalid IP address! ", event.text, "."), kWarningBox);
    case ProgressKind::GatewayRefused:
        return Alert(Line("Invalid IP address! ", target,
                          " is the gateway of a route: no device may take it; this run changed "
                          "nothing"));
    case ProgressKind::Checking:
        return Lines({Line("Checking for an existing IP at: ", target)});
    // Any tool other than Arp gets the route tool's text and the plain box.
    case ProgressKind::ToolCannotRun:
        // The ARP tool's box warns, the route tool's does not: as users have always seen them.
        return event.tool == Tool::Arp
                   ? Box(std::string(LoadStringText(IDS_CANT_RUN_ARP)), kWarningBox)
                   : Box(std::string(LoadStringText(IDS_CANT_RUN_ROUTE)), kPlainBox);
    case ProgressKind::ToolProblem:
        return Lines({Line(Line("    - ", ToolName(event.tool), ": "), event.detail)});
    case ProgressKind::Stopped:
        return Lines({"Stopped on request; no ARP entry or route was added"});
    case ProgressKind::EchoesNotAllowed:
        return Alert(
            Line("Cannot check for an existing IP at ", target, ": echo requests are not allowed"));
    case ProgressKind::StackFailed:
        return Alert("Failed to initialize Winsock Stack");
    case ProgressKind::AlreadySet:
        return Lines({Line(target, " is already the address of ", MacText(event.mac))});
    case ProgressKind::HolderSeenByArp:
        return Lines({Line(Line("    - ", target, " answers ARP from "), MacText(event.mac),
                           " but not echo requests")});
    case ProgressKind::AddressInUse:
        // A MAC equal to a default MacAddress stands for a holder that is not known, and the
        // advice then speaks of "another host" instead of naming one.
        return WithNext(Alert(Line("[", target, "] is already in used")),
                        event.mac == MacAddress{}
                            ? Line("another host answers at ", target,
                                   ": choose a free address, or take that host off first")
                            : Line(Line("the host ", MacText(event.mac), " answers at "), target,
                                   ": choose a free address, or take that host off first"));
    case ProgressKind::TryingAdapter:
        return Lines({Line("Using Ethernet adapter: ", FormatIpv4(event.adapter))});
    case ProgressKind::Assigning:
        return Lines({"    - Assigning target IP address"});
    // Concerns one try, while JournalUnavailable speaks for all runs; neither is an alert.
    case ProgressKind::TryUnrecorded:
        return Lines({Line("    - journal: ", ShownText(event.text, kShownToolLineLimit),
                           "; if this run is killed, its ARP entry and route stay")});
    case ProgressKind::Verifying:
        return Lines({"    - Verifying target IP address"});
    case ProgressKind::Complete:
        return Lines({"    - COMPLETE", Line("        MAC: ", MacText(event.mac)),
                      Line("        IP: ", target)});
    case ProgressKind::TryFailed:
        return Lines({"    - SETTING FAILED"});
    case ProgressKind::Confirmed:
        return Lines({Line("        Confirmed: the device answers at ", target, " on its own")});
    // event.mac is the other host that answers here, whereas in Complete it is the MAC reported as
    // set.
    case ProgressKind::Conflict:
        return Lines({Line(Line("        Conflict: ", target, " answers from "), MacText(event.mac),
                           ", not from the device")});
    case ProgressKind::NotConfirmed:
        return Lines({"        Not confirmed: the device answered only through the static entry "
                      "and may not keep the address"});
    case ProgressKind::Failed:
        return WithNext(Alert("Seting Failed !"), NextAfterNoAnswer(event));
    case ProgressKind::ToolRan:
    case ProgressKind::EchoesAnswered:
        break; // details: FormatDetail
    }
    // An empty StatusText has alert off, so a front end never looks for a last line that is not
    // there.
    return {};
}

std::vector<std::string> FormatDetail(const ProgressEvent& event) {
    switch (event.kind) {
    // event.detail is the command line and event.text the tool's answer; a silent tool gives the
    // first line only. The braces keep the local vector out of the cases that follow.
    case ProgressKind::ToolRan: {
        std::vector<std::string> lines{Line("      $ ", event.detail)};
        if (!event.text.empty()) {
            lines.push_back(Line("      > ", event.text));
        }
        return lines;
    }
    case ProgressKind::EchoesAnswered:
        return {Line(Line("      echo replies from ", FormatIpv4(event.target), ": "),
                     event.detail)};
    default:
        return {};
    }
}
