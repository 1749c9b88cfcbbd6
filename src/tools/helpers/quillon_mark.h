#pragma once

#include <cstdint>

// The mark the arp and route tools put on every ARP entry (NDA_PROTOCOL) and route
// (rtm_protocol) they add: the originator number 81, "quillon", which no routing daemon or
// kernel subsystem uses. The forms of deletion Quillon runs remove only what carries it, so
// that no run and no member of the tools' group can remove what an administrator, a VPN
// client or a routing daemon made. `ip neigh` and `ip route` show it as "proto 81".
inline constexpr std::uint8_t kQuillonMark = 81;
