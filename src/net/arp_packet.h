#pragma once

#include "net/address_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// An ARP packet for IPv4 over Ethernet (RFC 826) as a packet socket of type SOCK_DGRAM hands
// it over and takes it: the link-layer header already taken off, or still to be put on.
struct ArpPacket {
    enum class Operation : std::uint16_t { Request = 1, Reply = 2 };
    Operation operation = Operation::Request;
    MacAddress senderMac{};
    Ipv4 senderIp = 0;
    MacAddress targetMac{};
    Ipv4 targetIp = 0;
};

// Hardware type, protocol type, their lengths, operation, then the four addresses.
inline constexpr std::size_t kArpPacketSize = 28;

// The packet at the start of `bytes`, or nothing when they are too short or not a request or
// reply for IPv4 over Ethernet. What follows the packet (the padding of a short frame) is
// ignored.
std::optional<ArpPacket> ParseArpPacket(std::span<const std::uint8_t> bytes);

// The packet's bytes as they go on the wire.
std::array<std::uint8_t, kArpPacketSize> ArpPacketBytes(const ArpPacket& packet);

// A request from `senderMac` at `senderIp` for who holds `targetIp`. A sender address of 0 makes
// it a probe: it asks without claiming any address, so no one's table learns from it.
ArpPacket ArpRequest(const MacAddress& senderMac, Ipv4 senderIp, Ipv4 targetIp);

// How a station made itself heard, in the words of RFC 5227 and of those who listen for it.
enum class ArpKind {
    Probe,           // a request with sender 0.0.0.0: a device checking that an address is free
    Announcement,    // a request for its own address: a device claiming it
    GratuitousReply, // an unasked reply for its own address, as some devices announce
    Request,         // an ordinary request: the sender holds the sender address
    Reply,           // an ordinary reply: the sender holds the sender address
};
ArpKind KindOfArp(const ArpPacket& packet);

// The address the sender holds by its own word: none for a probe, whose sender has no address
// yet (the one it probes is only wanted), the sender address for the others.
std::optional<Ipv4> HeldAddress(const ArpPacket& packet);
