#include "assign/assignment_procedure.h"

#include "assign/assignment_host.h"
#include "assign/deferred_termination.h"
#include "assign/mac_address.h"
#include "assign/system_services.h"
#include "base/string_table.h"
#include "net/address_text.h"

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

// A tool that cannot be run is reported in a box; the run goes on.
void RunArp(AssignmentHost& host, SystemServices& system, std::string_view mac, std::string_view ip,
            std::string_view adapter, bool add) {
    if (!system.RunArp(mac, ip, adapter, add)) {
        host.ShowStringBox(IDS_CANT_RUN_ARP, kWarningBox);
    }
}

void RunRoute(AssignmentHost& host, SystemServices& system, std::string_view ip,
              std::string_view adapter, bool add) {
    if (!system.RunRoute(ip, adapter, add)) {
        host.ShowStringBox(IDS_CANT_RUN_ROUTE, kPlainBox);
    }
}

// Removes what a try added: the route first, then the ARP entry.
void RemoveTryConfiguration(AssignmentHost& host, SystemServices& system,
                            const std::string& target) {
    RunRoute(host, system, target, {}, false);
    RunArp(host, system, {}, target, {}, false);
}

// Tries the adapters in turn; true when the device answered through one of them.
bool TryAdapters(AssignmentHost& host, SystemServices& system,
                 std::span<const std::string> adapters, const DeviceFields& fields,
                 const std::string& mac, const std::string& target) {
    for (const std::string& adapter : adapters) {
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
            RemoveTryConfiguration(host, system, target);
            return true;
        }
        host.AddStatus("    - SETTING FAILED", false);
        RemoveTryConfiguration(host, system, target);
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
    const std::string target = FormatIpv4(host.GetIpAddress());

    host.AddStatus(Line("Checking for an existing IP at: ", target), false);
    RunArp(host, system, {}, target, {}, false);
    switch (system.PingHost(target, kProbeEchoCount)) {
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

AssignmentOutcome RunAssignment(AssignmentHost& host, SystemServices& system,
                                std::span<const std::string> adapters) {
    // A run stopped half-way would leave its ARP entry and host route on the computer.
    const DeferredTermination deferTermination;
    host.EnableSet(false);
    const AssignmentOutcome outcome = Assign(host, system, adapters);
    host.EnableSet(true);
    return outcome;
}
