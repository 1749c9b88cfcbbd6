#include "tools/helpers/tool_scope.h"

#include "net/target_address.h"
#include "tools/helpers/tool_report.h"

#include <algorithm>
#include <linux/neighbour.h>
#include <net/if.h>
#include <unistd.h>

bool LimitedToAssignment() {
    return getuid() != 0;
}

int ReadScopeFacts(NetlinkSocket& socket, ScopeFacts& facts) {
    if (const int error = ListInterfaceAddresses(socket, facts.addresses); error != 0) {
        return error;
    }
    return ListRoutes(socket, facts.routes);
}

std::string ScopeRefusal(Ipv4 target, const ScopeFacts& facts) {
    std::vector<LocalSubnet> own;
    for (const InterfaceAddress& address : facts.addresses) {
        own.push_back({address.address, address.prefixLength});
    }
    if (std::string refusal = TargetRefusalText(target, own); !refusal.empty()) {
        return refusal;
    }
    if (RouteThrough(facts.routes, target) != nullptr) {
        return FormatIpv4(target) + " is the gateway of a route";
    }
    return {};
}

namespace {

// The route's type with its article: "a blackhole route".
std::string_view TypeName(RouteType type) {
    switch (type) {
    case RouteType::Unicast:
        return "a unicast route";
    case RouteType::Local:
        return "a local route";
    case RouteType::Broadcast:
        return "a broadcast route";
    case RouteType::Blackhole:
        return "a blackhole route";
    case RouteType::Unreachable:
        return "an unreachable route";
    case RouteType::Prohibit:
        return "a prohibit route";
    case RouteType::Other:
        break;
    }
    return "a route of another type";
}

// "a blackhole route of table 254".
std::string RouteText(const RouteEntry& route) {
    return std::string(TypeName(route.type)) + " of table " + std::to_string(route.table);
}

// The longest prefix of the subnets of interface `ifindex` that hold `target`; none when no
// subnet of it does.
std::optional<int> SubnetPrefixOn(const std::vector<InterfaceAddress>& addresses, int ifindex,
                                  Ipv4 target) {
    std::optional<int> longest;
    for (const InterfaceAddress& own : addresses) {
        const Ipv4 mask = PrefixMask(own.prefixLength);
        if (own.ifindex == ifindex && (own.address & mask) == (target & mask)) {
            longest = std::max(longest.value_or(0), own.prefixLength);
        }
    }
    return longest;
}

bool IsStatic(const Neighbour& neighbour) {
    return (neighbour.state & (NUD_PERMANENT | NUD_NOARP)) != 0;
}

} // namespace

std::string MemberRefusal(Ipv4 target, int ifindex, const std::optional<MacAddress>& mac,
                          const ScopeFacts& facts) {
    const std::string address = FormatIpv4(target);
    // Where the traffic for the address goes now. On the interface's own subnet it goes to
    // that link already; a private-use address elsewhere is a device's factory address only
    // while no route leads it somewhere (a routed network, a VPN, another link), since
    // otherwise the entry would take traffic that has a way of its own.
    const std::optional<int> subnetPrefix = SubnetPrefixOn(facts.addresses, ifindex, target);
    if (!subnetPrefix && !IsPrivateUseAddress(target)) {
        return address + " is neither on the subnet of " + InterfaceName(ifindex) +
               " nor a private, link-local or shared address";
    }
    // A host route of any type, table, metric or maker says where the address goes: a
    // member's own would win over it or stand beside it.
    for (const RouteEntry& route : facts.routes) {
        if (route.prefixLength == 32 && route.destination == target) {
            return address + " has a route of its own, " + RouteText(route);
        }
    }
    for (const RouteEntry& route : facts.routes) {
        if (route.prefixLength > subnetPrefix.value_or(0) && RouteCovers(route, target) &&
            facts.ruleTables.Consulted(route.table)) {
            return address + " is reached through the route to " +
                   FormatIpv4(route.destination) + "/" + std::to_string(route.prefixLength) +
                   ", " + RouteText(route);
        }
    }

    // The hardware address the traffic would go to: the one given, or for a route the entry's
    // on its interface.
    const bool forRoute = !mac.has_value();
    std::string wanted = mac ? FormatHardwareAddress(mac->data(), mac->size()) : std::string();
    for (const Neighbour& neighbour : facts.neighbours) {
        if (forRoute && neighbour.address == target && neighbour.ifindex == ifindex) {
            if (IsStatic(neighbour) && !IsQuillonEntry(neighbour)) {
                return StaticEntryNotOurs(target, ifindex);
            }
            wanted = neighbour.hardwareAddress;
        }
    }
    for (const Neighbour& neighbour : facts.neighbours) {
        // On the entry's own interface an addition is judged for everyone alike (see
        // NeighbourConflict), and a learnt entry elsewhere too.
        if (neighbour.address != target || neighbour.ifindex == ifindex ||
            neighbour.hardwareAddress.empty() || neighbour.hardwareAddress == wanted) {
            continue;
        }
        if (IsStatic(neighbour)) {
            return address + " has a static entry for " + neighbour.hardwareAddress + " on " +
                   InterfaceName(neighbour.ifindex);
        }
        if (forRoute && IsLearntEntry(neighbour)) {
            return address + " is held by " + neighbour.hardwareAddress + " on " +
                   InterfaceName(neighbour.ifindex);
        }
    }
    return {};
}

int CheckMemberRule(NetlinkSocket& socket, std::string_view what, Ipv4 target, int ifindex,
                    const std::optional<MacAddress>& mac, ScopeFacts& facts) {
    if (const int error = ListRuleTables(socket, facts.ruleTables); error != 0) {
        return ReportFailure(what, error);
    }
    if (const int error = ListNeighbours(socket, facts.neighbours); error != 0) {
        return ReportFailure(what, error);
    }
    if (const std::string refusal = MemberRefusal(target, ifindex, mac, facts);
        !refusal.empty()) {
        return ReportNotAllowed(what, refusal + "; only root may do that");
    }
    return kExitDone;
}

int CheckTarget(NetlinkSocket& socket, std::string_view what, Ipv4 target, ScopeFacts& facts) {
    if (const int error = ReadScopeFacts(socket, facts); error != 0) {
        return ReportFailure(what, error);
    }
    if (const std::string refusal = ScopeRefusal(target, facts); !refusal.empty()) {
        return ReportNotAllowed(what, refusal);
    }
    return kExitDone;
}

std::string MacRefusal(const MacAddress& mac) {
    const std::string text = FormatHardwareAddress(mac.data(), mac.size());
    if (std::all_of(mac.begin(), mac.end(), [](std::uint8_t octet) { return octet == 0; })) {
        return text + " is the all-zero address, no device's";
    }
    // The I/G bit: broadcast and multicast addresses name groups of stations, never one device.
    if ((mac[0] & 0x01) != 0) {
        return text + " is a group (broadcast or multicast) address, no device's";
    }
    return {};
}

std::string InterfaceRefusal(const std::string& name, unsigned flags) {
    if ((flags & IFF_LOOPBACK) != 0) {
        return name + " is the loopback interface";
    }
    if ((flags & IFF_NOARP) != 0) {
        return name + " does not use ARP";
    }
    return {};
}

int CheckArpInterface(std::string_view what, int ifindex) {
    std::string name;
    unsigned flags = 0;
    if (const int error = ReadInterfaceFlags(ifindex, name, flags); error != 0) {
        return ReportFailure(what, error);
    }
    if (const std::string refusal = InterfaceRefusal(name, flags); !refusal.empty()) {
        return ReportNotAllowed(what, refusal);
    }
    return kExitDone;
}
