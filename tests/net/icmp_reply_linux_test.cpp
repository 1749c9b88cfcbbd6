/*
 * Feeds hand-built bytes to three parsers, with no socket opened: whole IPv4 packets to
 * ParseRawIcmpPacket, bare ICMP messages to ParseDatagramReply, and error-queue control messages
 * to ParseQueuedError. The builders nest: Icmp makes a message, Ip wraps it, IcmpError quotes a
 * wrapped request inside a new packet, and RecvErr puts an error entry into a ControlMessage. Each
 * parser gets the same kKey and must return an outcome only for input that concerns that one
 * request, so near misses in host, sequence or length have to yield nothing.
 */
#include "net/icmp_reply_linux.h"

#include <gtest/gtest.h>

#include <time.h> // before linux/errqueue.h, which needs struct timespec

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t AddressOf(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// Addresses are in network byte order, ready to compare with saddr and daddr. These constants are
// initialised from top to bottom, so each must stay below the ones it is built from: kKey and
// kSentRequest both read kDevice.
const std::uint32_t kDevice = AddressOf("192.0.2.50");
const std::uint32_t kComputer = AddressOf("192.0.2.1");
const std::uint32_t kRouter = AddressOf("198.51.100.254");
const EchoRequestKey kKey{kDevice, 0x5151, 7};
const Bytes kPayload(32, 0xAA);

// Copies the object's bytes as they lie in memory, so Header must be trivially copyable and its
// fields already in the byte order the parser expects.
template <typename Header> void Append(Bytes& bytes, const Header& header) {
    const auto* start = reinterpret_cast<const std::uint8_t*>(&header);
    bytes.insert(bytes.end(), start, start + sizeof header);
}

// An ICMP message: its header, then `rest`.
Bytes Icmp(std::uint8_t type, std::uint8_t code, std::uint16_t sequence, const Bytes& rest = {}) {
    // The checksum stays zero, so the cases that expect an outcome hold only while the parsers do
    // not verify it.
    icmphdr header{};
    header.type = type;
    header.code = code;
    header.un.echo.id = htons(kKey.identifier);
    header.un.echo.sequence = htons(sequence);
    Bytes bytes;
    Append(bytes, header);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// An IPv4 packet with `optionWords` words of options (no-operation bytes).
Bytes Ip(std::uint32_t source, std::uint32_t destination, const Bytes& payload, int optionWords = 0,
         std::uint8_t protocol = IPPROTO_ICMP) {
    iphdr header{};
    header.version = 4;
    // The header length is a four-bit count of 32-bit words: 5 for the fixed 20 bytes and at most
    // 10 for options. With optionWords 3 it is 8, so the payload starts at byte 32.
    header.ihl = static_cast<unsigned char>(5 + optionWords) & 0xFu;
    header.protocol = protocol;
    header.saddr = source;
    header.daddr = destination;
    Bytes bytes;
    Append(bytes, header);
    bytes.insert(bytes.end(), static_cast<std::size_t>(optionWords) * 4, IPOPT_NOOP);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// An ICMP error from `sender`, quoting the first `quotedBytes` of `quoted`.
Bytes IcmpError(std::uint32_t sender, std::uint8_t type, std::uint8_t code, const Bytes& quoted,
                std::size_t quotedBytes) {
    // quotedBytes must not exceed quoted.size(), or the end iterator runs past the vector. The
    // error's own sequence is 0, so a 7 that matches kKey can come only from the quoted request.
    Bytes error =
        Icmp(type, code, 0,
             Bytes(quoted.begin(), quoted.begin() + static_cast<std::ptrdiff_t>(quotedBytes)));
    return Ip(sender, kComputer, error);
}

// 40 bytes: 8 of ICMP header and 32 of payload. kSentRequest puts 20 bytes of IP header before
// them, 60 in all.
const Bytes kRequest = Icmp(ICMP_ECHO, 0, 7, kPayload);
const Bytes kSentRequest = Ip(kComputer, kDevice, kRequest);

// The sender is compared only when `expected` holds a value, so the other cases leave it at 0.
struct RawCase {
    std::string name;
    Bytes packet;
    std::optional<EchoError> expected; // nothing: not about our request
    std::uint32_t sender = 0;
};

class RawIcmpPacketTest : public testing::TestWithParam<RawCase> {};

TEST_P(RawIcmpPacketTest, PicksOutOnlyTheAnswerToTheRequest) {
    const RawCase& c = GetParam();
    const std::optional<EchoOutcome> outcome = ParseRawIcmpPacket(c.packet, kKey);
    // Ends the test on a mismatch, so that below both optionals hold a value or neither does, and
    // dereferencing them is valid.
    ASSERT_EQ(outcome.has_value(), c.expected.has_value());
    if (!outcome) {
        return;
    }
    EXPECT_EQ(outcome->status, *c.expected);
    EXPECT_EQ(outcome->address, c.sender);
    if (*c.expected == EchoError::None) {
        EXPECT_EQ(Bytes(outcome->data.begin(), outcome->data.end()), kPayload);
    } else {
        EXPECT_TRUE(outcome->data.empty());
    }
}

// A quoted request can be matched from 28 bytes on: 20 of IP header and 8 of ICMP header, which
// ends with the sequence number. At 27 the sequence lacks its last byte, so nothing may be
// reported. The sender of an error may be a router or this computer, but the destination inside
// the quote must be the key's.
INSTANTIATE_TEST_SUITE_P(
    Packets, RawIcmpPacketTest,
    testing::Values(
        RawCase{"reply", Ip(kDevice, kComputer, Icmp(ICMP_ECHOREPLY, 0, 7, kPayload)),
                EchoError::None, kDevice},
        RawCase{"replyAfterIpOptions",
                Ip(kDevice, kComputer, Icmp(ICMP_ECHOREPLY, 0, 7, kPayload), 3), EchoError::None,
                kDevice},
        RawCase{"replyFromAnotherHost",
                Ip(AddressOf("192.0.2.51"), kComputer, Icmp(ICMP_ECHOREPLY, 0, 7, kPayload)),
                std::nullopt},
        RawCase{"replyToAnEarlierRequest",
                Ip(kDevice, kComputer, Icmp(ICMP_ECHOREPLY, 0, 6, kPayload)), std::nullopt},
        RawCase{"ourOwnRequestSeenOnTheWayOut", kSentRequest, std::nullopt},
        RawCase{"notIcmp", Ip(kDevice, kComputer, Icmp(ICMP_ECHOREPLY, 0, 7), 0, IPPROTO_UDP),
                std::nullopt},
        RawCase{"headerLengthBelowTwentyBytes",
                [] {
                    Bytes packet = Ip(kDevice, kComputer, Icmp(ICMP_ECHOREPLY, 0, 7));
                    // Version 4 with a header length of 4 words: 16 bytes, below the 20 an IPv4
                    // header needs.
                    packet[0] = 0x44;
                    return packet;
                }(),
                std::nullopt},
        RawCase{"optionsLongerThanThePacket",
                [] {
                    Bytes packet = Ip(kDevice, kComputer, Icmp(ICMP_ECHOREPLY, 0, 7));
                    // A header length of 15 words is 60 bytes, but the packet has 28, so the ICMP
                    // header would start past its end.
                    packet[0] = 0x4F;
                    return packet;
                }(),
                std::nullopt},
        RawCase{"cutInsideTheIcmpHeader", Bytes(kSentRequest.begin(), kSentRequest.begin() + 24),
                std::nullopt},
        RawCase{"hostUnreachableFromOurOwnStack",
                IcmpError(kComputer, ICMP_DEST_UNREACH, ICMP_HOST_UNREACH, kSentRequest, 28),
                EchoError::HostUnreachable, kComputer},
        RawCase{"netUnreachableFromARouter",
                IcmpError(kRouter, ICMP_DEST_UNREACH, ICMP_NET_UNREACH, kSentRequest,
                          kSentRequest.size()),
                EchoError::NetUnreachable, kRouter},
        RawCase{"ttlExpired",
                IcmpError(kRouter, ICMP_TIME_EXCEEDED, ICMP_EXC_TTL, kSentRequest, 28),
                EchoError::TtlExpiredInTransit, kRouter},
        RawCase{"errorQuotingTooLittle",
                IcmpError(kRouter, ICMP_DEST_UNREACH, ICMP_HOST_UNREACH, kSentRequest, 27),
                std::nullopt},
        RawCase{"errorAboutAnotherDestination",
                IcmpError(kRouter, ICMP_DEST_UNREACH, ICMP_HOST_UNREACH,
                          Ip(kComputer, AddressOf("192.0.2.51"), kRequest), 28),
                std::nullopt},
        RawCase{"redirectIsNoError",
                IcmpError(kRouter, ICMP_REDIRECT, ICMP_REDIR_HOST, kSentRequest, 28), std::nullopt},
        RawCase{"empty", Bytes{}, std::nullopt}),
    [](const testing::TestParamInfo<RawCase>& p) { return p.param.name; });

// The buffer starts at the ICMP header, with no IP header to read a source from, so the sender's
// address is a separate argument.
TEST(DatagramReplyTest, CountsOnlyTheReplyFromTheDestination) {
    const Bytes reply = Icmp(ICMP_ECHOREPLY, 0, 7, kPayload);
    const std::optional<EchoOutcome> outcome = ParseDatagramReply(reply, kDevice, kKey);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->status, EchoError::None);
    EXPECT_EQ(Bytes(outcome->data.begin(), outcome->data.end()), kPayload);

    // The right message from another host, then sequence 8 instead of 7, then 7 bytes where the
    // ICMP header takes 8.
    EXPECT_FALSE(ParseDatagramReply(reply, AddressOf("192.0.2.51"), kKey));
    EXPECT_FALSE(ParseDatagramReply(Icmp(ICMP_ECHOREPLY, 0, 8), kDevice, kKey));
    EXPECT_FALSE(ParseDatagramReply(Bytes(reply.begin(), reply.begin() + 7), kDevice, kKey));
}

// A control message as the kernel lays them out: header, data, padding to the next one.
Bytes ControlMessage(int level, int type, const Bytes& data) {
    cmsghdr header{};
    header.cmsg_len = CMSG_LEN(data.size());
    header.cmsg_level = level;
    header.cmsg_type = type;
    Bytes bytes;
    Append(bytes, header);
    // Pads the header to where the data starts. cmsg_len leaves out the padding after the data: on
    // 64-bit Linux, 4 bytes of data give a length of 20 but take up 24, so a message joined on
    // behind begins aligned.
    bytes.resize(CMSG_LEN(0));
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.resize(CMSG_SPACE(data.size()));
    return bytes;
}

// The offender's address follows the error structure directly, which is where SO_EE_OFFENDER looks
// for it. Locally raised errors pass 0 as offender and are expected to report address 0.
Bytes RecvErr(std::uint8_t origin, std::uint32_t error, std::uint8_t type, std::uint8_t code,
              std::uint32_t offender) {
    sock_extended_err extended{};
    extended.ee_errno = error;
    extended.ee_origin = origin;
    extended.ee_type = type;
    extended.ee_code = code;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = offender;
    Bytes data;
    Append(data, extended);
    Append(data, from);
    return ControlMessage(IPPROTO_IP, IP_RECVERR, data);
}

Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct QueuedCase {
    std::string name;
    Bytes request;
    Bytes control;
    std::optional<EchoError> expected;
    std::uint32_t offender = 0;
};

class QueuedErrorTest : public testing::TestWithParam<QueuedCase> {};

// The request here is the bare ICMP message without an IP header, so the parser matches it by its
// ICMP fields, and the outcome's address is the offender's.
TEST_P(QueuedErrorTest, ReadsTheErrorAboutTheRequest) {
    const QueuedCase& c = GetParam();
    const std::optional<EchoOutcome> outcome = ParseQueuedError(c.request, c.control, kKey);
    ASSERT_EQ(outcome.has_value(), c.expected.has_value());
    if (outcome) {
        EXPECT_EQ(outcome->status, *c.expected);
        EXPECT_EQ(outcome->address, c.offender);
    }
}

const Bytes kHostUnreachable =
    RecvErr(SO_EE_ORIGIN_ICMP, EHOSTUNREACH, ICMP_DEST_UNREACH, ICMP_HOST_UNREACH, kRouter);

// A message of another type before the error must be stepped over, using its padded size. A zero
// cmsg_len, below the size of its own header, gives no way to step on, so the valid error behind
// it must not be reported.
INSTANTIATE_TEST_SUITE_P(
    Entries, QueuedErrorTest,
    testing::Values(
        QueuedCase{"icmpError", kRequest, kHostUnreachable, EchoError::HostUnreachable, kRouter},
        QueuedCase{"afterAnotherControlMessage", kRequest,
                   Joined(ControlMessage(IPPROTO_IP, IP_TTL, Bytes(4, 64)), kHostUnreachable),
                   EchoError::HostUnreachable, kRouter},
        QueuedCase{"tooBigForTheRoute", kRequest, RecvErr(SO_EE_ORIGIN_LOCAL, EMSGSIZE, 0, 0, 0),
                   EchoError::PacketTooBig, 0},
        QueuedCase{"otherLocalError", kRequest, RecvErr(SO_EE_ORIGIN_LOCAL, ENOBUFS, 0, 0, 0),
                   EchoError::GeneralFailure, 0},
        QueuedCase{"aboutAnotherRequest", Icmp(ICMP_ECHO, 0, 6), kHostUnreachable, std::nullopt},
        QueuedCase{"noControlMessages", kRequest, Bytes{}, std::nullopt},
        QueuedCase{"errorCutShort", kRequest,
                   Bytes(kHostUnreachable.begin(), kHostUnreachable.end() - 1), std::nullopt},
        QueuedCase{"lengthShorterThanItsData", kRequest,
                   [] {
                       Bytes control = kHostUnreachable;
                       // Room for the 16-byte error structure but not for the offender's address
                       // after it, although those bytes are still in the buffer. The length is the
                       // first field of cmsghdr, so copying to the start of the buffer replaces
                       // just that.
                       const auto shorter = static_cast<decltype(cmsghdr::cmsg_len)>(CMSG_LEN(16));
                       std::memcpy(control.data(), &shorter, sizeof shorter);
                       return control;
                   }(),
                   std::nullopt},
        QueuedCase{"lengthBelowItsHeader", kRequest,
                   Joined(Bytes(sizeof(cmsghdr), 0), kHostUnreachable), std::nullopt}),
    [](const testing::TestParamInfo<QueuedCase>& p) { return p.param.name; });

} // namespace
