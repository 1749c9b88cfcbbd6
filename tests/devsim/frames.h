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
#include "net/arp_packet.h"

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

struct EchoRequest {
    MacAddress destinationMac;
    MacAddress sourceMac;
    Ipv4Address sourceIp;
    Ipv4Address destinationIp;
    std::uint8_t tos = 0;
    std::span<const std::uint8_t> icmp; // the whole ICMP message, header included
};

// The ARP packet of an Ethernet frame, request or reply; nothing for any other frame.
std::optional<ArpPacket> ParseArpFrame(std::span<const std::uint8_t> frame);

// An unfragmented IPv4 ICMP echo request whose IP and ICMP checksums hold; nothing otherwise.
// The result refers into `frame`.
std::optional<EchoRequest> ParseEchoRequest(std::span<const std::uint8_t> frame);

// The ARP reply that tells the requester `ownIp` is at `ownMac`.
std::vector<std::uint8_t> BuildArpReply(const MacAddress& ownMac, const Ipv4Address& ownIp,
                                        const ArpPacket& request);

// A broadcast ARP request from `ownMac`: a probe when `senderIp` is 0.0.0.0, an announcement
// when it is `targetIp`.
std::vector<std::uint8_t> BuildArpRequest(const MacAddress& ownMac, const Ipv4Address& senderIp,
                                          const Ipv4Address& targetIp);

// What a client without an address broadcasts to the DHCP servers (UDP from port 68 of 0.0.0.0
// to port 67 of 255.255.255.255).
struct DhcpAsk {
    bool bootp = false;      // a plain BOOTP request: no magic cookie, no options at all
    std::uint32_t xid = 0;   // the transaction the client's retransmissions share
    std::uint16_t secs = 0;  // seconds since the client began asking
    std::string hostName;    // option 12 when not empty
    std::string vendorClass; // option 60 when not empty
};
std::vector<std::uint8_t> BuildDhcpAsk(const MacAddress& ownMac, const DhcpAsk& ask);

// Frames no listener may trip over: an ARP frame cut off after 10 bytes of its packet, and a
// DHCP DISCOVER whose host name option claims more bytes than the datagram holds.
std::vector<std::uint8_t> BuildTruncatedArp(const MacAddress& ownMac);
std::vector<std::uint8_t> BuildOverrunningDhcp(const MacAddress& ownMac);

// The echo reply to `request`, sent from `ownMac`/`ownIp`: identifier, sequence number and data
// echoed; with `corruptData` the first data byte is changed (checksums still correct).
std::vector<std::uint8_t> BuildEchoReply(const MacAddress& ownMac, const Ipv4Address& ownIp,
                                         const EchoRequest& request, std::uint16_t ipId,
                                         bool corruptData);

// True for an address a device can take as its own: not 0.0.0.0, loopback, multicast,
// reserved or the limited broadcast.
bool IsUnicastAddress(const Ipv4Address& address);

} // namespace devsim
