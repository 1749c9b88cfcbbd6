#include "assign/assignment_procedure.h"

#include "assign/assignment_host.h"
#include "assign/deferred_termination.h"
#include "assign/mac_address.h"
#include "assign/system_services.h"
#include "base/shown_text.h"
#include "base/string_table.h"
#include "net/address_text.h"
#include "net/echo_probe.h"
#include "net/echo_stop.h"
#include "net/neighbour_table.h"
#include "net/target_address.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// The status lines are written word for word as users and their scripts know them, the
// misspelt "is already in used" and "Seting Failed !" included: those are kept on purpose.

// Composes one status line around a value; the value is never a format string.
std::string Line(std::string_view prefix, std::string_view value, std::string_view suffix = {}) {
    std::string line;
    line.reserve(prefix.size() + value.size() + suffix.size());
    line.append(prefix).append(value).append(suffix);
    return line;
}

// The line under a step that says what went wrong with one of its tools, in the tool's words.
std::string ToolProblemLine(std::string_view tool, const std::string& problem) {
    return Line(Line("    - ", tool, ": "), problem);
}

// A tool that cannot be run is reported in a box, as before; either way, what went wrong is
// given back as a line for under the step. The run goes on unless the caller stops it.
ToolRun RunArp(AssignmentHost& host, SystemServices& system, std::string_view mac,
               std::string_view ip, std::string_view adapter, bool add) {
    ToolRun run = system.RunArp(mac, ip, adapter, add);
    if (!run.started) {
        host.ShowStringBox(IDS_CANT_RUN_ARP, kWarningBox);
    }
    return run;
}

ToolRun RunRoute(AssignmentHost& host, SystemServices& system, std::string_view ip,
                 std::string_view adapter, bool add) {
    ToolRun run = system.RunRoute(ip, adapter, add);
    if (!run.started) {
        host.ShowStringBox(IDS_CANT_RUN_ROUTE, kPlainBox);
    }
    return run;
}

// Writes the line for a tool's problem, or for what it left alone, when it had one.
void ReportToolProblem(AssignmentHost& host, std::string_view tool, const ToolRun& run) {
    if (!run.problem.empty()) {
        host.AddStatus(ToolProblemLine(tool, run.problem), false);
    } else if (!run.notice.empty()) {
        host.AddStatus(ToolProblemLine(tool, run.notice), false);
    }
}

// Removes what a try added: the route first, then the ARP entry. True when both tools ran and
// reported no problem.
bool RemoveTryConfiguration(AssignmentHost& host, SystemServices& system,
                            const std::string& target) {
    const ToolRun route = RunRoute(host, system, target, {}, false);
    ReportToolProblem(host, "route", route);
    const ToolRun arp = RunArp(host, system, {}, target, {}, false);
    ReportToolProblem(host, "arp", arp);
    return route.started && route.problem.empty() && arp.started && arp.problem.empty();
}

// Ends a try: its entries removed, and its note in the journal dropped once nothing of it can
// be left. A note kept because a tool failed lets a later start try again.
void EndTry(AssignmentHost& host, SystemServices& system, const std::string& target) {
    if (RemoveTryConfiguration(host, system, target)) {
        system.ForgetTry(target);
    }
}

// The line for a note of the journal dropped as one that can never apply.
std::string DroppedRecordLine(const DroppedRecord& record) {
    switch (record.reason) {
    case DroppedRecord::Reason::NotARecord:
        return Line("Dropped ", ShownText(record.name),
                    " from the record of runs: it is not a record of a run");
    case DroppedRecord::Reason::EarlierBoot:
        return Line("Dropped the record of an interrupted run for ", record.name,
                    ": it was made before this computer last started");
    case DroppedRecord::Reason::NothingLeft:
        break;
    }
    return Line("Dropped the record of an interrupted run for ", record.name,
                ": no ARP entry or route of it is left");
}

// Says that a try goes on without its note in the journal, and what that means.
void ReportUnrecordedTry(AssignmentHost& host, const std::string& problem) {
    if (!problem.empty()) {
        host.AddStatus(Line("    - journal: ", ShownText(problem, kShownToolLineLimit),
                            "; if this run is killed, its ARP entry and route stay"),
                       false);
    }
}

// Takes the lock of `target` for the whole run, so that no other run on this computer, of
// any process or user, checks or sets that address meanwhile; none when another run holds it
// or it cannot be taken, and the run then ends with an alert, nothing changed.
std::optional<AssignmentOutcome> LockTarget(AssignmentHost& host, SystemServices& system,
                                            const std::string& target, AddressLock& lock) {
    std::string problem;
    switch (system.LockAddress(target, lock, problem)) {
    case LockResult::Taken:
        return std::nullopt;
    case LockResult::HeldElsewhere:
        host.AddStatus(Line("Another run is setting ", target, "; this run changed nothing"), true);
        break;
    case LockResult::Failed:
        host.AddStatus(Line(Line("Cannot make sure no other run is setting ", target, ": "),
                            ShownText(problem, kShownToolLineLimit), "; this run changed nothing"),
                       true);
        break;
    }
    host.FocusIpAddress();
    return AssignmentOutcome::AnotherRun;
}

// A run stopped before it added anything.
AssignmentOutcome Stopped(AssignmentHost& host) {
    host.AddStatus("Stopped on request; no ARP entry or route was added", false);
    return AssignmentOutcome::Stopped;
}

// One undoing at a time in this process: the runs of a batch each undo before their check, and
// two of them must not delete the same leftovers, nor one delete what the other just undid.
std::mutex g_undoing;

using SteadyClock = std::chrono::steady_clock;

bool SubnetHolds(const LocalSubnet& subnet, Ipv4 address) {
    const Ipv4 mask = PrefixMask(subnet.prefixLength);
    return (subnet.address & mask) == (address & mask);
}

// The interfaces whose subnet holds `address`: those through which the system asks ARP for it.
std::vector<unsigned> InterfacesHolding(Ipv4 address, std::span<const LocalSubnet> subnets) {
    std::vector<unsigned> interfaces;
    for (const LocalSubnet& subnet : subnets) {
        if (subnet.interfaceIndex != 0 && SubnetHolds(subnet, address)) {
            interfaces.push_back(subnet.interfaceIndex);
        }
    }
    return interfaces;
}

// The hardware address of the host that answered ARP for `address` on one of `interfaces`
// since `began`, by the system's neighbour table; none when nobody did, or the table cannot
// be read. The echoes sent since then made the system ask.
std::optional<MacAddress> HolderSince(SystemServices& system, Ipv4 address,
                                      std::span<const unsigned> interfaces,
                                      SteadyClock::time_point began) {
    if (interfaces.empty()) {
        return std::nullopt;
    }
    std::vector<NeighbourEntry> entries;
    if (!system.ReadNeighbours(address, entries)) {
        return std::nullopt;
    }
    const auto age = std::chrono::ceil<std::chrono::milliseconds>(SteadyClock::now() - began);
    return HolderSeenDuringCheck(entries, address, interfaces, age);
}

// After a COMPLETE, with the try's entry and route gone: does the device answer at the address
// through the system's own resolution? Asked only where the adapter's subnet holds the
// address, since elsewhere the system would not ask ARP for it. One answer settles it.
Confirmation ConfirmAddress(AssignmentHost& host, SystemServices& system,
                            const std::string& adapter, std::span<const LocalSubnet> ownSubnets,
                            const MacAddress& device, const std::string& target) {
    const Ipv4 address = ParseIpv4(target).value_or(0);
    const std::optional<Ipv4> adapterAddress = ParseIpv4(adapter);
    const LocalSubnet* subnet = nullptr;
    for (const LocalSubnet& own : ownSubnets) {
        if (adapterAddress && own.address == *adapterAddress) {
            subnet = &own;
        }
    }
    if (subnet == nullptr || subnet->interfaceIndex == 0 || !SubnetHolds(*subnet, address)) {
        return Confirmation::NotChecked;
    }
    const SteadyClock::time_point began = SteadyClock::now();
    const EchoSeries series = system.PingHost(target, kProbeEchoCount, SeriesEnd::AtFirstAnswer);
    if (series.result == ProbeResult::StackFailed || series.result == ProbeResult::NotAllowed) {
        return Confirmation::NotChecked;
    }
    const unsigned interfaces[] = {subnet->interfaceIndex};
    const std::optional<MacAddress> answerer = HolderSince(system, address, interfaces, began);
    if (answerer && *answerer == device) {
        host.AddStatus(Line("        Confirmed: the device answers at ", target, " on its own"),
                       false);
        return Confirmation::Confirmed;
    }
    if (answerer) {
        host.AddStatus(Line(Line("        Conflict: ", target, " answers from "),
                            MacText(*answerer), ", not from the device"),
                       false);
        return Confirmation::NotConfirmed;
    }
    if (series.answered > 0) {
        return Confirmation::NotChecked; // an answer whose sender the table does not name
    }
    host.AddStatus("        Not confirmed: the device answered only through the static entry and "
                   "may not keep the address",
                   false);
    return Confirmation::NotConfirmed;
}

// Tries the adapters in turn; true when the device answered through one of them.
bool TryAdapters(AssignmentHost& host, SystemServices& system,
                 std::span<const std::string> adapters, std::span<const LocalSubnet> ownSubnets,
                 const DeviceFields& fields, const std::string& mac, const std::string& target,
                 Confirmation& confirmation) {
    for (const std::string& adapter : adapters) {
        const std::string unrecorded = system.RecordTry(target, adapter, mac);
        const ToolRun arp = RunArp(host, system, mac, target, adapter, true);
        const ToolRun route = RunRoute(host, system, target, adapter, true);
        host.AddStatus(Line("Using Ethernet adapter: ", adapter), false);
        host.AddStatus("    - Assigning target IP address", false);
        // Under the step they belong to, so that a failed try is never left unexplained.
        ReportUnrecordedTry(host, unrecorded);
        ReportToolProblem(host, "arp", arp);
        ReportToolProblem(host, "route", route);
        host.AddStatus("    - Verifying target IP address", false);

        if (system.PingHost(target, kProbeEchoCount, SeriesEnd::AfterCount).result ==
            ProbeResult::Answered) {
            host.AddStatus("    - COMPLETE", false);
            host.AddStatus(Line("        MAC: ", mac), false);
            host.AddStatus(Line("        IP: ", target), false);
            if (fields.clearAfterSet) {
                host.ClearDeviceFields();
                host.ClearIpAddress();
            }
            EndTry(host, system, target);
            confirmation = ConfirmAddress(host, system, adapter, ownSubnets,
                                          ParseMac(mac).value_or(MacAddress{}), target);
            return true;
        }
        host.AddStatus("    - SETTING FAILED", false);
        EndTry(host, system, target);
    }
    return false;
}

// Everything between disabling and re-enabling Set; each early return ends the run.
AssignmentOutcome Assign(AssignmentHost& host, SystemServices& system,
                         const AdapterOrder& adaptersFor, std::span<const LocalSubnet> ownSubnets,
                         Confirmation& confirmation) {
    const DeviceFields fields = host.SaveDeviceFields();
    const std::string mac = ComposeMacText(fields.macOctet);
    if (!IsValidMac(mac)) {
        host.ShowStringBox(IDS_INVALID_MAC, kWarningBox);
        return AssignmentOutcome::InvalidMac;
    }
    if (host.IsIpAddressBlank()) {
        host.FocusIpAddress();
        return AssignmentOutcome::BlankAddress;
    }
    const Ipv4Octets octets = host.GetIpAddress();
    const std::string target = FormatIpv4(octets);
    // Multicast, broadcast, loopback and this computer's own addresses would be probed for
    // seconds or, worse, answered by the computer itself.
    const Ipv4 address = FromOctets(octets);
    const TargetCheck check = CheckTargetAddress(address, ownSubnets);
    if (check.refusal != TargetRefusal::None) {
        host.ShowTextBox("Invalid IP address! " + DescribeRefusal(address, check) + ".",
                         kWarningBox);
        host.FocusIpAddress();
        return AssignmentOutcome::InvalidAddress;
    }

    UndoInterruptedRuns(host, system);
    AddressLock lock; // held until the run is over, clean-up and confirmation included
    if (const std::optional<AssignmentOutcome> refused = LockTarget(host, system, target, lock)) {
        return *refused;
    }
    host.AddStatus(Line("Checking for an existing IP at: ", target), false);
    // Nothing has been added yet: a tool that cannot be run now would fail every later step
    // the same way, each time with its box, so the run stops here.
    const ToolRun arpDelete = RunArp(host, system, {}, target, {}, false);
    ReportToolProblem(host, "arp", arpDelete);
    if (!arpDelete.started) {
        return AssignmentOutcome::ToolsUnavailable;
    }
    // Nothing has been added yet either: a request to end the program ends the run here,
    // cutting the echo series short, instead of letting it go on to re-address the device.
    if (DeferredTermination::Requested()) {
        return Stopped(host);
    }
    // The echoes make the system ask ARP for the address: a host that holds it but ignores
    // echoes still answers that, and the neighbour table keeps its answer.
    const SteadyClock::time_point checkBegan = SteadyClock::now();
    EchoSeries firstProbe;
    {
        const EchoStopScope stopOnRequest(&DeferredTermination::Requested);
        firstProbe = system.PingHost(target, kProbeEchoCount, SeriesEnd::AfterCount);
    }
    if (DeferredTermination::Requested()) {
        return Stopped(host);
    }
    switch (firstProbe.result) {
    case ProbeResult::NoAnswer:
    case ProbeResult::Answered:
        break;
    case ProbeResult::NotAllowed:
        // Silence would say nothing about the address: going on could take a live host's.
        host.AddStatus(
            Line("Cannot check for an existing IP at ", target, ": echo requests are not allowed"),
            true);
        host.FocusIpAddress();
        return AssignmentOutcome::EchoesUnavailable;
    case ProbeResult::StackFailed:
    default:
        host.AddStatus("Failed to initialize Winsock Stack", true);
        host.FocusIpAddress();
        return AssignmentOutcome::EchoesUnavailable;
    }
    // Any echo answered means a host is there, even one that let the last go unanswered.
    const bool echoAnswered = firstProbe.answered > 0;
    const std::optional<MacAddress> holder =
        HolderSince(system, address, InterfacesHolding(address, ownSubnets), checkBegan);
    if (holder && *holder == ParseMac(mac)) {
        // The device itself answers: there is nothing to do.
        host.AddStatus(Line(target, " is already the address of ", mac), false);
        if (fields.clearAfterSet) {
            host.ClearDeviceFields();
            host.ClearIpAddress();
        }
        return AssignmentOutcome::AlreadySet;
    }
    if (echoAnswered || holder) {
        if (!echoAnswered) {
            host.AddStatus(Line(Line("    - ", target, " answers ARP from "), MacText(*holder),
                                " but not echo requests"),
                           false);
        }
        host.AddStatus(Line("[", target, "] is already in used"), true);
        host.FocusIpAddress();
        return AssignmentOutcome::AddressInUse;
    }

    const ToolRun routeDelete = RunRoute(host, system, target, {}, false);
    ReportToolProblem(host, "route", routeDelete);
    if (!routeDelete.started) {
        return AssignmentOutcome::ToolsUnavailable;
    }
    if (!TryAdapters(host, system, adaptersFor(target), ownSubnets, fields, mac, target,
                     confirmation)) {
        host.AddStatus("Seting Failed !", true);
        return AssignmentOutcome::Failed;
    }
    return AssignmentOutcome::Complete;
}

} // namespace

void UndoInterruptedRuns(AssignmentHost& host, SystemServices& system) {
    const std::lock_guard lock(g_undoing);
    std::vector<DroppedRecord> dropped;
    const std::vector<std::string> targets = system.InterruptedRunTargets(dropped);
    for (const DroppedRecord& record : dropped) {
        host.AddStatus(DroppedRecordLine(record), false);
    }
    for (const std::string& target : targets) {
        // A run that holds the address now (it may have begun since the journal was read) owns
        // what is there; the notes stay for a later start.
        AddressLock held;
        if (std::string ignored; system.LockAddress(target, held, ignored) != LockResult::Taken) {
            continue;
        }
        // The same order as a try's own clean-up: the route first, then the ARP entry.
        if (!RemoveTryConfiguration(host, system, target)) {
            continue; // the notes stay for the next start
        }
        host.AddStatus(
            Line("Removed the ARP entry and route left for ", target, " by an interrupted run"),
            false);
        system.ForgetInterruptedRuns(target);
    }
}

AssignmentOutcome RunAssignment(AssignmentHost& host, SystemServices& system,
                                const AdapterOrder& adaptersFor,
                                std::span<const LocalSubnet> ownSubnets,
                                Confirmation* confirmation) {
    // A run stopped half-way would leave its ARP entry and host route on the computer.
    const DeferredTermination deferTermination;
    host.EnableSet(false);
    Confirmation confirmed = Confirmation::NotChecked;
    const AssignmentOutcome outcome = Assign(host, system, adaptersFor, ownSubnets, confirmed);
    if (confirmation != nullptr) {
        *confirmation = confirmed;
    }
    host.EnableSet(true);
    return outcome;
}
