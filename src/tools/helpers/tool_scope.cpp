#include "tools/helpers/tool_scope.h"

#include "net/interface_descriptions_linux.h"
#include "net/neighbour_table_linux.h"
#include "net/quillon_mark.h"
#include "net/target_address.h"
#include "tools/helpers/neighbour_changes.h"
#include "tools/helpers/tool_report.h"

#include <algorithm>
#include <unistd.h>

bool LimitedToAssignment() {
    return getuid() != 0;
}

int ReadScopeFacts(NetlinkSocket& socket, ScopeFacts& facts) {
    if (const int error = ListInterfaces(socket, facts.interfaces); error != 0) {
        return error;
    }
    return ListRoutes(socket, facts.routes);
}

std::string ScopeRefusal(Ipv4 target, const ScopeFacts& facts) {
    const std::vector<LocalSubnet> own = SubnetsOf(facts.interfaces);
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

// The longest prefix of the subnets of interface `on` that hold `target`; none when no subnet
// of it does.
std::optional<int> SubnetPrefixOn(const std::vector<InterfaceDescription>& interfaces,
                                  const InterfaceDescription& on, Ipv4 target) {
    std::optional<int> longest;
    for (const InterfaceDescription& own : interfaces) {
        const Ipv4 mask = PrefixMask(own.prefixLength);
        if (own.hasAddress && own.index == on.index && (own.address & mask) == (target & mask)) {
            longest = std::max(longest.value_or(0), own.prefixLength);
        }
    }
    return longest;
}

} // namespace

std::string MemberRefusal(Ipv4 target, const InterfaceDescription& on,
                          const std::optional<MacAddress>& mac, const ScopeFacts& facts) {
    const std::string address = FormatIpv4(target);
    // Where the traffic for the address goes now. On the interface's own subnet it goes to
    // that link already; a private-use address elsewhere is a device's factory address only
    // while no route leads it somewhere (a routed network, a VPN, another link), since
    // otherwise the entry would take traffic that has a way of its own.
    const std::optional<int> subnetPrefix = SubnetPrefixOn(facts.interfaces, on, target);
    if (!subnetPrefix && !IsPrivateUseAddress(target)) {
        return address + " is neither on the subnet of " + on.name +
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
    const unsigned onInterface = on.index;
    std::optional<MacAddress> wanted = mac;
    for (const NeighbourEntry& entry : facts.neighbours) {
        if (forRoute && entry.address == target && entry.interfaceIndex == onInterface) {
            if (IsStaticEntry(entry) && !IsQuillonEntry(entry, getuid())) {
                return StaticEntryNotOurs(entry, on.name);
            }
            wanted = entry.linkAddress;
        }
    }
    for (const NeighbourEntry& entry : facts.neighbours) {
        // On the entry's own interface an addition is judged for everyone alike (see
        // NeighbourConflict), and a learnt entry elsewhere too.
        if (entry.address != target || entry.interfaceIndex == onInterface ||
            !entry.linkAddress || entry.linkAddress == wanted) {
            continue;
        }
        const std::string where =
            HardwareText(*entry.linkAddress) + " on " + InterfaceName(entry.interfaceIndex);
        if (IsStaticEntry(entry)) {
            return address + " has a static entry for " + where;
        }
        if (forRoute && IsLearntEntry(entry)) {
            return address + " is held by " + where;
        }
    }
    return {};
}

int CheckMemberRule(NetlinkSocket& socket, std::string_view what, Ipv4 target,
                    const InterfaceDescription& on, const std::optional<MacAddress>& mac,
                    ScopeFacts& facts) {
    if (const int error = ListRuleTables(socket, facts.ruleTables); error != 0) {
        return ReportFailure(what, error);
    }
    if (const int error = ListNeighbours(socket, facts.neighbours); error != 0) {
        return ReportFailure(what, error);
    }
    if (const std::string refusal = MemberRefusal(target, on, mac, facts);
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
    switch (KindOfMac(mac)) {
    case MacKind::Device:
        break;
    case MacKind::Zero:
        return HardwareText(mac) + " is the all-zero address, no device's";
    case MacKind::Broadcast:
    case MacKind::Multicast:
        return HardwareText(mac) + " is a group (broadcast or multicast) address, no device's";
    }
    return {};
}

std::string InterfaceRefusal(const InterfaceDescription& on) {
    if (on.kind == LinkKind::Loopback) {
        return on.name + " is the loopback interface";
    }
    if (on.noArp) {
        return on.name + " does not use ARP";
    }
    return {};
}

int CheckArpInterface(std::string_view what, const InterfaceDescription& on) {
    if (const std::string refusal = InterfaceRefusal(on); !refusal.empty()) {
        return ReportNotAllowed(what, refusal);
    }
    return kExitDone;
}
