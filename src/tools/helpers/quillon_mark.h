#pragma once

#include <cstdint>
#include <sys/types.h>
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

// The mark of what the tools add for the real user `uid`.
inline std::uint8_t MarkFor(uid_t uid) {
    return uid == 0 ? kQuillonMark : kQuillonMemberMark;
}

// Whether what carries `mark` is for the tools of the real user `uid` to remove or replace.
inline bool MayTake(std::uint8_t mark, uid_t uid) {
    return mark == kQuillonMemberMark || (uid == 0 && mark == kQuillonMark);
}

// The marks MayTake lets `uid` take.
inline std::vector<std::uint8_t> MarksTakenBy(uid_t uid) {
    if (uid == 0) {
        return {kQuillonMark, kQuillonMemberMark};
    }
    return {kQuillonMemberMark};
}
