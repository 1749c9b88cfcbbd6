// The interfaces read through the program's rtnetlink layer on a socket the caller already
// holds (the arp and route tools).
#pragma once

#include "net/adapter_choice.h"

#include <vector>

class NetlinkSocket;

// The interfaces as ReadInterfaceDescriptions describes them: links with their flags from
// RTM_GETLINK, each IPv4 address from RTM_GETADDR. 0 or errno (EPROTO for a malformed entry).
int ListInterfaces(NetlinkSocket& socket, std::vector<InterfaceDescription>& found);
