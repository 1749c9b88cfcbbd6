#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The ports of BOOTP and DHCP (RFC 951, 2131), and UDP's protocol number in IPv4's header.
inline constexpr std::uint16_t kDhcpServerPort = 67;
inline constexpr std::uint16_t kDhcpClientPort = 68;
inline constexpr std::uint8_t kUdpProtocol = 17;

// The UDP payload of an IPv4 datagram to port 67 (a client's to the servers), empty for one to
// port 68 (a server's answer), nothing when the datagram is malformed, a fragment, or not UDP
// to those ports. `ip` starts at the IPv4 header, as a packet socket hands the frame over; what
// follows the datagram's total length (an Ethernet frame's padding) is ignored.
std::optional<std::span<const std::uint8_t>> ClientDatagram(std::span<const std::uint8_t> ip);
