// The neighbour table read through the program's rtnetlink layer on a socket the caller
// already holds (the arp tool).
#pragma once

#include "net/neighbour_table.h"

#include <vector>

class NetlinkSocket;

// The IPv4 neighbour table of every interface in the kernel's order, as ReadNeighbourEntries
// gives its entries. 0 or errno.
int ListNeighbours(NetlinkSocket& socket, std::vector<NeighbourEntry>& entries);
