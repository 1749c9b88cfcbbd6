// arp: the ARP table through rtnetlink, with the command lines of the Windows tool.
#include "net/address_text.h"
#include "net/netlink_socket_linux.h"
#include "tools/helpers/arp_command.h"
#include "tools/helpers/helper_main.h"
#include "tools/helpers/interface_addresses.h"
#include "tools/helpers/neighbour_table.h"
#include "tools/helpers/tool_report.h"
#include "tools/helpers/tool_scope.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <linux/neighbour.h>
#include <map>
#include <net/if.h>
#include <string>
#include <string_view>
#include <vector>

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

// These open the messages of the report functions, so that a refusal names the change it concerns.
constexpr std::string_view kAddition = "The ARP entry addition";
constexpr std::string_view kDeletion = "The ARP entry deletion";
constexpr std::string_view kReading = "Reading the ARP table";
constexpr std::string_view kOnlyAssignment =
    "users other than root may only run arp -s <inet_addr> <eth_addr> <if_addr> and "
    "arp -d <inet_addr>";

using Action = ArpCommand::Action;

// The interface named by its address, or -1 after reporting why there is none.
int ResolveInterface(NetlinkSocket& socket, std::string_view what,
                     const std::optional<Ipv4>& interfaceAddress, Ipv4 entryAddress) {
    // The reason is reported here, so callers that get -1 return kExitRefused without a second
    // message.
    std::vector<InterfaceAddress> addresses;
    if (const int error = ListInterfaceAddresses(socket, addresses); error != 0) {
        ReportFailure(what, error);
        return -1;
    }
    // A given interface address is binding: when no interface holds it, the search does not fall
    // back to the subnet of the entry.
    if (interfaceAddress) {
        if (const std::optional<int> ifindex = InterfaceHolding(addresses, *interfaceAddress)) {
            return *ifindex;
        }
        ReportFailure(what, "no interface has the address " + FormatIpv4(*interfaceAddress));
        return -1;
    }
    if (const std::optional<int> ifindex = InterfaceOnSubnetOf(addresses, entryAddress)) {
        return *ifindex;
    }
    ReportFailure(what, "no interface is on the subnet of " + FormatIpv4(entryAddress));
    return -1;
}

// The checks that can refuse come before the one call that changes the table, so a refused command
// leaves it as it was.
int SetEntry(NetlinkSocket& socket, const ArpCommand& command) {
    if (const std::string refusal = MacRefusal(command.mac); !refusal.empty()) {
        return ReportNotAllowed(kAddition, refusal);
    }
    const int ifindex =
        ResolveInterface(socket, kAddition, command.interfaceAddress, command.address);
    if (ifindex < 0) {
        return kExitRefused;
    }
    if (const int status = CheckArpInterface(kAddition, ifindex); status != kExitDone) {
        return status;
    }
    // SetPermanentNeighbourAfresh has two ways to fail: a kernel error in its result, or 0 with a
    // text in `conflict` when an existing entry stands in the way. Both must be looked at before
    // reporting success.
    std::string conflict;
    if (const int error =
            SetPermanentNeighbourAfresh(socket, ifindex, command.address, command.mac, conflict);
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
    // A deletion ends here with the status of the target check, which is kExitDone when it may go
    // ahead. An addition goes on to the interface and member rules, using the addresses gathered
    // in `facts`.
    if (const int status = CheckTarget(socket, what, command.address, facts);
        status != kExitDone || command.action != Action::Set) {
        return status;
    }
    // An interface that holds no such address is the addition's to report.
    const std::optional<int> ifindex = InterfaceHolding(facts.addresses, *command.interfaceAddress);
    if (!ifindex) {
        return kExitDone;
    }
    if (const int status = CheckArpInterface(what, *ifindex); status != kExitDone) {
        return status;
    }
    return CheckMemberRule(socket, what, command.address, *ifindex, command.mac, facts);
}

// Without an interface: only the static entries this tool made, so that no run and no user
// can drop what the kernel learnt or others set up. Any entry there with one; only root may.
int DeleteEntries(NetlinkSocket& socket, const ArpCommand& command) {
    // This branch deletes whatever entry is there, without asking whose it is; CheckScope keeps it
    // from users other than root.
    if (command.interfaceAddress) {
        const int ifindex =
            ResolveInterface(socket, kDeletion, command.interfaceAddress, command.address);
        if (ifindex < 0) {
            return kExitRefused;
        }
        const int error = DeleteNeighbour(socket, ifindex, command.address);
        return error == 0 ? kExitDone : ReportFailure(kDeletion, error);
    }

    std::vector<Neighbour> neighbours;
    if (const int error = ListNeighbours(socket, neighbours); error != 0) {
        return ReportFailure(kDeletion, error);
    }
    // Looks for a static entry of someone else's while the list is still whole; the erase below
    // drops these entries and invalidates the iterator, so the text has to be made before it.
    const auto foreign =
        std::find_if(neighbours.begin(), neighbours.end(), [&](const Neighbour& neighbour) {
            return neighbour.address == command.address && (neighbour.state & NUD_PERMANENT) != 0 &&
                   !IsQuillonEntry(neighbour);
        });
    const std::string leftAlone =
        foreign == neighbours.end()
            ? std::string()
            : StaticEntryNotOurs(foreign->address, foreign->ifindex) + "; it stays";
    // What remains is Quillon's alone, so the deletion below cannot reach an entry that the kernel
    // learnt or another program set.
    std::erase_if(neighbours,
                  [](const Neighbour& neighbour) { return !IsQuillonEntry(neighbour); });
    const int error = DeleteEveryEntryFor(neighbours, command.address, [&](int ifindex) {
        return DeleteNeighbour(socket, ifindex, command.address);
    });
    // ENOENT is no failure here: it means that there was no entry of Quillon's to delete, and it
    // is told apart below.
    if (error != 0 && error != ENOENT) {
        return ReportFailure(kDeletion, error);
    }
    // Comes before the ENOENT case because both can hold at once: with just a foreign entry
    // present, the user should hear that it stays, not that there was nothing. It is also reported
    // when Quillon's entry on another interface was deleted.
    if (!leftAlone.empty()) {
        return ReportLeftAlone(leftAlone);
    }
    if (error == ENOENT) {
        return ReportNothingToDelete(kDeletion,
                                     "no entry of Quillon's for " + FormatIpv4(command.address));
    }
    return kExitDone;
}

// The state is a set of bits, and the order of the tests matters: a permanent entry is "static"
// even when it has no hardware address, which would otherwise make it "invalid".
std::string_view EntryType(const Neighbour& neighbour) {
    if ((neighbour.state & (NUD_PERMANENT | NUD_NOARP)) != 0) {
        return "static";
    }
    if ((neighbour.state & (NUD_INCOMPLETE | NUD_FAILED)) != 0 ||
        neighbour.hardwareAddress.empty()) {
        return "invalid";
    }
    return "dynamic";
}

// The interface's first IPv4 address, or its name when it has none.
std::string InterfaceTitle(const std::vector<InterfaceAddress>& addresses, int ifindex) {
    if (const std::optional<Ipv4> address = FirstAddressOf(addresses, ifindex)) {
        return FormatIpv4(*address);
    }
    // IF_NAMESIZE is the room that if_indextoname needs, its closing zero included.
    char name[IF_NAMESIZE] = {};
    // The interface may have gone since the table was read; its number still tells it apart.
    if (if_indextoname(static_cast<unsigned>(ifindex), name) == nullptr) {
        return "(no IPv4 address)";
    }
    return std::string(name) + " (no IPv4 address)";
}

// Both lists are read before anything is printed, so a failed read gives an error and no half
// table.
int ShowTable(NetlinkSocket& socket) {
    std::vector<InterfaceAddress> addresses;
    std::vector<Neighbour> neighbours;
    if (const int error = ListInterfaceAddresses(socket, addresses); error != 0) {
        return ReportFailure(kReading, error);
    }
    if (const int error = ListNeighbours(socket, neighbours); error != 0) {
        return ReportFailure(kReading, error);
    }
    if (neighbours.empty()) {
        std::printf("No ARP Entries Found.\n");
        return kExitDone;
    }
    // The map groups the entries and puts the interfaces in order of their index. It holds
    // pointers into `neighbours`, which must therefore not change until the printing is done.
    std::map<int, std::vector<const Neighbour*>> byInterface;
    for (const Neighbour& neighbour : neighbours) {
        byInterface[neighbour.ifindex].push_back(&neighbour);
    }
    for (const auto& [ifindex, entries] : byInterface) {
        // The index is shown in hexadecimal, so interface 10 appears as 0xa.
        std::printf("\nInterface: %s --- 0x%x\n", InterfaceTitle(addresses, ifindex).c_str(),
                    static_cast<unsigned>(ifindex));
        std::printf("  %-21s %-21s %s\n", "Internet Address", "Physical Address", "Type");
        for (const Neighbour* neighbour : entries) {
            // EntryType gives a string_view, which need not end in a zero, so its length is passed
            // as the precision; printf takes that as an int.
            std::printf("  %-21s %-21s %.*s\n", FormatIpv4(neighbour->address).c_str(),
                        neighbour->hardwareAddress.c_str(),
                        static_cast<int>(EntryType(*neighbour).size()),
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
    // Reached only by a value outside the enumeration, as each action returns above.
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // ArpCommand ties the three functions together: ParseArpCommand fills it, and CheckScope and
    // CarryOut both take it along with a netlink socket.
    return RunTableHelper<ArpCommand>(argc, argv, kUsage, ParseArpCommand, CheckScope, CarryOut);
}
