/*
 * Translates ARP packets for IPv4 over Ethernet between wire bytes and ArpPacket, and classifies
 * them by operation and addresses. Reading and writing use the same table of offsets, so both
 * directions agree on the layout. IPv4 addresses are in host order in the struct and in network
 * order in the bytes. KindOfArp and HeldAddress work on the decoded fields alone.
 */
#include "net/arp_packet.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kEthernetHardware = 1;
constexpr std::uint16_t kIpv4Protocol = 0x0800;

// The packet's fields at their offsets (RFC 826), all in network byte order.
constexpr std::size_t kHardwareTypeAt = 0;
constexpr std::size_t kProtocolTypeAt = 2;
constexpr std::size_t kHardwareLengthAt = 4;
constexpr std::size_t kProtocolLengthAt = 5;
constexpr std::size_t kOperationAt = 6;
// MAC addresses of 6 bytes and IPv4 addresses of 4 alternate from here: 8 + 6 = 14, 14 + 4 = 18,
// 18 + 6 = 24, and 24 + 4 = 28, the packet's size.
constexpr std::size_t kSenderMacAt = 8;
constexpr std::size_t kSenderIpAt = 14;
constexpr std::size_t kTargetMacAt = 18;
constexpr std::size_t kTargetIpAt = 24;

// Like the other helpers here it checks no bounds: the caller must know that the field lies within
// the span. The bytes 08 00 give 0x0800 on any machine.
std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

Ipv4 Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Each byte is widened to unsigned before the shift; as a plain int, a first octet of 128 or
    // more would be shifted into the sign bit.
    return static_cast<Ipv4>(bytes[at]) << 24 | static_cast<Ipv4>(bytes[at + 1]) << 16 |
           static_cast<Ipv4>(bytes[at + 2]) << 8 | static_cast<Ipv4>(bytes[at + 3]);
}

MacAddress ReadMac(std::span<const std::uint8_t> bytes, std::size_t at) {
    MacAddress mac{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), mac.size(), mac.begin());
    return mac;
}

void Write16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

void Write32(std::span<std::uint8_t> bytes, std::size_t at, Ipv4 value) {
    for (std::size_t i = 0; i < 4; ++i) {
        // The shift runs through 24, 16, 8 and 0, so the highest octet goes first.
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

void WriteMac(std::span<std::uint8_t> bytes, std::size_t at, const MacAddress& mac) {
    std::copy(mac.begin(), mac.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

std::optional<ArpPacket> ParseArpPacket(std::span<const std::uint8_t> bytes) {
    // The size is tested first, and the || stops there, so no field is read past the end. The
    // address lengths must be 6 and 4 because the fixed offsets hold for those lengths only.
    if (bytes.size() < kArpPacketSize || Read16(bytes, kHardwareTypeAt) != kEthernetHardware ||
        Read16(bytes, kProtocolTypeAt) != kIpv4Protocol || bytes[kHardwareLengthAt] != 6 ||
        bytes[kProtocolLengthAt] != 4) {
        return std::nullopt;
    }
    const std::uint16_t operation = Read16(bytes, kOperationAt);
    // Tested as a number before the cast, so a parsed packet's operation is one of the two named
    // values; other ARP operations yield nothing.
    if (operation != static_cast<std::uint16_t>(ArpPacket::Operation::Request) &&
        operation != static_cast<std::uint16_t>(ArpPacket::Operation::Reply)) {
        return std::nullopt;
    }
    ArpPacket packet;
    packet.operation = static_cast<ArpPacket::Operation>(operation);
    packet.senderMac = ReadMac(bytes, kSenderMacAt);
    packet.senderIp = Read32(bytes, kSenderIpAt);
    packet.targetMac = ReadMac(bytes, kTargetMacAt);
    packet.targetIp = Read32(bytes, kTargetIpAt);
    return packet;
}

std::array<std::uint8_t, kArpPacketSize> ArpPacketBytes(const ArpPacket& packet) {
    std::array<std::uint8_t, kArpPacketSize> bytes{};
    Write16(bytes, kHardwareTypeAt, kEthernetHardware);
    Write16(bytes, kProtocolTypeAt, kIpv4Protocol);
    bytes[kHardwareLengthAt] = 6;
    bytes[kProtocolLengthAt] = 4;
    Write16(bytes, kOperationAt, static_cast<std::uint16_t>(packet.operation));
    WriteMac(bytes, kSenderMacAt, packet.senderMac);
    Write32(bytes, kSenderIpAt, packet.senderIp);
    WriteMac(bytes, kTargetMacAt, packet.targetMac);
    Write32(bytes, kTargetIpAt, packet.targetIp);
    return bytes;
}

ArpPacket ArpRequest(const MacAddress& senderMac, Ipv4 senderIp, Ipv4 targetIp) {
    ArpPacket packet;
    packet.operation = ArpPacket::Operation::Request;
    packet.senderMac = senderMac;
    packet.senderIp = senderIp;
    packet.targetIp = targetIp; // the target's MAC is what is asked: zero
    return packet;
}

ArpKind KindOfArp(const ArpPacket& packet) {
    const bool request = packet.operation == ArpPacket::Operation::Request;
    // The probe test comes before the comparison of addresses, so a request with both addresses 0
    // counts as a probe and not as an announcement.
    if (request && packet.senderIp == 0) {
        return ArpKind::Probe;
    }
    if (packet.senderIp == packet.targetIp) {
        return request ? ArpKind::Announcement : ArpKind::GratuitousReply;
    }
    return request ? ArpKind::Request : ArpKind::Reply;
}

std::optional<Ipv4> HeldAddress(const ArpPacket& packet) {
    if (packet.senderIp == 0) {
        return std::nullopt;
    }
    return packet.senderIp;
}
