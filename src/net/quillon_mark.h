#pragma once

#include "net/address_text.h"
#include "net/neighbour_table.h"

#include <cstdint>
#include <string>
#include <string_view>

// The mark the arp and route tools put on every ARP entry (NDA_PROTOCOL) and route
// (rtm_protocol) they add: the originator number 81, "quillon", which no routing daemon or
// kernel subsystem uses. The forms of deletion Quillon runs remove only what carries it, so
// that no run and no member of the tools' group can remove what an administrator, a VPN
// client or a routing daemon made. `ip neigh` and `ip route` show it as "proto 81".
inline constexpr std::uint8_t kQuillonMark = 81;

// Whether `entry` is a static entry the arp tool made: permanent and marked.
bool IsQuillonEntry(const NeighbourEntry& entry);

// "<address> has a static entry on <interface> that Quillon did not make": what is said of an
// entry that no run of Quillon may replace or delete.
std::string StaticEntryNotOurs(Ipv4 address, std::string_view interfaceName);
