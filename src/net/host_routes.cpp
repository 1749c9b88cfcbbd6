/*
 * Picks one address's /32 routes out of the full table; an empty result with true means that none
 * matched.
 */
#include "net/host_routes.h"

#include "net/route_table.h"

bool ReadHostRoutes(Ipv4 address, std::vector<HostRoute>& found) {
    found.clear();
    std::vector<RouteEntry> routes;
    if (!ReadRoutes(routes)) {
        return false;
    }
    for (const RouteEntry& route : routes) {
        if (route.prefixLength == 32 && route.destination == address) {
            // Only the first of several gateways is kept.
            found.push_back({address, route.interfaceIndex,
                             route.gateways.empty() ? Ipv4{0} : route.gateways.front()});
        }
    }
    return true;
}
