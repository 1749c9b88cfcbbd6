#include "assign/assignment_procedure.h"

#include "assign/address_lock.h"
#include "assign/progress.h"
#include "assign/stop_token.h"
#include "assign/system_services.h"
#include "net/address_text.h"
#include "net/echo_probe.h"
#include "net/echo_stop.h"
#include "net/neighbour_table.h"
#include "net/route_table.h"
#include "net/target_address.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// Reports one step; the fields the kind does not name stay empty.
void Report(ProgressSink& progress, ProgressKind kind, Ipv4 target = 0) {
    ProgressEvent event;
    event.kind = kind;
    event.target = target;
    progress.OnProgress(event);
}

void ReportMac(ProgressSink& progress, ProgressKind kind, Ipv4 target, const MacAddress& mac) {
    ProgressEvent event;
    event.kind = kind;
    event.target = target;
    event.mac = mac;
    progress.OnProgress(event);
}

// The event for a note of the journal dropped as one that can never apply.
ProgressKind DroppedKind(DroppedRecord::Reason reason) {
    switch (reason) {
    case DroppedRecord::Reason::NotARecord:
        return ProgressKind::RecordNotARecord;
    case DroppedRecord::Reason::EarlierBoot:
        return ProgressKind::RecordOfEarlierBoot;
    case DroppedRecord::Reason::NothingLeft:
        break;
    }
    return ProgressKind::RecordWithNothingLeft;
}

// Reports a step that says something in `text`; nothing when there is nothing to say.
void ReportText(ProgressSink& progress, ProgressKind kind, Ipv4 target, const std::string& text) {
    if (!text.empty()) {
        ProgressEvent event;
        event.kind = kind;
        event.target = target;
        event.text = text;
        progress.OnProgress(event);
    }
}

// Takes the lock of `address` for the whole run, so that no other run on this computer, of
// any process or user, checks or sets that address meanwhile; false when another run holds it
// or it cannot be taken, and the run then ends with nothing changed.
// Whether a run may go on after taking the lock: it holds it, or only a process that cannot
// change the tables does.
bool IsHeld(LockResult result) {
    return result == LockResult::Taken || result == LockResult::Ignored;
}

bool LockTarget(ProgressSink& progress, SystemServices& system, Ipv4 address, AddressLock& lock) {
    std::string problem;
    switch (system.LockAddress(address, lock, problem)) {
    case LockResult::Taken:
        return true;
    case LockResult::Ignored:
        ReportText(progress, ProgressKind::LockIgnored, address, problem);
        return true;
    case LockResult::HeldElsewhere:
        Report(progress, ProgressKind::AnotherRun, address);
        break;
    case LockResult::Failed:
        ReportText(progress, ProgressKind::LockUnavailable, address,
                   problem.empty() ? std::string("unknown") : problem);
        break;
    }
    return false;
}

// A tool that cannot be run is reported (a box, as before); either way, what went wrong is
// given back for under the step. The run goes on unless the caller stops it.
// Reports the run of a tool (for those who want every detail), and when it could not be run.
void ReportCannotRun(ProgressSink& progress, Tool tool, const ToolRun& run) {
    ProgressEvent ran;
    ran.kind = ProgressKind::ToolRan;
    ran.tool = tool;
    ran.detail = run.commandLine;
    ran.text = run.started ? run.said : run.problem;
    progress.OnProgress(ran);
    if (!run.started) {
        ProgressEvent event;
        event.kind = ProgressKind::ToolCannotRun;
        event.tool = tool;
        progress.OnProgress(event);
    }
}

ToolRun RunArp(ProgressSink& progress, SystemServices& system, const MacAddress& mac, Ipv4 ip,
               Ipv4 adapter, bool add) {
    ToolRun run = system.RunArp(mac, ip, adapter, add);
    ReportCannotRun(progress, Tool::Arp, run);
    return run;
}

ToolRun RunRoute(ProgressSink& progress, SystemServices& system, Ipv4 ip, Ipv4 adapter, bool add) {
    ToolRun run = system.RunRoute(ip, adapter, add);
    ReportCannotRun(progress, Tool::Route, run);
    return run;
}

// One series of echo requests to `target`, its answers reported (for those who want every
// detail).
EchoSeries Probe(ProgressSink& progress, SystemServices& system, Ipv4 target, SeriesEnd end) {
    const EchoSeries series = system.PingHost(target, kProbeEchoCount, end);
    ProgressEvent answered;
    answered.kind = ProgressKind::EchoesAnswered;
    answered.target = target;
    answered.detail = std::to_string(series.answered) + "/" + std::to_string(kProbeEchoCount);
    progress.OnProgress(answered);
    return series;
}

// Reports a tool's problem, or what it left alone, when it had one.
void ReportToolProblem(ProgressSink& progress, Tool tool, const ToolRun& run) {
    const std::string& said = !run.problem.empty() ? run.problem : run.notice;
    if (!said.empty()) {
        ProgressEvent event;
        event.kind = ProgressKind::ToolProblem;
        event.tool = tool;
        event.detail = said;
        progress.OnProgress(event);
    }
}

// Removes what a try added: the route first, then the ARP entry. True when both tools ran and
// reported no problem.
bool RemoveTryConfiguration(ProgressSink& progress, SystemServices& system, Ipv4 target) {
    const ToolRun route = RunRoute(progress, system, target, 0, false);
    ReportToolProblem(progress, Tool::Route, route);
    const ToolRun arp = RunArp(progress, system, {}, target, 0, false);
    ReportToolProblem(progress, Tool::Arp, arp);
    return route.started && route.problem.empty() && arp.started && arp.problem.empty();
}

// Ends a try: its entries removed, and its note in the journal dropped once nothing of it can
// be left. A note kept because a tool failed lets a later start try again.
void EndTry(ProgressSink& progress, SystemServices& system, Ipv4 target) {
    if (RemoveTryConfiguration(progress, system, target)) {
        system.ForgetTry(target);
    }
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

// The local address `adapter` with its prefix and interface, as the session read it (the
// interface is the one the tools put a try's entry and route on); null when none of this
// computer's addresses is `adapter`.
const LocalSubnet* SubnetOf(Ipv4 adapter, std::span<const LocalSubnet> subnets) {
    for (const LocalSubnet& subnet : subnets) {
        if (subnet.address == adapter) {
            return &subnet;
        }
    }
    return nullptr;
}

// The hardware address of the host that answered for `address` on one of `interfaces` since
// `began`, by the system's neighbour table; none when nobody did, or the table cannot be read.
// The echoes sent since then made the system ask ARP for a stale or missing entry; when one of
// them was answered (`echoAnswered`), the entry that carried it names the holder, however old.
std::optional<MacAddress> HolderSince(SystemServices& system, Ipv4 address,
                                      std::span<const unsigned> interfaces,
                                      SteadyClock::time_point began, bool echoAnswered) {
    if (interfaces.empty()) {
        return std::nullopt;
    }
    std::vector<NeighbourEntry> entries;
    if (!system.ReadNeighbours(address, entries)) {
        return std::nullopt;
    }
    const auto age = std::chrono::ceil<std::chrono::milliseconds>(SteadyClock::now() - began);
    return HolderSeenDuringCheck(entries, address, interfaces, age, echoAnswered);
}

// After a COMPLETE, with the try's entry and route gone: does the device answer at the address
// through the system's own resolution? Asked only where the adapter's subnet holds the
// address, since elsewhere the system would not ask ARP for it. One answer settles it.
Confirmation ConfirmAddress(ProgressSink& progress, SystemServices& system, Ipv4 adapter,
                            std::span<const LocalSubnet> ownSubnets, const MacAddress& device,
                            Ipv4 address) {
    const LocalSubnet* subnet = SubnetOf(adapter, ownSubnets);
    if (subnet == nullptr || subnet->interfaceIndex == 0 || !SubnetHolds(*subnet, address)) {
        return Confirmation::NotChecked;
    }
    const SteadyClock::time_point began = SteadyClock::now();
    const EchoSeries series = Probe(progress, system, address, SeriesEnd::AtFirstAnswer);
    if (series.result == ProbeResult::StackFailed || series.result == ProbeResult::NotAllowed) {
        return Confirmation::NotChecked;
    }
    const unsigned interfaces[] = {subnet->interfaceIndex};
    const std::optional<MacAddress> answerer =
        HolderSince(system, address, interfaces, began, series.answered > 0);
    if (answerer && *answerer == device) {
        Report(progress, ProgressKind::Confirmed, address);
        return Confirmation::Confirmed;
    }
    if (answerer) {
        ReportMac(progress, ProgressKind::Conflict, address, *answerer);
        return Confirmation::NotConfirmed;
    }
    if (series.answered > 0) {
        return Confirmation::NotChecked; // an answer whose sender the table does not name
    }
    Report(progress, ProgressKind::NotConfirmed, address);
    return Confirmation::NotConfirmed;
}

// Whether the front end asked the run to stop.
bool StopAsked(const AssignmentRequest& request) {
    return request.stop != nullptr && request.stop->StopRequested();
}

// How the tries ended.
enum class TriesEnd { Answered, NoAnswer, Stopped };

// Tries the request's adapters in turn, until the device answers through one of them or the
// run is asked to stop; a try under way when the stop comes ends as it would have, its entries
// removed, and no further try begins (Stopped when one was left).
TriesEnd TryAdapters(ProgressSink& progress, SystemServices& system,
                     const AssignmentRequest& request, std::span<const LocalSubnet> ownSubnets,
                     AssignmentResult& result) {
    const Ipv4 target = request.target;
    for (const Ipv4 adapterAddress : request.adapters) {
        if (StopAsked(request)) {
            return TriesEnd::Stopped;
        }
        result.adapter = adapterAddress;
        const LocalSubnet* adapter = SubnetOf(adapterAddress, ownSubnets);
        const std::string unrecorded = system.RecordTry(
            target, adapterAddress, adapter != nullptr ? adapter->interfaceIndex : 0, request.mac);
        const ToolRun arp = RunArp(progress, system, request.mac, target, adapterAddress, true);
        const ToolRun route = RunRoute(progress, system, target, adapterAddress, true);
        ProgressEvent trying;
        trying.kind = ProgressKind::TryingAdapter;
        trying.target = request.target;
        trying.adapter = adapterAddress;
        progress.OnProgress(trying);
        Report(progress, ProgressKind::Assigning, request.target);
        // Under the step they belong to, so that a failed try is never left unexplained.
        ReportText(progress, ProgressKind::TryUnrecorded, request.target, unrecorded);
        ReportToolProblem(progress, Tool::Arp, arp);
        ReportToolProblem(progress, Tool::Route, route);
        Report(progress, ProgressKind::Verifying, request.target);

        if (Probe(progress, system, request.target, SeriesEnd::AfterCount).result ==
            ProbeResult::Answered) {
            ReportMac(progress, ProgressKind::Complete, request.target, request.mac);
            EndTry(progress, system, target);
            // The device holds the address: asked to stop, the run skips the confirmation.
            if (!StopAsked(request)) {
                result.confirmation = ConfirmAddress(progress, system, adapterAddress, ownSubnets,
                                                     request.mac, request.target);
            }
            return TriesEnd::Answered;
        }
        Report(progress, ProgressKind::TryFailed, request.target);
        EndTry(progress, system, target);
    }
    // A stop in the last try skipped nothing: the run ended as it would have.
    return TriesEnd::NoAnswer;
}

// The whole run; each early return ends it.
AssignmentOutcome Assign(const AssignmentRequest& request, SystemServices& system,
                         std::span<const LocalSubnet> ownSubnets, ProgressSink& progress,
                         AssignmentResult& result) {
    const Ipv4 address = request.target;
    // Multicast, broadcast, loopback and this computer's own addresses would be probed for
    // seconds or, worse, answered by the computer itself.
    const TargetCheck check = CheckTargetAddress(address, ownSubnets);
    if (check.refusal != TargetRefusal::None) {
        ProgressEvent refused;
        refused.kind = ProgressKind::AddressRefused;
        refused.target = address;
        refused.text = DescribeRefusal(address, check);
        progress.OnProgress(refused);
        return AssignmentOutcome::InvalidAddress;
    }

    // A route's gateway is no device's, whoever runs: its static entry would send the traffic
    // of every route through it to the device, and a gateway that ignores echoes would seem
    // free. Tables that cannot be read leave the run to the existence check.
    if (std::vector<RouteEntry> routes;
        system.ReadRoutes(routes) && RouteThrough(routes, address) != nullptr) {
        Report(progress, ProgressKind::GatewayRefused, address);
        return AssignmentOutcome::InvalidAddress;
    }

    UndoInterruptedRuns(system, progress);
    AddressLock lock; // held until the run is over, clean-up and confirmation included
    if (!LockTarget(progress, system, address, lock)) {
        return AssignmentOutcome::AnotherRun;
    }
    Report(progress, ProgressKind::Checking, address);
    // Nothing has been added yet: a tool that cannot be run now would fail every later step
    // the same way, each time with its box, so the run stops here.
    const ToolRun arpDelete = RunArp(progress, system, {}, address, 0, false);
    ReportToolProblem(progress, Tool::Arp, arpDelete);
    if (!arpDelete.started) {
        return AssignmentOutcome::ToolsUnavailable;
    }
    // Nothing has been added yet either: a stop ends the run here, cutting the echo series
    // short, instead of letting it go on to re-address the device.
    if (StopAsked(request)) {
        Report(progress, ProgressKind::Stopped, address);
        return AssignmentOutcome::Stopped;
    }
    // The echoes make the system ask ARP for the address: a host that holds it but ignores
    // echoes still answers that, and the neighbour table keeps its answer.
    const SteadyClock::time_point checkBegan = SteadyClock::now();
    EchoSeries firstProbe;
    {
        const EchoStopScope stopOnRequest([&request] { return StopAsked(request); });
        firstProbe = Probe(progress, system, address, SeriesEnd::AfterCount);
    }
    if (StopAsked(request)) {
        Report(progress, ProgressKind::Stopped, address);
        return AssignmentOutcome::Stopped;
    }
    switch (firstProbe.result) {
    case ProbeResult::NoAnswer:
    case ProbeResult::Answered:
        break;
    case ProbeResult::NotAllowed:
        // Silence would say nothing about the address: going on could take a live host's.
        Report(progress, ProgressKind::EchoesNotAllowed, address);
        return AssignmentOutcome::EchoesUnavailable;
    case ProbeResult::StackFailed:
    default:
        Report(progress, ProgressKind::StackFailed, address);
        return AssignmentOutcome::EchoesUnavailable;
    }
    // Any echo answered means a host is there, even one that let the last go unanswered.
    const bool echoAnswered = firstProbe.answered > 0;
    const std::optional<MacAddress> holder = HolderSince(
        system, address, InterfacesHolding(address, ownSubnets), checkBegan, echoAnswered);
    if (holder && *holder == request.mac) {
        // The device itself answers: there is nothing to do.
        ReportMac(progress, ProgressKind::AlreadySet, address, request.mac);
        return AssignmentOutcome::AlreadySet;
    }
    if (echoAnswered || holder) {
        if (!echoAnswered) {
            ReportMac(progress, ProgressKind::HolderSeenByArp, address, *holder);
        }
        ReportMac(progress, ProgressKind::AddressInUse, address, holder.value_or(MacAddress{}));
        return AssignmentOutcome::AddressInUse;
    }

    const ToolRun routeDelete = RunRoute(progress, system, address, 0, false);
    ReportToolProblem(progress, Tool::Route, routeDelete);
    if (!routeDelete.started) {
        return AssignmentOutcome::ToolsUnavailable;
    }
    if (StopAsked(request)) {
        Report(progress, ProgressKind::Stopped, address);
        return AssignmentOutcome::Stopped;
    }
    switch (TryAdapters(progress, system, request, ownSubnets, result)) {
    case TriesEnd::Answered:
        return AssignmentOutcome::Complete;
    case TriesEnd::Stopped:
        // What the tries added is gone again; the front end that asked says so its own way.
        return AssignmentOutcome::Stopped;
    case TriesEnd::NoAnswer:
        break;
    }
    ProgressEvent failed;
    failed.kind = ProgressKind::Failed;
    failed.target = address;
    failed.mac = request.mac;
    failed.adapters = request.adapters;
    failed.notTried = request.notTried;
    progress.OnProgress(failed);
    return AssignmentOutcome::Failed;
}

} // namespace

std::vector<Ipv4> UndoInterruptedRuns(SystemServices& system, ProgressSink& progress) {
    const std::lock_guard lock(g_undoing);
    std::vector<DroppedRecord> dropped;
    const std::vector<Ipv4> targets = system.InterruptedRunTargets(dropped);
    for (const DroppedRecord& record : dropped) {
        ProgressEvent event;
        event.kind = DroppedKind(record.reason);
        event.text = record.name;
        progress.OnProgress(event);
    }
    std::vector<Ipv4> undone;
    for (const Ipv4 target : targets) {
        // A run that holds the address now (it may have begun since the journal was read) owns
        // what is there; the notes stay for a later start.
        AddressLock held;
        if (std::string ignored; !IsHeld(system.LockAddress(target, held, ignored))) {
            continue;
        }
        // The same order as a try's own clean-up: the route first, then the ARP entry.
        if (!RemoveTryConfiguration(progress, system, target)) {
            continue; // the notes stay for the next start
        }
        Report(progress, ProgressKind::LeftoversUndone, target);
        undone.push_back(target);
        system.ForgetInterruptedRuns(target);
    }
    return undone;
}

AssignmentResult RunAssignment(const AssignmentRequest& request, SystemServices& system,
                               std::span<const LocalSubnet> ownSubnets, ProgressSink& progress) {
    AssignmentResult result;
    result.outcome = Assign(request, system, ownSubnets, progress, result);
    return result;
}
