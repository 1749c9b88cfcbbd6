#pragma once

#include "net/address_text.h"

#include <vector>

// One route of the system's IPv4 route table whose destination is a single address (a host
// route, prefix 32), as ROUTE.EXE's "route add <ip> mask 255.255.255.255 <adapter>" makes it.
struct HostRoute {
    Ipv4 destination = 0;
    unsigned interfaceIndex = 0; // as InterfaceDescription::index
    Ipv4 nextHop = 0;            // 0 for a route straight onto the link
};

// Replaces `found` with the host routes to `address`, of every interface and table, from
// ReadRoutes. False, with `found` empty, when the tables cannot be read. Any user may read
// them. Read where the tools that change the table do not say by their exit status what they
// did (Windows' ROUTE.EXE).
bool ReadHostRoutes(Ipv4 address, std::vector<HostRoute>& found);
