#pragma once

#include "net/address_text.h"

#include <optional>
#include <string>
#include <vector>

class NetlinkSocket;

// One IPv4 address of a local interface.
struct InterfaceAddress {
    int ifindex = 0;
    Ipv4 address = 0;
    int prefixLength = 32;
};

// The computer's IPv4 addresses in the kernel's order. 0 or errno.
int ListInterfaceAddresses(NetlinkSocket& socket, std::vector<InterfaceAddress>& addresses);

// The interface that holds `address` itself.
std::optional<int> InterfaceHolding(const std::vector<InterfaceAddress>& addresses, Ipv4 address);

// The interface whose subnet holds `address`, the most specific subnet winning.
std::optional<int> InterfaceOnSubnetOf(const std::vector<InterfaceAddress>& addresses,
                                       Ipv4 address);

// The first address of interface `ifindex`.
std::optional<Ipv4> FirstAddressOf(const std::vector<InterfaceAddress>& addresses, int ifindex);

// The name and the IFF_* flags of interface `ifindex`. 0 or errno.
int ReadInterfaceFlags(int ifindex, std::string& name, unsigned& flags);
