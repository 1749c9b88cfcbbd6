#pragma once

#include "net/address_text.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What kind of link an interface is, as far as the choice of adapters cares.
enum class LinkKind {
    Ethernet, // Ethernet or Wi-Fi: six-octet hardware addresses, resolved by ARP
    Loopback,
    Tunnel, // a VPN or other tunnel, whatever frames it carries
    Other,  // anything else: PPP, InfiniBand, ...
};

// One IPv4 address of a network interface together with what the system says of the
// interface. An interface without an IPv4 address is described once, with `hasAddress` clear.
// Each platform fills these from its own interface list; the choice below is the same for all.
struct InterfaceDescription {
    std::string name;
    unsigned index = 0; // the system's number for the interface; 0 when unknown
    LinkKind kind = LinkKind::Other;
    bool up = false;           // switched on
    bool running = false;      // operational
    bool lowerLayerUp = false; // carrier: cable plugged in, radio associated, tunnel connected
    bool noArp = false;
    bool pointToPoint = false;
    bool hasAddress = false;
    Ipv4 address = 0;
    int prefixLength = 0; // 0 to 32
};

// Why the ARP/ping method cannot work through `description`, in a few words ("no carrier");
// empty when it can.
std::string_view WhyLeftOut(const InterfaceDescription& description);

// The entry of `found` that holds `address` itself, of whatever interface; null when none does.
const InterfaceDescription* Holding(std::span<const InterfaceDescription> found, Ipv4 address);

// The entry of `found` whose subnet holds `address`, the longest prefix winning; null when
// none does.
const InterfaceDescription* OnSubnetOf(std::span<const InterfaceDescription> found, Ipv4 address);

// The first entry of `found` with an address on interface `index`; null when it has none.
const InterfaceDescription* FirstAddressOf(std::span<const InterfaceDescription> found,
                                           unsigned index);

// The entries of `found` the method can work through, in the system's order.
std::vector<InterfaceDescription> UsableAdapters(std::span<const InterfaceDescription> found);

// `adapters` in the order to try them for the wanted address: those whose subnet holds it
// first, the longest prefix first, then the rest in the order given; at most `limit`.
std::vector<InterfaceDescription> LikeliestFirst(std::span<const InterfaceDescription> adapters,
                                                 Ipv4 wanted, std::size_t limit);

// One line naming each interface of `found` that has no usable address and why it was left
// out, loopback aside: "Adapters found: tun0: no carrier; eth1: NOARP".
std::string LeftOutLine(std::span<const InterfaceDescription> found);
