// The routing tables and the policy rules that choose among them, read through the program's
// rtnetlink layer on a socket the caller already holds (the arp and route tools).
#pragma once

#include "net/route_table.h"

#include <cstdint>
#include <vector>

class NetlinkSocket;

// The IPv4 routes of every table as ReadRoutes gives them, with the gateways of the nexthop
// objects that routes refer to resolved. 0 or errno.
int ListRoutes(NetlinkSocket& socket, std::vector<RouteEntry>& routes);

// Which routing tables the IPv4 policy rules look up.
struct RuleTables {
    std::vector<std::uint32_t> tables;
    // A rule that picks the table by the interface (a VRF's l3mdev rule): any table may be
    // looked up.
    bool anyTable = false;

    bool Consulted(std::uint32_t table) const;
};

// The tables of the IPv4 policy rules that look a table up. 0 or errno.
int ListRuleTables(NetlinkSocket& socket, RuleTables& found);
