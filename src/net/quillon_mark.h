#pragma once

#include "net/address_text.h"
#include "net/neighbour_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The marks the arp and route tools put on every ARP entry (NDA_PROTOCOL) and route
// (rtm_protocol) they add: originator numbers that no routing daemon or kernel subsystem uses.
// The forms of deletion Quillon runs remove only what carries one, so that no run and no member
// of the tools' group can remove what an administrator, a VPN client or a routing daemon made.
// `ip neigh` and `ip route` show them as "proto 81" and "proto 82".
//
// 81 is what the tools add for root, 82 what they add for anyone else. Root's deletions take
// both; a member's only 82: what root set with the tools, by hand or in a run, is never a
// member's to remove (a killed run of root's is undone at root's next start).
inline constexpr std::uint8_t kQuillonMark = 81;
inline constexpr std::uint8_t kQuillonMemberMark = 82;

// The mark of what the tools add for the real user `uid` (a uid_t).
inline std::uint8_t MarkFor(unsigned uid) {
    return uid == 0 ? kQuillonMark : kQuillonMemberMark;
}

// Whether what carries `mark` is for the tools of the real user `uid` to remove or replace.
inline bool MayTake(std::uint8_t mark, unsigned uid) {
    return mark == kQuillonMemberMark || (uid == 0 && mark == kQuillonMark);
}

// The marks MayTake lets `uid` take.
inline std::vector<std::uint8_t> MarksTakenBy(unsigned uid) {
    if (uid == 0) {
        return {kQuillonMark, kQuillonMemberMark};
    }
    return {kQuillonMemberMark};
}

// Whether `entry` is a static entry the arp tool made that the tools of the real user `uid` may
// remove or replace: permanent and marked (see MayTake).
bool IsQuillonEntry(const NeighbourEntry& entry, unsigned uid);

// "<address> has a static entry on <interface> that Quillon did not make": what is said of an
// entry that no run of Quillon may replace or delete.
std::string StaticEntryNotOurs(Ipv4 address, std::string_view interfaceName);
// The same for the static entry `entry`, or "... that root set with Quillon's tools" for one of
// root's that a member's tools leave alone.
std::string StaticEntryNotOurs(const NeighbourEntry& entry, std::string_view interfaceName);
