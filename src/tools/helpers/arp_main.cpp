// arp: the ARP table through rtnetlink, with the command lines of the Windows tool.
#include "net/address_text.h"
#include "net/interface_descriptions_linux.h"
#include "net/neighbour_table_linux.h"
#include "net/netlink_socket_linux.h"
#include "net/quillon_mark.h"
#include "tools/helpers/address_lock_check.h"
#include "tools/helpers/arp_command.h"
#include "tools/helpers/helper_main.h"
#include "tools/helpers/neighbour_changes.h"
#include "tools/helpers/tool_report.h"
#include "tools/helpers/tool_scope.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <linux/neighbour.h>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

namespace {

constexpr std::string_view kUsage =
    "Usage: arp -s <inet_addr> <eth_addr> [<if_addr>]\n"
    "       arp -d <inet_addr> [<if_addr>]\n"
    "       arp -a\n"
    "  -s  adds a static entry, replacing an entry for the address on that interface that is\n"
    "      not static or was made by this tool\n"
    "  -d  deletes the static entries this tool made for the address on every interface, or\n"
    "      any entry for it on the one holding <if_addr>\n"
    "  -a  shows the ARP table of every interface\n"
    "  <eth_addr> is six pairs of hexadecimal digits joined by \"-\" or \":\".\n";

constexpr std::string_view kAddition = "The ARP entry addition";
constexpr std::string_view kDeletion = "The ARP entry deletion";
constexpr std::string_view kReading = "Reading the ARP table";
constexpr std::string_view kOnlyAssignment =
    "users other than root may only run arp -s <inet_addr> <eth_addr> <if_addr> and "
    "arp -d <inet_addr>";

using Action = ArpCommand::Action;

// The interface named by its address, or without one the interface on the subnet of the
// entry's address; false after reporting why there is none.
bool ResolveInterface(NetlinkSocket& socket, std::string_view what,
                      const std::optional<Ipv4>& interfaceAddress, Ipv4 entryAddress,
                      InterfaceDescription& found) {
    std::vector<InterfaceDescription> interfaces;
    if (const int error = ListInterfaces(socket, interfaces); error != 0) {
        ReportFailure(what, error);
        return false;
    }
    if (interfaceAddress) {
        if (const InterfaceDescription* holder = Holding(interfaces, *interfaceAddress)) {
            found = *holder;
            return true;
        }
        ReportFailure(what, "no interface has the address " + FormatIpv4(*interfaceAddress));
        return false;
    }
    if (const InterfaceDescription* onSubnet = OnSubnetOf(interfaces, entryAddress)) {
        found = *onSubnet;
        return true;
    }
    ReportFailure(what, "no interface is on the subnet of " + FormatIpv4(entryAddress));
    return false;
}

int SetEntry(NetlinkSocket& socket, const ArpCommand& command) {
    if (const std::string refusal = MacRefusal(command.mac); !refusal.empty()) {
        return ReportNotAllowed(kAddition, refusal);
    }
    InterfaceDescription on;
    if (!ResolveInterface(socket, kAddition, command.interfaceAddress, command.address, on)) {
        return kExitRefused;
    }
    if (const int status = CheckArpInterface(kAddition, on); status != kExitDone) {
        return status;
    }
    std::string conflict;
    if (const int error =
            SetPermanentNeighbourAfresh(socket, on.index, command.address, command.mac, conflict);
        error != 0) {
        return ReportFailure(kAddition, error);
    }
    if (!conflict.empty()) {
        return ReportNotAllowed(kAddition, conflict);
    }
    return kExitDone;
}

// For a user other than root: the two commands of an assignment, for a device's address only.
// Kernel error, refusal, or kExitDone when the command may go ahead.
int CheckScope(NetlinkSocket& socket, const ArpCommand& command) {
    const std::string_view what = command.action == Action::Set      ? kAddition
                                  : command.action == Action::Delete ? kDeletion
                                                                     : kReading;
    const bool assignmentForm = (command.action == Action::Set && command.interfaceAddress) ||
                                (command.action == Action::Delete && !command.interfaceAddress);
    if (!assignmentForm) {
        return ReportNotAllowed(what, kOnlyAssignment);
    }
    ScopeFacts facts;
    if (const int status = CheckTarget(socket, what, command.address, facts);
        status != kExitDone) {
        return status;
    }
    if (const int status = CheckAddressLock(what, command.address);
        status != kExitDone || command.action != Action::Set) {
        return status;
    }
    // An interface that holds no such address is the addition's to report.
    const InterfaceDescription* on = Holding(facts.interfaces, *command.interfaceAddress);
    if (on == nullptr) {
        return kExitDone;
    }
    if (const int status = CheckArpInterface(what, *on); status != kExitDone) {
        return status;
    }
    return CheckMemberRule(socket, what, command.address, *on, command.mac, facts);
}

// Without an interface: only the static entries this tool made, so that no run and no user
// can drop what the kernel learnt or others set up. Any entry there with one; only root may.
int DeleteEntries(NetlinkSocket& socket, const ArpCommand& command) {
    if (command.interfaceAddress) {
        InterfaceDescription on;
        if (!ResolveInterface(socket, kDeletion, command.interfaceAddress, command.address, on)) {
            return kExitRefused;
        }
        const int error = DeleteNeighbour(socket, on.index, command.address);
        return error == 0 ? kExitDone : ReportFailure(kDeletion, error);
    }

    std::vector<NeighbourEntry> entries;
    if (const int error = ListNeighbours(socket, entries); error != 0) {
        return ReportFailure(kDeletion, error);
    }
    const auto foreign =
        std::find_if(entries.begin(), entries.end(), [&](const NeighbourEntry& entry) {
            return entry.address == command.address && IsStaticEntry(entry) &&
                   !IsQuillonEntry(entry, getuid());
        });
    const std::string leftAlone =
        foreign == entries.end()
            ? std::string()
            : StaticEntryNotOurs(*foreign, InterfaceName(foreign->interfaceIndex)) + "; it stays";
    std::erase_if(entries, [](const NeighbourEntry& entry) { return !IsQuillonEntry(entry, getuid()); });
    const int error = DeleteEveryEntryFor(entries, command.address, [&](unsigned ifindex) {
        return DeleteNeighbour(socket, ifindex, command.address);
    });
    if (error != 0 && error != ENOENT) {
        return ReportFailure(kDeletion, error);
    }
    if (!leftAlone.empty()) {
        return ReportLeftAlone(leftAlone);
    }
    if (error == ENOENT) {
        return ReportNothingToDelete(kDeletion,
                                     "no entry of Quillon's for " + FormatIpv4(command.address));
    }
    return kExitDone;
}

std::string_view EntryType(const NeighbourEntry& entry) {
    if (IsStaticEntry(entry)) {
        return "static";
    }
    if (entry.state == NeighbourState::Incomplete || entry.state == NeighbourState::Failed ||
        !entry.linkAddress) {
        return "invalid";
    }
    return "dynamic";
}

// The interface's first IPv4 address, or its name when it has none.
std::string InterfaceTitle(const std::vector<InterfaceDescription>& interfaces, unsigned index) {
    if (const InterfaceDescription* first = FirstAddressOf(interfaces, index)) {
        return FormatIpv4(first->address);
    }
    // The interface may have gone since the table was read; its number still tells it apart.
    const auto link = std::find_if(interfaces.begin(), interfaces.end(),
                                   [&](const InterfaceDescription& entry) {
                                       return entry.index == index;
                                   });
    return link == interfaces.end() ? "(no IPv4 address)" : link->name + " (no IPv4 address)";
}

int ShowTable(NetlinkSocket& socket) {
    std::vector<InterfaceDescription> interfaces;
    std::vector<NeighbourEntry> neighbours;
    if (const int error = ListInterfaces(socket, interfaces); error != 0) {
        return ReportFailure(kReading, error);
    }
    if (const int error = ListNeighbours(socket, neighbours); error != 0) {
        return ReportFailure(kReading, error);
    }
    if (neighbours.empty()) {
        std::printf("No ARP Entries Found.\n");
        return kExitDone;
    }
    std::map<unsigned, std::vector<const NeighbourEntry*>> byInterface;
    for (const NeighbourEntry& neighbour : neighbours) {
        byInterface[neighbour.interfaceIndex].push_back(&neighbour);
    }
    for (const auto& [index, entries] : byInterface) {
        std::printf("\nInterface: %s --- 0x%x\n", InterfaceTitle(interfaces, index).c_str(),
                    index);
        std::printf("  %-21s %-21s %s\n", "Internet Address", "Physical Address", "Type");
        for (const NeighbourEntry* neighbour : entries) {
            const std::string hardware =
                neighbour->linkAddress ? HardwareText(*neighbour->linkAddress) : std::string();
            std::printf("  %-21s %-21s %.*s\n", FormatIpv4(neighbour->address).c_str(),
                        hardware.c_str(), static_cast<int>(EntryType(*neighbour).size()),
                        EntryType(*neighbour).data());
        }
    }
    return kExitDone;
}

int CarryOut(NetlinkSocket& socket, const ArpCommand& command) {
    switch (command.action) {
    case Action::Set:
        return SetEntry(socket, command);
    case Action::Delete:
        return DeleteEntries(socket, command);
    case Action::Show:
        return ShowTable(socket);
    }
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    return RunTableHelper<ArpCommand>(argc, argv, kUsage, ParseArpCommand, CheckScope, CarryOut);
}
