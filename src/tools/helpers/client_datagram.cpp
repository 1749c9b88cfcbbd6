/*
 * Checks an IPv4 datagram from the outside in, the IP header before the UDP header, and returns a
 * view into the caller's bytes, valid only as long as they are.
 */
#include "tools/helpers/client_datagram.h"

namespace {

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

} // namespace

std::optional<std::span<const std::uint8_t>> ClientDatagram(std::span<const std::uint8_t> ip) {
    if (ip.size() < 20 || ip[0] >> 4 != 4) {
        return std::nullopt;
    }
    const std::size_t headerLength = std::size_t{ip[0] & 0x0fu} * 4;
    const std::size_t totalLength = Read16(ip, 2);
    if (headerLength < 20 || totalLength < headerLength + 8 || totalLength > ip.size() ||
        ip[9] != kUdpProtocol || (Read16(ip, 6) & 0x1fff) != 0) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> udp = ip.subspan(headerLength, totalLength - headerLength);
    const std::size_t udpLength = Read16(udp, 4);
    // A first fragment has offset 0 and passes the test above, but its UDP length still counts the
    // whole datagram, more than is here, so it is refused.
    if (udpLength < 8 || udpLength > udp.size()) {
        return std::nullopt;
    }
    const std::uint16_t port = Read16(udp, 2);
    if (port == kDhcpClientPort) {
        return std::span<const std::uint8_t>();
    }
    if (port != kDhcpServerPort) {
        return std::nullopt;
    }
    return udp.subspan(8, udpLength - 8);
}
