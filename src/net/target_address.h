#pragma once

#include "net/adapter_choice.h"
#include "net/address_text.h"

#include <span>
#include <string>
#include <vector>

// One IPv4 address of this computer with the prefix length of its subnet.
struct LocalSubnet {
    Ipv4 address = 0;
    int prefixLength = 32;
    unsigned interfaceIndex = 0; // the interface holding it (InterfaceDescription::index)
};

// The addresses of `interfaces` with their prefixes; interfaces without an address give none.
std::vector<LocalSubnet> SubnetsOf(std::span<const InterfaceDescription> interfaces);

// Why a wanted address cannot be a device's own unicast address.
enum class TargetRefusal {
    None,
    ThisNetwork,      // 0.0.0.0/8
    Loopback,         // 127.0.0.0/8
    Multicast,        // 224.0.0.0/4
    Reserved,         // 240.0.0.0/4 but the limited broadcast
    LimitedBroadcast, // 255.255.255.255
    OwnAddress,       // an address of this computer
    SubnetNetwork,    // the network address of a local subnet of /30 or shorter
    SubnetBroadcast,  // the broadcast address of such a subnet
};

struct TargetCheck {
    TargetRefusal refusal = TargetRefusal::None;
    LocalSubnet subnet; // the local address or subnet concerned, for the last three
};

// Whether `target` can be given to a device, judged against this computer's addresses
// `local`. Subnets of /31 and /32 have no network or broadcast address to refuse.
TargetCheck CheckTargetAddress(Ipv4 target, std::span<const LocalSubnet> local);

// The reason in words, starting with the address: "224.0.0.1 is a multicast address". Empty
// when there is none.
std::string DescribeRefusal(Ipv4 target, const TargetCheck& check);

// Both in one: empty when `target` can be a device's, else why not.
std::string TargetRefusalText(Ipv4 target, std::span<const LocalSubnet> local);

// Whether `address` lies in a block for private use, which the Internet never routes: RFC 1918's
// 10.0.0.0/8, 172.16.0.0/12 and 192.168.0.0/16, link-local 169.254.0.0/16 and the shared
// 100.64.0.0/10 of carrier-grade NAT. A device's factory address is usually one of them.
bool IsPrivateUseAddress(Ipv4 address);
