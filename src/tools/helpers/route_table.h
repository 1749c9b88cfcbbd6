#pragma once

#include "net/address_text.h"
#include "net/route_table.h"

#include <cstdint>
#include <optional>
#include <vector>

class NetlinkSocket;

// Adds the unicast `route` to the main table with the tool's mark (kQuillonMark), through its
// first gateway, or straight onto its interface when it has none; an existing route with the
// same key is an error. 0 or errno.
int AddRoute(NetlinkSocket& socket, const RouteEntry& route);

// Deletes every main-table route to destination/prefixLength, with `onlyMarked` only the
// unicast routes that carry the tool's mark; `deleted` counts them. 0 or errno (ESRCH when
// there was none).
int DeleteRoutes(NetlinkSocket& socket, Ipv4 destination, int prefixLength, bool onlyMarked,
                 int& deleted);
