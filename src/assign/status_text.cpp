#include "assign/status_text.h"

#include "base/shown_text.h"
#include "base/string_table.h"
#include "net/neighbour_table.h"

#include <string_view>

namespace {

// Composes one status line around a value; the value is never a format string.
std::string Line(std::string_view prefix, std::string_view value, std::string_view suffix = {}) {
    std::string line;
    line.reserve(prefix.size() + value.size() + suffix.size());
    line.append(prefix).append(value).append(suffix);
    return line;
}

StatusText Lines(std::vector<std::string> lines) {
    StatusText text;
    text.lines = std::move(lines);
    return text;
}

StatusText Alert(std::string line) {
    StatusText text = Lines({std::move(line)});
    text.alert = true;
    return text;
}

StatusText Box(std::string box, BoxStyle style) {
    StatusText text;
    text.box = std::move(box);
    text.boxStyle = style;
    return text;
}

} // namespace

bool BlamesTheAddress(ProgressKind kind) {
    return kind == ProgressKind::AddressRefused || kind == ProgressKind::GatewayRefused ||
           kind == ProgressKind::EchoesNotAllowed ||
           kind == ProgressKind::StackFailed || kind == ProgressKind::AddressInUse ||
           kind == ProgressKind::AnotherRun || kind == ProgressKind::LockUnavailable;
}

bool SetsTheDevice(ProgressKind kind) {
    return kind == ProgressKind::Complete || kind == ProgressKind::AlreadySet;
}

StatusText FormatProgress(const ProgressEvent& event) {
    const std::string target = FormatIpv4(event.target);
    switch (event.kind) {
    case ProgressKind::HostNameUnreadable:
        return Alert("Hostname cannot be gotten");
    case ProgressKind::ToolMissing:
    case ProgressKind::AdaptersLeftOut:
    case ProgressKind::StartUpWarning:
        return Lines({event.text});
    case ProgressKind::NotAvailable:
        return Lines({"IP address or command lines needed are not available"});
    case ProgressKind::StartUpFailed:
        return Alert("Error !");
    case ProgressKind::JournalUnavailable:
        return Lines(
            {Line("No record of runs can be kept (", ShownText(event.text, kShownToolLineLimit),
                  "): if a run is killed, the ARP entry and route it added stay on this "
                  "computer")});
    case ProgressKind::Ready:
        return Lines({"Ready!"});
    case ProgressKind::LeftoversUndone:
        return Lines(
            {Line("Removed the ARP entry and route left for ", target, " by an interrupted run")});
    case ProgressKind::RecordNotARecord:
        return Lines({Line("Dropped ", ShownText(event.text),
                           " from the record of runs: it is not a record of a run")});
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
    case ProgressKind::ToolCannotRun:
        // The ARP tool's box warns, the route tool's does not: as users have always seen them.
        return event.text == "arp"
                   ? Box(std::string(LoadStringText(IDS_CANT_RUN_ARP)), kWarningBox)
                   : Box(std::string(LoadStringText(IDS_CANT_RUN_ROUTE)), kPlainBox);
    case ProgressKind::ToolProblem:
        return Lines({Line(Line("    - ", event.text, ": "), event.detail)});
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
        return Alert(Line("[", target, "] is already in used"));
    case ProgressKind::TryingAdapter:
        return Lines({Line("Using Ethernet adapter: ", FormatIpv4(event.adapter))});
    case ProgressKind::Assigning:
        return Lines({"    - Assigning target IP address"});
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
    case ProgressKind::Conflict:
        return Lines({Line(Line("        Conflict: ", target, " answers from "), MacText(event.mac),
                           ", not from the device")});
    case ProgressKind::NotConfirmed:
        return Lines({"        Not confirmed: the device answered only through the static entry "
                      "and may not keep the address"});
    case ProgressKind::Failed:
        return Alert("Seting Failed !");
    }
    return {};
}
