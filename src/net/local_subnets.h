#pragma once

#include "net/address_text.h"

#include <vector>

// One IPv4 address of this computer with the prefix length of its subnet.
struct LocalSubnet {
    Ipv4 address = 0;
    int prefixLength = 32;
};

// Every IPv4 address of this computer with its prefix length, those of the loopback and of
// interfaces that are down included. Empty when the system cannot list them.
std::vector<LocalSubnet> DiscoverLocalSubnets();
