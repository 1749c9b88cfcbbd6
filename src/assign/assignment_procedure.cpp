#include "assign/assignment_procedure.h"

#include "assign/assignment_host.h"
#include "assign/deferred_termination.h"
#include "assign/mac_address.h"
#include "assign/system_services.h"
#include "base/string_table.h"
#include "net/address_text.h"
#include "net/echo_stop.h"
#include "net/target_address.h"

#include <string>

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

// A tool that cannot be run is reported in a box; the run goes on. True when the tool ran.
bool RunArp(AssignmentHost& host, SystemServices& system, std::string_view mac, std::string_view ip,
            std::string_view adapter, bool add) {
    if (!system.RunArp(mac, ip, adapter, add)) {
        host.ShowStringBox(IDS_CANT_RUN_ARP, kWarningBox);
        return false;
    }
    return true;
}

bool RunRoute(AssignmentHost& host, SystemServices& system, std::string_view ip,
              std::string_view adapter, bool add) {
    if (!system.RunRoute(ip, adapter, add)) {
        host.ShowStringBox(IDS_CANT_RUN_ROUTE, kPlainBox);
        return false;
    }
    return true;
}

// Removes what a try added: the route first, then the ARP entry. True when both tools ran.
bool RemoveTryConfiguration(AssignmentHost& host, SystemServices& system,
                            const std::string& target) {
    const bool routeDeleted = RunRoute(host, system, target, {}, false);
    const bool arpDeleted = RunArp(host, system, {}, target, {}, false);
    return routeDeleted && arpDeleted;
}

// Ends a try: its entries removed, and its note in the journal dropped once nothing of it can
// be left. A note kept because a tool could not be run lets a later start try again.
void EndTry(AssignmentHost& host, SystemServices& system, const std::string& target) {
    if (RemoveTryConfiguration(host, system, target)) {
        system.ForgetTry();
    }
}

// A run stopped before it added anything.
AssignmentOutcome Stopped(AssignmentHost& host) {
    host.AddStatus("Stopped on request; no ARP entry or route was added", false);
    return AssignmentOutcome::Stopped;
}

// Tries the adapters in turn; true when the device answered through one of them.
bool TryAdapters(AssignmentHost& host, SystemServices& system,
                 std::span<const std::string> adapters, const DeviceFields& fields,
                 const std::string& mac, const std::string& target) {
    for (const std::string& adapter : adapters) {
        system.RecordTry(target, adapter);
        RunArp(host, system, mac, target, adapter, true);
        RunRoute(host, system, target, adapter, true);
        host.AddStatus(Line("Using Ethernet adapter: ", adapter), false);
        host.AddStatus("    - Assigning target IP address", false);
        host.AddStatus("    - Verifying target IP address", false);

        if (system.PingHost(target, kProbeEchoCount) == ProbeResult::Answered) {
            host.AddStatus("    - COMPLETE", false);
            host.AddStatus(Line("        MAC: ", mac), false);
            host.AddStatus(Line("        IP: ", target), false);
            if (fields.clearAfterSet) {
                host.ClearDeviceFields();
                host.ClearIpAddress();
            }
            EndTry(host, system, target);
            return true;
        }
        host.AddStatus("    - SETTING FAILED", false);
        EndTry(host, system, target);
    }
    return false;
}

// Everything between disabling and re-enabling Set; each early return ends the run.
AssignmentOutcome Assign(AssignmentHost& host, SystemServices& system,
                         std::span<const std::string> adapters) {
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
    const TargetCheck check = CheckTargetAddress(address, system.LocalSubnets());
    if (check.refusal != TargetRefusal::None) {
        host.ShowTextBox("Invalid IP address! " + DescribeRefusal(address, check) + ".",
                         kWarningBox);
        host.FocusIpAddress();
        return AssignmentOutcome::InvalidAddress;
    }

    UndoInterruptedRuns(host, system);
    host.AddStatus(Line("Checking for an existing IP at: ", target), false);
    RunArp(host, system, {}, target, {}, false);
    // Nothing has been added yet: a request to end the program ends the run here, cutting the
    // echo series short, instead of letting it go on to re-address the device.
    if (DeferredTermination::Requested()) {
        return Stopped(host);
    }
    ProbeResult firstProbe = ProbeResult::NoAnswer;
    {
        const EchoStopScope stopOnRequest(&DeferredTermination::Requested);
        firstProbe = system.PingHost(target, kProbeEchoCount);
    }
    if (DeferredTermination::Requested()) {
        return Stopped(host);
    }
    switch (firstProbe) {
    case ProbeResult::NoAnswer:
        break;
    case ProbeResult::Answered:
        host.AddStatus(Line("[", target, "] is already in used"), true);
        host.FocusIpAddress();
        return AssignmentOutcome::AddressInUse;
    case ProbeResult::StackFailed:
    default:
        host.AddStatus("Failed to initialize Winsock Stack", true);
        host.FocusIpAddress();
        return AssignmentOutcome::EchoesUnavailable;
    }

    RunRoute(host, system, target, {}, false);
    if (!TryAdapters(host, system, adapters, fields, mac, target)) {
        host.AddStatus("Seting Failed !", true);
        return AssignmentOutcome::Failed;
    }
    return AssignmentOutcome::Complete;
}

} // namespace

void UndoInterruptedRuns(AssignmentHost& host, SystemServices& system) {
    for (const std::string& target : system.InterruptedRunTargets()) {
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
                                std::span<const std::string> adapters) {
    // A run stopped half-way would leave its ARP entry and host route on the computer.
    const DeferredTermination deferTermination;
    host.EnableSet(false);
    const AssignmentOutcome outcome = Assign(host, system, adapters);
    host.EnableSet(true);
    return outcome;
}
