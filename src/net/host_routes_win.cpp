// The route table from the IP helper (GetIpForwardTable2), which any user may read.
#include "net/host_routes.h"

// In this order: the IP helper's types need the sockets' ones.
#include <winsock2.h>

#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <netioapi.h>

bool ReadHostRoutes(Ipv4 address, std::vector<HostRoute>& found) {
    found.clear();
    MIB_IPFORWARD_TABLE2* table = nullptr;
    if (GetIpForwardTable2(AF_INET, &table) != NO_ERROR) {
        return false;
    }
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPFORWARD_ROW2& row = table->Table[i];
        const SOCKADDR_INET& destination = row.DestinationPrefix.Prefix;
        if (destination.si_family != AF_INET || row.DestinationPrefix.PrefixLength != 32 ||
            ntohl(destination.Ipv4.sin_addr.s_addr) != address) {
            continue;
        }
        HostRoute route;
        route.destination = address;
        route.interfaceIndex = row.InterfaceIndex;
        if (row.NextHop.si_family == AF_INET) {
            route.nextHop = ntohl(row.NextHop.Ipv4.sin_addr.s_addr);
        }
        found.push_back(route);
    }
    FreeMibTable(table);
    return true;
}
