#pragma once

#include "net/address_text.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Where the system's resolution of one neighbour stands, in the words of Linux's neighbour
// table (RFC 4861's states), which the Windows table shares.
enum class NeighbourState {
    Incomplete, // asked for by ARP, not answered yet
    Reachable,  // answered recently
    Stale,      // answered once, not confirmed lately
    Delay,      // stale and in use, waiting for confirmation by traffic
    Probe,      // stale and being asked again
    Failed,     // asked, never answered
    Permanent,  // set by hand (a static entry); says nothing about who answers
    Other,      // no ARP on the link, or a state this program does not know
};

// One entry of the system's neighbour table for an IPv4 address.
struct NeighbourEntry {
    Ipv4 address = 0;
    unsigned interfaceIndex = 0; // as InterfaceDescription::index
    NeighbourState state = NeighbourState::Other;
    std::optional<MacAddress> linkAddress; // none while unresolved, or not six octets
    // How long ago a host last confirmed the entry (answered ARP, or a reply came through it);
    // none where the system does not say.
    std::optional<std::chrono::milliseconds> sinceConfirmed;
    std::uint8_t protocol = 0; // who made it (Linux's NDA_PROTOCOL); 0 when unsaid
};

// Replaces `found` with the system's IPv4 neighbour entries, of every interface. False, with
// `found` empty, when the table cannot be read. Any user may read it.
bool ReadNeighbourTable(std::vector<NeighbourEntry>& found);

// The same, only the entries for `address`.
bool ReadNeighbourEntries(Ipv4 address, std::vector<NeighbourEntry>& found);

// The hardware address of the host that answered for `address` during a check that began
// `checkAge` ago, on one of the interfaces `interfaces` (those whose subnet holds the address).
// Only an entry resolved to a link-layer address counts: an unresolved or failed entry is
// nobody's, and a static (permanent) one names whoever made it, not who answers.
// When one of the check's echoes was answered (`echoAnswered`), the resolved entry carried the
// echo and its reply, so it names the holder however long ago it was confirmed: an entry left
// by an earlier run or by traffic is still in use, and the kernel does not confirm it again
// for echoes. When only ARP could have answered, an entry confirmed before the check began is
// old news. A platform that keeps no confirmation time is trusted for a resolved entry, since
// each check deletes the address's entry before it begins.
std::optional<MacAddress> HolderSeenDuringCheck(std::span<const NeighbourEntry> entries,
                                                Ipv4 address, std::span<const unsigned> interfaces,
                                                std::chrono::milliseconds checkAge,
                                                bool echoAnswered);

// "00-11-22-33-44-55": the hardware-address text of the status lines, upper case.
std::string MacText(const MacAddress& mac);
