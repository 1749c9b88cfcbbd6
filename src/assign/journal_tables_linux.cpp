#include "assign/journal_match.h"

#include "net/neighbour_table_linux.h"
#include "net/netlink_socket_linux.h"
#include "net/quillon_mark.h"
#include "net/route_table_linux.h"

#include <unistd.h>

std::optional<LeftInTables> FindLeftInTables(const RunRecord& record) {
    NetlinkSocket socket;
    std::vector<NeighbourEntry> neighbours;
    std::vector<RouteEntry> routes;
    if (socket.OpenError() != 0 || ListNeighbours(socket, neighbours) != 0 ||
        ListRoutes(socket, routes) != 0) {
        return std::nullopt;
    }
    std::vector<TableEntry> entries;
    for (const NeighbourEntry& neighbour : neighbours) {
        entries.push_back({neighbour.address, neighbour.interfaceIndex, neighbour.linkAddress,
                           neighbour.state == NeighbourState::Permanent,
                           MayTake(neighbour.protocol, getuid())});
    }
    std::vector<TableRoute> table;
    for (const RouteEntry& route : routes) {
        // A try adds a unicast route of the main table straight onto a link, none through a
        // gateway.
        if (route.table == kMainRouteTable && route.type == RouteType::Unicast &&
            route.gateways.empty()) {
            table.push_back({route.destination, route.prefixLength, route.interfaceIndex,
                             MayTake(route.protocol, getuid())});
        }
    }
    return MatchLeftInTables(record, entries, table);
}
