#include "devsim/frames.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace devsim {

namespace {

constexpr std::uint16_t kEtherTypeIpv4 = 0x0800;
constexpr std::uint16_t kEtherTypeArp = 0x0806;
constexpr std::size_t kIpv4HeaderSize = 20;
constexpr std::size_t kIcmpHeaderSize = 8;
constexpr std::size_t kArpIpv4Size = 28;
constexpr std::uint8_t kProtocolIcmp = 1;
constexpr std::uint8_t kIcmpEchoReply = 0;
constexpr std::uint8_t kIcmpEchoRequest = 8;
constexpr std::uint8_t kReplyTtl = 64;

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

void Write16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

template <std::size_t N>
std::array<std::uint8_t, N> ReadArray(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::array<std::uint8_t, N> out{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), N, out.begin());
    return out;
}

template <std::size_t N>
void WriteArray(std::vector<std::uint8_t>& bytes, std::size_t at,
                const std::array<std::uint8_t, N>& value) {
    std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

void WriteEthernetHeader(std::vector<std::uint8_t>& frame, const MacAddress& destination,
                         const MacAddress& source, std::uint16_t etherType) {
    WriteArray(frame, 0, destination);
    WriteArray(frame, 6, source);
    Write16(frame, 12, etherType);
}

} // namespace

std::optional<Ipv4Address> ParseIpv4(std::string_view text) {
    const std::optional<Ipv4> address = ::ParseIpv4(text);
    if (!address) {
        return std::nullopt;
    }
    return ToOctets(*address);
}

std::string FormatMac(const MacAddress& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        sum += Read16(bytes, i);
    }
    if (i < bytes.size()) {
        sum += static_cast<std::uint32_t>(bytes[i] << 8);
    }
    while ((sum >> 16) != 0) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

std::optional<ArpRequest> ParseArpRequest(std::span<const std::uint8_t> frame) {
    if (frame.size() < kEthernetHeaderSize + kArpIpv4Size || Read16(frame, 12) != kEtherTypeArp) {
        return std::nullopt;
    }
    const auto arp = frame.subspan(kEthernetHeaderSize);
    // Ethernet hardware (1), IPv4 protocol, address sizes 6 and 4, operation request (1).
    if (Read16(arp, 0) != 1 || Read16(arp, 2) != kEtherTypeIpv4 || arp[4] != 6 || arp[5] != 4 ||
        Read16(arp, 6) != 1) {
        return std::nullopt;
    }
    return ArpRequest{ReadArray<6>(arp, 8), ReadArray<4>(arp, 14), ReadArray<4>(arp, 24)};
}

std::optional<EchoRequest> ParseEchoRequest(std::span<const std::uint8_t> frame) {
    if (frame.size() < kEthernetHeaderSize + kIpv4HeaderSize ||
        Read16(frame, 12) != kEtherTypeIpv4) {
        return std::nullopt;
    }
    const auto ip = frame.subspan(kEthernetHeaderSize);
    const std::size_t headerSize = static_cast<std::size_t>(ip[0] & 0x0F) * 4;
    const std::size_t totalSize = Read16(ip, 2);
    const bool fragment = (Read16(ip, 6) & 0x3FFF) != 0; // more-fragments flag or an offset
    if ((ip[0] >> 4) != 4 || headerSize < kIpv4HeaderSize ||
        totalSize < headerSize + kIcmpHeaderSize || totalSize > ip.size() || fragment ||
        ip[9] != kProtocolIcmp || InternetChecksum(ip.first(headerSize)) != 0) {
        return std::nullopt;
    }
    const auto icmp = ip.subspan(headerSize, totalSize - headerSize);
    if (icmp[0] != kIcmpEchoRequest || icmp[1] != 0 || InternetChecksum(icmp) != 0) {
        return std::nullopt;
    }
    return EchoRequest{ReadArray<6>(frame, 0),
                       ReadArray<6>(frame, 6),
                       ReadArray<4>(ip, 12),
                       ReadArray<4>(ip, 16),
                       ip[1],
                       icmp};
}

std::vector<std::uint8_t> BuildArpReply(const MacAddress& ownMac, const Ipv4Address& ownIp,
                                        const ArpRequest& request) {
    std::vector<std::uint8_t> frame(kMinFrameSize, 0);
    WriteEthernetHeader(frame, request.senderMac, ownMac, kEtherTypeArp);
    const std::size_t arp = kEthernetHeaderSize;
    Write16(frame, arp + 0, 1);
    Write16(frame, arp + 2, kEtherTypeIpv4);
    frame[arp + 4] = 6;
    frame[arp + 5] = 4;
    Write16(frame, arp + 6, 2); // reply
    WriteArray(frame, arp + 8, ownMac);
    WriteArray(frame, arp + 14, ownIp);
    WriteArray(frame, arp + 18, request.senderMac);
    WriteArray(frame, arp + 24, request.senderIp);
    return frame;
}

std::vector<std::uint8_t> BuildEchoReply(const MacAddress& ownMac, const Ipv4Address& ownIp,
                                         const EchoRequest& request, std::uint16_t ipId,
                                         bool corruptData) {
    const std::size_t ipSize = kIpv4HeaderSize + request.icmp.size();
    std::vector<std::uint8_t> frame(std::max(kEthernetHeaderSize + ipSize, kMinFrameSize), 0);
    WriteEthernetHeader(frame, request.sourceMac, ownMac, kEtherTypeIpv4);

    // The reply carries no IP options, whatever the request had.
    const std::size_t ip = kEthernetHeaderSize;
    frame[ip + 0] = 0x45;
    frame[ip + 1] = request.tos;
    Write16(frame, ip + 2, static_cast<std::uint16_t>(ipSize));
    Write16(frame, ip + 4, ipId);
    frame[ip + 8] = kReplyTtl;
    frame[ip + 9] = kProtocolIcmp;
    WriteArray(frame, ip + 12, ownIp);
    WriteArray(frame, ip + 16, request.sourceIp);
    const auto ipHeader = std::span<const std::uint8_t>(frame).subspan(ip, kIpv4HeaderSize);
    Write16(frame, ip + 10, InternetChecksum(ipHeader));

    const std::size_t icmp = ip + kIpv4HeaderSize;
    std::copy(request.icmp.begin(), request.icmp.end(),
              frame.begin() + static_cast<std::ptrdiff_t>(icmp));
    frame[icmp + 0] = kIcmpEchoReply;
    frame[icmp + 1] = 0;
    Write16(frame, icmp + 2, 0);
    if (corruptData && request.icmp.size() > kIcmpHeaderSize) {
        frame[icmp + kIcmpHeaderSize] ^= 0x01;
    }
    const auto icmpMessage =
        std::span<const std::uint8_t>(frame).subspan(icmp, request.icmp.size());
    Write16(frame, icmp + 2, InternetChecksum(icmpMessage));
    return frame;
}

bool IsUnicastAddress(const Ipv4Address& address) {
    const bool zero = address == Ipv4Address{0, 0, 0, 0};
    const bool loopback = address[0] == 127;
    const bool multicastOrReserved = address[0] >= 224;
    return !zero && !loopback && !multicastOrReserved;
}

} // namespace devsim
