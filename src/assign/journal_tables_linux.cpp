/*
 * Reads the kernel's neighbours and routes over one netlink socket, reduces them to system-neutral
 * rows and leaves the judging to MatchLeftInTables. A failed read gives no answer, which is not
 * the same as an answer that nothing is left.
 */
#include "assign/journal_match.h"

#include "net/netlink_socket_linux.h"
#include "net/route_table_linux.h"
#include "tools/helpers/neighbour_table.h"
#include "tools/helpers/quillon_mark.h"

#include <linux/neighbour.h>

std::optional<LeftInTables> FindLeftInTables(const RunRecord& record) {
    NetlinkSocket socket;
    std::vector<Neighbour> neighbours;
    std::vector<RouteEntry> routes;
    // The order matters: || stops at the first failure, so no list is requested over a socket that
    // did not open.
    if (socket.OpenError() != 0 || ListNeighbours(socket, neighbours) != 0 ||
        ListRoutes(socket, routes) != 0) {
        return std::nullopt;
    }
    std::vector<TableEntry> entries;
    for (const Neighbour& neighbour : neighbours) {
        entries.push_back({neighbour.address, static_cast<unsigned>(neighbour.ifindex),
                           ParseMac(neighbour.hardwareAddress),
                           (neighbour.state & NUD_PERMANENT) != 0,
                           neighbour.protocol == kQuillonMark});
    }
    // TableRoute has no field for table, type or gateway, so routes must be filtered on these
    // here.
    std::vector<TableRoute> table;
    for (const RouteEntry& route : routes) {
        // A try adds a unicast route of the main table straight onto a link, none through a
        // gateway.
        if (route.table == kMainRouteTable && route.type == RouteType::Unicast &&
            route.gateways.empty()) {
            table.push_back({route.destination, route.prefixLength, route.interfaceIndex,
                             route.protocol == kQuillonMark});
        }
    }
    return MatchLeftInTables(record, entries, table);
}
