#include "assign/assignment_procedure.h"

#include "assign/assignment_host.h"
#include "assign/deferred_termination.h"
#include "assign/mac_address.h"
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

// Removes what a try added: the route first, then the ARP entry.
void RemoveTryConfiguration(AssignmentHost& host, const std::string& target) {
    host.RunRoute(target, {}, false);
    host.RunArp({}, target, {}, false);
}

// Tries the adapters in turn; true when the device answered through one of them.
bool TryAdapters(AssignmentHost& host, const DeviceFields& fields, const std::string& mac,
                 const std::string& target) {
    for (const std::string& adapter : host.LocalAddresses()) {
        host.RunArp(mac, target, adapter, true);
        host.RunRoute(target, adapter, true);
        host.AddStatus(Line("Using Ethernet adapter: ", adapter), false);
        host.AddStatus("    - Assigning target IP address", false);
        host.AddStatus("    - Verifying target IP address", false);

        if (host.PingHost(target, kProbeEchoCount) == ProbeResult::Answered) {
            host.AddStatus("    - COMPLETE", false);
            host.AddStatus(Line("        MAC: ", mac), false);
            host.AddStatus(Line("        IP: ", target), false);
            if (fields.clearAfterSet) {
                host.ClearDeviceFields();
                host.ClearIpAddress();
            }
            RemoveTryConfiguration(host, target);
            return true;
        }
        host.AddStatus("    - SETTING FAILED", false);
        RemoveTryConfiguration(host, target);
    }
    return false;
}

// Everything between disabling and re-enabling Set; each early return ends the run.
void Assign(AssignmentHost& host) {
    const DeviceFields fields = host.SaveDeviceFields();
    const std::string mac = ComposeMacText(fields.macOctet);
    if (!IsValidMac(mac)) {
        host.ShowStringBox(IDS_INVALID_MAC, kWarningBox);
        return;
    }
    if (host.IsIpAddressBlank()) {
        host.FocusIpAddress();
        return;
    }
    const std::string target = FormatIpv4(host.GetIpAddress());

    host.AddStatus(Line("Checking for an existing IP at: ", target), false);
    host.RunArp({}, target, {}, false);
    switch (host.PingHost(target, kProbeEchoCount)) {
    case ProbeResult::NoAnswer:
        break;
    case ProbeResult::Answered:
        host.AddStatus(Line("[", target, "] is already in used"), true);
        host.FocusIpAddress();
        return;
    case ProbeResult::StackFailed:
    default:
        host.AddStatus("Failed to initialize Winsock Stack", true);
        host.FocusIpAddress();
        return;
    }

    host.RunRoute(target, {}, false);
    if (!TryAdapters(host, fields, mac, target)) {
        host.AddStatus("Seting Failed !", true);
    }
}

} // namespace

void RunAssignment(AssignmentHost& host) {
    // A run stopped half-way would leave its ARP entry and host route on the computer.
    const DeferredTermination deferTermination;
    host.EnableSet(false);
    Assign(host);
    host.EnableSet(true);
}
