#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/address_text.h"

// Ethernet, ARP and ICMP echo frames as the simulated device reads and writes them. Addresses
// are kept as raw bytes in network order, exactly as they appear on the wire.
namespace devsim {

using MacAddress = ::MacAddress;
using Ipv4Address = Ipv4Octets;

inline constexpr std::size_t kEthernetHeaderSize = 14;
inline constexpr std::size_t kMinFrameSize = 60; // without the frame check sequence

using ::FormatIpv4;
using ::ParseMac;
// Four decimal parts of 0 to 255, as the tools read them.
std::optional<Ipv4Address> ParseIpv4(std::string_view text);
std::string FormatMac(const MacAddress& mac);

// The ones' complement sum of RFC 1071 over `bytes`, ready to be stored big-endian.
std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes);

struct ArpRequest {
    MacAddress senderMac;
    Ipv4Address senderIp;
    Ipv4Address targetIp;
};

struct EchoRequest {
    MacAddress destinationMac;
    MacAddress sourceMac;
    Ipv4Address sourceIp;
    Ipv4Address destinationIp;
    std::uint8_t tos = 0;
    std::span<const std::uint8_t> icmp; // the whole ICMP message, header included
};

// An Ethernet ARP request for an IPv4 address; nothing for any other frame.
std::optional<ArpRequest> ParseArpRequest(std::span<const std::uint8_t> frame);

// An unfragmented IPv4 ICMP echo request whose IP and ICMP checksums hold; nothing otherwise.
// The result refers into `frame`.
std::optional<EchoRequest> ParseEchoRequest(std::span<const std::uint8_t> frame);

// The ARP reply that tells the requester `ownIp` is at `ownMac`.
std::vector<std::uint8_t> BuildArpReply(const MacAddress& ownMac, const Ipv4Address& ownIp,
                                        const ArpRequest& request);

// The echo reply to `request`, sent from `ownMac`/`ownIp`: identifier, sequence number and data
// echoed; with `corruptData` the first data byte is changed (checksums still correct).
std::vector<std::uint8_t> BuildEchoReply(const MacAddress& ownMac, const Ipv4Address& ownIp,
                                         const EchoRequest& request, std::uint16_t ipId,
                                         bool corruptData);

// True for an address a device can take as its own: not 0.0.0.0, loopback, multicast,
// reserved or the limited broadcast.
bool IsUnicastAddress(const Ipv4Address& address);

} // namespace devsim
