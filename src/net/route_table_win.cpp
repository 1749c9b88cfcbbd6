// The route table from the IP helper (GetIpForwardTable2), which any user may read. Windows
// keeps one table of unicast routes.
#include "net/route_table.h"

// In this order: the IP helper's types need the sockets' ones.
#include <winsock2.h>

#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <netioapi.h>

bool ReadRoutes(std::vector<RouteEntry>& found) {
    found.clear();
    MIB_IPFORWARD_TABLE2* table = nullptr;
    if (GetIpForwardTable2(AF_INET, &table) != NO_ERROR) {
        return false;
    }
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPFORWARD_ROW2& row = table->Table[i];
        const SOCKADDR_INET& destination = row.DestinationPrefix.Prefix;
        if (destination.si_family != AF_INET || row.DestinationPrefix.PrefixLength > 32) {
            continue;
        }
        RouteEntry route;
        route.destination = ntohl(destination.Ipv4.sin_addr.s_addr);
        route.prefixLength = row.DestinationPrefix.PrefixLength;
        route.metric = row.Metric;
        route.interfaceIndex = row.InterfaceIndex;
        // An unspecified next hop is the link itself.
        if (row.NextHop.si_family == AF_INET && row.NextHop.Ipv4.sin_addr.s_addr != 0) {
            route.gateways.push_back(ntohl(row.NextHop.Ipv4.sin_addr.s_addr));
        }
        found.push_back(std::move(route));
    }
    FreeMibTable(table);
    return true;
}
