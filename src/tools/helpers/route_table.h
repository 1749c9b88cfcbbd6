#pragma once

#include "net/address_text.h"

#include <cstdint>
#include <optional>
#include <vector>

class NetlinkSocket;

// One IPv4 route of the main table.
struct Route {
    Ipv4 destination = 0;
    int prefixLength = 32;
    std::optional<Ipv4> gateway;         // none: on-link
    int ifindex = 0;                     // 0: the kernel picks it from the gateway
    std::optional<Ipv4> preferredSource; // the source address for traffic on this route
    std::uint32_t metric = 0;
    std::uint8_t protocol = 0; // who made it (rtm_protocol)
};

// Adds `route` to the main table with the tool's mark (kQuillonMark); an existing route with
// the same key is an error. 0 or errno.
int AddRoute(NetlinkSocket& socket, const Route& route);

// Deletes every main-table route to destination/prefixLength, with `onlyMarked` only the
// unicast routes that carry the tool's mark; `deleted` counts them. 0 or errno (ESRCH when
// there was none).
int DeleteRoutes(NetlinkSocket& socket, Ipv4 destination, int prefixLength, bool onlyMarked,
                 int& deleted);

// The main table in the kernel's order. 0 or errno.
int ListRoutes(NetlinkSocket& socket, std::vector<Route>& routes);

// Every IPv4 gateway the kernel routes through: of the routes of every table, of each path of
// multipath routes and of nexthop objects. 0 or errno.
int ListGateways(NetlinkSocket& socket, std::vector<Ipv4>& gateways);
