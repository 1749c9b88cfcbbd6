// route: the IPv4 routing table through rtnetlink, with the command lines of the Windows tool.
#include "net/address_text.h"
#include "net/netlink_socket_linux.h"
#include "tools/helpers/helper_main.h"
#include "tools/helpers/interface_addresses.h"
#include "tools/helpers/route_command.h"
#include "net/route_table_linux.h"
#include "tools/helpers/route_table.h"
#include "tools/helpers/tool_report.h"
#include "tools/helpers/tool_scope.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ReportUsage adds no line break, so the text ends with its own. The metric range repeats
// kMostMetric and has to change with it.
constexpr std::string_view kUsage =
    "Usage: route add <destination> mask <netmask> <gateway> [metric <metric>]\n"
    "       route delete <destination> [mask <netmask>]\n"
    "       route print\n"
    "  add     adds a route; when <gateway> is one of this computer's addresses, the route\n"
    "          leads straight out of that interface with that address as source\n"
    "  delete  deletes the routes to <destination>; without a mask only the host routes\n"
    "          that this tool added\n"
    "  print   shows the IPv4 routing table\n"
    "  <metric> is 1 to 9999; <destination> may have no bits outside <netmask>.\n";

// These open the sentences of tool_report.h, as in "The route addition failed: ...", hence the
// capital and the missing full stop.
constexpr std::string_view kAddition = "The route addition";
constexpr std::string_view kDeletion = "The route deletion";
constexpr std::string_view kReading = "Reading the routing table";
constexpr std::string_view kOnlyAssignment =
    "users other than root may only run route add <destination> mask 255.255.255.255 "
    "<if_addr> and route delete <destination>";

using Action = RouteCommand::Action;

// For a user other than root: the two commands of an assignment, for a device's address only,
// the route leading straight out of one of this computer's interfaces. Kernel error, refusal,
// or kExitDone when the command may go ahead.
int CheckScope(NetlinkSocket& socket, const RouteCommand& command) {
    const std::string_view what = command.action == Action::Add      ? kAddition
                                  : command.action == Action::Delete ? kDeletion
                                                                     : kReading;
    // The form is tested before any table is read. The parser leaves assignmentForm false for
    // print and for a host route with a metric, so those are refused here as well.
    if (!command.assignmentForm) {
        return ReportNotAllowed(what, kOnlyAssignment);
    }
    ScopeFacts facts;
    // Besides judging the destination this fills facts.addresses and facts.routes, which the steps
    // below rely on.
    if (const int status = CheckTarget(socket, what, command.destination, facts);
        status != kExitDone) {
        return status;
    }
    // A deletion needs no interface or member rule: in the assignment form DeleteCommandRoutes
    // takes away only marked unicast routes.
    if (command.action != Action::Add) {
        return kExitDone;
    }
    // For a member the gateway must be an own address, so that AddCommandRoute takes its on-link
    // branch; a route through another computer is refused.
    const std::optional<int> ifindex = InterfaceHolding(facts.addresses, command.gateway);
    if (!ifindex) {
        return ReportNotAllowed(what, FormatIpv4(command.gateway) +
                                          " is not an address of this computer");
    }
    if (const int status = CheckArpInterface(what, *ifindex); status != kExitDone) {
        return status;
    }
    // A route names no hardware address, hence nullopt: the rule then compares other interfaces'
    // entries with the one the destination has on this interface. The call also reads the policy
    // rules and the ARP table into `facts`, after the addresses and routes that CheckTarget read.
    return CheckMemberRule(socket, what, command.destination, *ifindex, std::nullopt, facts);
}

int AddCommandRoute(NetlinkSocket& socket, const RouteCommand& command) {
    std::vector<InterfaceAddress> addresses;
    if (const int error = ListInterfaceAddresses(socket, addresses); error != 0) {
        return ReportFailure(kAddition, error);
    }
    RouteEntry route;
    route.destination = command.destination;
    route.prefixLength = command.prefixLength;
    // 0 stands for no metric given; AddRoute then leaves the attribute out of the request.
    route.metric = command.metric;
    // A gateway that is one of our own addresses names the interface: the destination is
    // reached directly on that link, with that address as source.
    if (const std::optional<int> ifindex = InterfaceHolding(addresses, command.gateway)) {
        route.interfaceIndex = static_cast<unsigned>(*ifindex);
        route.preferredSource = command.gateway;
    } else {
        route.gateways.push_back(command.gateway);
    }
    // AddRoute asks for exclusive creation, so a route that exists already comes back as an error
    // and is left as it was.
    const int error = AddRoute(socket, route);
    return error == 0 ? kExitDone : ReportFailure(kAddition, error);
}

int DeleteCommandRoutes(NetlinkSocket& socket, const RouteCommand& command) {
    int deleted = 0;
    // The bare form is the one Quillon runs: it removes only what the tool added.
    const bool onlyMarked = command.assignmentForm;
    const int error =
        DeleteRoutes(socket, command.destination, command.prefixLength, onlyMarked, deleted);
    // ESRCH arrives only when not a single route was deleted, since DeleteRoutes turns the one
    // that ends a successful run into 0. It gets an exit status of its own, so that a caller can
    // tell "nothing there" from a refusal by the kernel.
    if (error == ESRCH) {
        return ReportNothingToDelete(
            kDeletion, std::string(onlyMarked ? "no route of Quillon's to " : "no route to ") +
                           FormatIpv4(command.destination) + "/" +
                           std::to_string(command.prefixLength));
    }
    return error == 0 ? kExitDone : ReportFailure(kDeletion, error);
}

int PrintTable(NetlinkSocket& socket) {
    std::vector<InterfaceAddress> addresses;
    std::vector<RouteEntry> routes;
    // Both lists are read before the first line is printed, so a failed read leaves no partial
    // table on standard output.
    if (const int error = ListInterfaceAddresses(socket, addresses); error != 0) {
        return ReportFailure(kReading, error);
    }
    if (const int error = ListRoutes(socket, routes); error != 0) {
        return ReportFailure(kReading, error);
    }
    const char* const kRule =
        "===========================================================================\n";
    std::printf("%sIPv4 Route Table\n%sActive Routes:\n", kRule, kRule);
    // The column widths 19, 16, 17, 16 and 7 are repeated in the row format below and must stay
    // equal for the columns to line up.
    std::printf("%-19s%16s%17s%16s%7s\n", "Network Destination", "Netmask", "Gateway", "Interface",
                "Metric");
    for (const RouteEntry& route : routes) {
        // The table the Windows tool shows: the main one's unicast routes.
        if (route.table != kMainRouteTable || route.type != RouteType::Unicast) {
            continue;
        }
        // A route with several gateways shows only its first.
        const std::string gateway =
            route.gateways.empty() ? "On-link" : FormatIpv4(route.gateways.front());
        // The Interface column holds an address, not a name: the route's preferred source, else
        // the first address of its interface, else "-".
        const std::optional<Ipv4> source =
            route.preferredSource
                ? route.preferredSource
                : FirstAddressOf(addresses, static_cast<int>(route.interfaceIndex));
        const std::string interfaceAddress = source ? FormatIpv4(*source) : "-";
        // The strings behind these c_str() calls are temporaries that live until the end of the
        // statement, so the pointers must not be kept beyond the call.
        std::printf("%19s%16s%17s%16s%7u\n", FormatIpv4(route.destination).c_str(),
                    FormatIpv4(PrefixMask(route.prefixLength)).c_str(), gateway.c_str(),
                    interfaceAddress.c_str(), route.metric);
    }
    std::printf("%s", kRule);
    return kExitDone;
}

int CarryOut(NetlinkSocket& socket, const RouteCommand& command) {
    switch (command.action) {
    case Action::Add:
        return AddCommandRoute(socket, command);
    case Action::Delete:
        return DeleteCommandRoutes(socket, command);
    case Action::Print:
        return PrintTable(socket);
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new action is not handled.
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // CheckScope and CarryOut both return exit statuses: kExitDone from the first means that the
    // command may go ahead, from the second that it was done.
    return RunTableHelper<RouteCommand>(argc, argv, kUsage, ParseRouteCommand, CheckScope,
                                        CarryOut);
}
