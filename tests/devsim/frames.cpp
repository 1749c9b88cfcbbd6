/*
 * Turns raw Ethernet frames into ARP packets and echo requests, and builds the frames a device
 * sends: ARP, echo replies and DHCP or BOOTP requests. The parsers check lengths before reading
 * and return nothing for a frame they cannot accept. The builders start from a zero-filled buffer,
 * write fields at fixed offsets and put each checksum in last, because its own field must be zero
 * while it is summed. The two builders of malformed frames first make a proper frame and then
 * damage it. No state is kept between calls.
 */
#include "devsim/frames.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace devsim {

namespace {

constexpr std::uint16_t kEtherTypeIpv4 = 0x0800;
constexpr std::uint16_t kEtherTypeArp = 0x0806;
// The size without options, which is also the least a valid header can have.
constexpr std::size_t kIpv4HeaderSize = 20;
constexpr std::size_t kIcmpHeaderSize = 8;
constexpr std::size_t kUdpHeaderSize = 8;
constexpr std::uint8_t kProtocolIcmp = 1;
constexpr std::uint8_t kProtocolUdp = 17;
constexpr std::uint8_t kIcmpEchoReply = 0;
constexpr std::uint8_t kIcmpEchoRequest = 8;
constexpr std::uint8_t kReplyTtl = 64;
constexpr MacAddress kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint16_t kBootpClientPort = 68;
constexpr std::uint16_t kBootpServerPort = 67;
// The vendor area of a BOOTP message (RFC 951) is 64 bytes, so a request is at least 300.
constexpr std::size_t kBootpMessageSize = 300;
// Everything before the vendor area; with that area's 64 bytes it makes up the 300 above.
constexpr std::size_t kBootpFixedPart = 236;

// Does no range check: the caller must know that `at + 1` lies within the bytes. The parsers below
// compare sizes first for this reason.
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

// The length follows from the array's type, so a MAC address writes 6 bytes and an IPv4 address 4.
// The buffer must already be large enough.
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

void Write32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    Write16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    Write16(bytes, at + 2, static_cast<std::uint16_t>(value & 0xFFFF));
}

// An ARP packet in an Ethernet frame padded to the least size a wire carries.
std::vector<std::uint8_t> ArpFrame(const MacAddress& destination, const MacAddress& source,
                                   const ArpPacket& packet) {
    // The packet ends well before the minimum size; the zero fill serves as padding.
    std::vector<std::uint8_t> frame(kMinFrameSize, 0);
    WriteEthernetHeader(frame, destination, source, kEtherTypeArp);
    WriteArray(frame, kEthernetHeaderSize, ArpPacketBytes(packet));
    return frame;
}

// A DHCP option with its text as sent; none for an empty text, at most 255 bytes of it.
void AppendOption(std::vector<std::uint8_t>& bytes, std::uint8_t code, const std::string& text) {
    if (text.empty()) {
        return;
    }
    // The option's length field is a single byte, so a text of 300 characters is sent as its first
    // 255.
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    bytes.push_back(code);
    bytes.push_back(static_cast<std::uint8_t>(length));
    bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// `payload` in a UDP datagram from 0.0.0.0 to 255.255.255.255, broadcast on the wire, with
// both checksums, as a client that has no address sends it.
std::vector<std::uint8_t> UdpBroadcastFrame(const MacAddress& source, std::uint16_t fromPort,
                                            std::uint16_t toPort,
                                            std::span<const std::uint8_t> payload) {
    // No padding is added here. The payloads passed in are at least 300 bytes, which already puts
    // the frame above the minimum size.
    const std::size_t udpSize = kUdpHeaderSize + payload.size();
    std::vector<std::uint8_t> frame(kEthernetHeaderSize + kIpv4HeaderSize + udpSize, 0);
    WriteEthernetHeader(frame, kBroadcastMac, source, kEtherTypeIpv4);
    const std::size_t ip = kEthernetHeaderSize;
    // Version 4 and a header of five 4-byte words, that is 20 bytes. The source address is not
    // written: the zero fill already makes it 0.0.0.0.
    frame[ip + 0] = 0x45;
    Write16(frame, ip + 2, static_cast<std::uint16_t>(kIpv4HeaderSize + udpSize));
    frame[ip + 8] = kReplyTtl;
    frame[ip + 9] = kProtocolUdp;
    WriteArray(frame, ip + 16, Ipv4Address{255, 255, 255, 255});
    Write16(frame, ip + 10,
            InternetChecksum(std::span<const std::uint8_t>(frame).subspan(ip, kIpv4HeaderSize)));

    const std::size_t udp = ip + kIpv4HeaderSize;
    Write16(frame, udp + 0, fromPort);
    Write16(frame, udp + 2, toPort);
    Write16(frame, udp + 4, static_cast<std::uint16_t>(udpSize));
    std::copy(payload.begin(), payload.end(), frame.begin() + static_cast<std::ptrdiff_t>(udp + 8));
    // The checksum covers a pseudo-header: the addresses, the protocol and the UDP length.
    const auto addresses = frame.begin() + static_cast<std::ptrdiff_t>(ip + 12);
    // Built in a separate buffer because the pseudo-header is summed but not sent. Its 12 bytes
    // are an even count, so the UDP words behind it stay aligned, and the checksum field in the
    // frame is still zero here.
    std::vector<std::uint8_t> summed(addresses, addresses + 8);
    summed.insert(summed.end(), {0, kProtocolUdp, static_cast<std::uint8_t>(udpSize >> 8),
                                 static_cast<std::uint8_t>(udpSize & 0xFF)});
    summed.insert(summed.end(), frame.begin() + static_cast<std::ptrdiff_t>(udp), frame.end());
    const std::uint16_t checksum = InternetChecksum(summed);
    Write16(frame, udp + 6, checksum == 0 ? 0xFFFF : checksum); // 0 would mean "none"
    return frame;
}

} // namespace

std::optional<Ipv4Address> ParseIpv4(std::string_view text) {
    // The leading colons pick the global parser; without them the name would find this function
    // itself.
    const std::optional<Ipv4> address = ::ParseIpv4(text);
    if (!address) {
        return std::nullopt;
    }
    return ToOctets(*address);
}

std::string FormatMac(const MacAddress& mac) {
    // Six pairs of digits, five colons and the closing zero make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

// Adds the bytes as big-endian 16-bit words, folds the carries back in and returns the complement.
// Over data that already contains its correct checksum the result is 0, which is how the parsers
// verify it. The 32-bit sum has room for 65537 words, more than an IPv4 packet can hold.
std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        sum += Read16(bytes, i);
    }
    if (i < bytes.size()) {
        // An odd last byte counts as the high half of a word whose low half is zero: 01 adds
        // 0x0100.
        sum += static_cast<std::uint32_t>(bytes[i] << 8);
    }
    // One fold may not be enough: 0x1FFFF becomes 0x10000, which still has a carry, and then 1.
    while ((sum >> 16) != 0) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

std::optional<ArpPacket> ParseArpFrame(std::span<const std::uint8_t> frame) {
    // The size is tested first, so the type at offset 12 is read only when the whole Ethernet
    // header is there.
    if (frame.size() < kEthernetHeaderSize || Read16(frame, 12) != kEtherTypeArp) {
        return std::nullopt;
    }
    return ParseArpPacket(frame.subspan(kEthernetHeaderSize));
}

std::optional<EchoRequest> ParseEchoRequest(std::span<const std::uint8_t> frame) {
    if (frame.size() < kEthernetHeaderSize + kIpv4HeaderSize ||
        Read16(frame, 12) != kEtherTypeIpv4) {
        return std::nullopt;
    }
    const auto ip = frame.subspan(kEthernetHeaderSize);
    // The low four bits count 4-byte words: 0x45 gives 20 bytes, and 0x46 gives 24 with one word
    // of options.
    const std::size_t headerSize = static_cast<std::size_t>(ip[0] & 0x0F) * 4;
    const std::size_t totalSize = Read16(ip, 2);
    // The mask leaves out the don't-fragment bit 0x4000, so a packet that sets it is still
    // accepted.
    const bool fragment = (Read16(ip, 6) & 0x3FFF) != 0; // more-fragments flag or an offset
    // The order matters: the length tests come before the checksum, so `first(headerSize)` cannot
    // reach past the packet. They also guarantee the 8 ICMP header bytes read below.
    if ((ip[0] >> 4) != 4 || headerSize < kIpv4HeaderSize ||
        totalSize < headerSize + kIcmpHeaderSize || totalSize > ip.size() || fragment ||
        ip[9] != kProtocolIcmp || InternetChecksum(ip.first(headerSize)) != 0) {
        return std::nullopt;
    }
    // Cut by the IP length, not the frame's, so Ethernet padding is kept out of the checksum and
    // out of the echoed data.
    const auto icmp = ip.subspan(headerSize, totalSize - headerSize);
    if (icmp[0] != kIcmpEchoRequest || icmp[1] != 0 || InternetChecksum(icmp) != 0) {
        return std::nullopt;
    }
    // The destination addresses are passed on unchecked; whether the request is meant for the
    // device is left to the caller. The ICMP part is a subspan of the given frame, not a copy.
    return EchoRequest{ReadArray<6>(frame, 0),
                       ReadArray<6>(frame, 6),
                       ReadArray<4>(ip, 12),
                       ReadArray<4>(ip, 16),
                       ip[1],
                       icmp};
}

// Swaps the roles: the asker becomes the target, and the frame goes straight to its MAC. For a
// probe the target address is therefore 0.0.0.0.
std::vector<std::uint8_t> BuildArpReply(const MacAddress& ownMac, const Ipv4Address& ownIp,
                                        const ArpPacket& request) {
    ArpPacket reply;
    reply.operation = ArpPacket::Operation::Reply;
    reply.senderMac = ownMac;
    reply.senderIp = FromOctets(ownIp);
    reply.targetMac = request.senderMac;
    reply.targetIp = request.senderIp;
    return ArpFrame(request.senderMac, ownMac, reply);
}

std::vector<std::uint8_t> BuildArpRequest(const MacAddress& ownMac, const Ipv4Address& senderIp,
                                          const Ipv4Address& targetIp) {
    return ArpFrame(kBroadcastMac, ownMac,
                    ::ArpRequest(ownMac, FromOctets(senderIp), FromOctets(targetIp)));
}

std::vector<std::uint8_t> BuildDhcpAsk(const MacAddress& ownMac, const DhcpAsk& ask) {
    std::vector<std::uint8_t> bootp(kBootpFixedPart, 0);
    bootp[0] = 1; // BOOTREQUEST
    bootp[1] = 1; // Ethernet
    bootp[2] = 6;
    Write32(bootp, 4, ask.xid);
    Write16(bootp, 8, ask.secs);
    Write16(bootp, 10, 0x8000); // broadcast the answer: the client cannot take unicast yet
    WriteArray(bootp, 28, ownMac);
    if (!ask.bootp) {
        // The cookie marks what follows as DHCP options. A plain BOOTP request gets neither cookie
        // nor options, just zeros.
        const std::uint8_t cookie[] = {99, 130, 83, 99};
        bootp.insert(bootp.end(), std::begin(cookie), std::end(cookie));
        const std::uint8_t discover[] = {53, 1, 1};
        bootp.insert(bootp.end(), std::begin(discover), std::end(discover));
        // The host name must stay directly behind the message type, because BuildOverrunningDhcp
        // works out the place of its length byte from this order.
        AppendOption(bootp, 12, ask.hostName);
        AppendOption(bootp, 60, ask.vendorClass);
        const std::uint8_t parameters[] = {55, 4, 1, 3, 6, 15}; // mask, router, DNS, domain
        bootp.insert(bootp.end(), std::begin(parameters), std::end(parameters));
        bootp.push_back(255);
    }
    // Grows a short message but never cuts a long one. A host name of 9 and a vendor class of 12
    // characters give 275 bytes, filled up to 300; long texts can go beyond that.
    bootp.resize(std::max(bootp.size(), kBootpMessageSize), 0);
    return UdpBroadcastFrame(ownMac, kBootpClientPort, kBootpServerPort, bootp);
}

std::vector<std::uint8_t> BuildTruncatedArp(const MacAddress& ownMac) {
    auto frame = BuildArpRequest(ownMac, {0, 0, 0, 0}, {192, 0, 2, 1});
    // Leaves 24 bytes: the Ethernet header, still marked as ARP, and the first 10 bytes of the
    // packet, which end inside the sender's MAC.
    frame.resize(kEthernetHeaderSize + 10);
    return frame;
}

std::vector<std::uint8_t> BuildOverrunningDhcp(const MacAddress& ownMac) {
    DhcpAsk ask;
    // The text must not be empty, or AppendOption would write no option and the offset below would
    // point at something else.
    ask.hostName = "cut";
    auto frame = BuildDhcpAsk(ownMac, ask);
    // The host name option follows the cookie and the message type: its length byte now
    // claims 200 bytes, and the datagram ends 20 bytes after it.
    const std::size_t lengthAt =
        kEthernetHeaderSize + kIpv4HeaderSize + kUdpHeaderSize + kBootpFixedPart + 4 + 3 + 1;
    frame[lengthAt] = 200;
    frame.resize(lengthAt + 20);
    // The IP and UDP lengths are set to match the cut frame, 292 and 272 bytes, so the headers
    // stay consistent and the damage is confined to the option.
    const std::size_t udpSize = frame.size() - kEthernetHeaderSize - kIpv4HeaderSize;
    Write16(frame, kEthernetHeaderSize + 2, static_cast<std::uint16_t>(kIpv4HeaderSize + udpSize));
    // Clears the old checksum, which would otherwise be part of the new sum.
    Write16(frame, kEthernetHeaderSize + 10, 0);
    const auto ipHeader =
        std::span<const std::uint8_t>(frame).subspan(kEthernetHeaderSize, kIpv4HeaderSize);
    Write16(frame, kEthernetHeaderSize + 10, InternetChecksum(ipHeader));
    const std::size_t udp = kEthernetHeaderSize + kIpv4HeaderSize;
    Write16(frame, udp + 4, static_cast<std::uint16_t>(udpSize));
    Write16(frame, udp + 6, 0); // no checksum, as UDP over IPv4 allows
    return frame;
}

std::vector<std::uint8_t> BuildEchoReply(const MacAddress& ownMac, const Ipv4Address& ownIp,
                                         const EchoRequest& request, std::uint16_t ipId,
                                         bool corruptData) {
    // An accepted request has an IP header of at least 20 bytes and a total length that fits in 16
    // bits, so this size fits too.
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
    // The copied message still has the request's checksum, which must be cleared before the new
    // one is computed.
    Write16(frame, icmp + 2, 0);
    // The byte is changed before the checksum is taken, so the reply is valid yet its data is
    // wrong: 0x45 comes back as 0x44. An echo without data has no byte to change.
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
