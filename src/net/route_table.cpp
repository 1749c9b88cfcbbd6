/*
 * Answers two questions about routes already read: whether a route's prefix holds an address, and
 * which route first lists an address among its gateways.
 */
#include "net/route_table.h"

#include <algorithm>

bool RouteCovers(const RouteEntry& route, Ipv4 address) {
    const Ipv4 mask = PrefixMask(route.prefixLength);
    // Both sides are masked, so host bits set in the destination do no harm.
    return (route.destination & mask) == (address & mask);
}

const RouteEntry* RouteThrough(std::span<const RouteEntry> routes, Ipv4 address) {
    const auto found = std::find_if(routes.begin(), routes.end(), [&](const RouteEntry& route) {
        return std::find(route.gateways.begin(), route.gateways.end(), address) !=
               route.gateways.end();
    });
    // The pointer leads into the caller's routes and lasts only as long as they do.
    return found == routes.end() ? nullptr : &*found;
}
