/*
 * Checks that an ARP packet is written as its 28 bytes, read back from a frame, and classed by the
 * addresses it carries. The tests start from the request builder and go on through the byte form
 * or straight to the classing. The parser must accept extra bytes at the end but refuse too few,
 * or a header that is not IPv4 over Ethernet.
 */
#include "net/arp_packet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const MacAddress kDevice{0x02, 0x51, 0x00, 0x00, 0x00, 0x01};
const Ipv4 kAddress = 0xC0000232; // 192.0.2.50
const Ipv4 kOther = 0xC0000201;   // 192.0.2.1

// The request builder fills in the rest; changing the operation afterwards is how a reply is made,
// so a reply here keeps the target MAC of a request.
ArpPacket Packet(ArpPacket::Operation operation, Ipv4 sender, Ipv4 target) {
    ArpPacket packet = ArpRequest(kDevice, sender, target);
    packet.operation = operation;
    return packet;
}

TEST(ArpPacketTest, RequestsGoOnTheWireAsRfc826WritesThem) {
    const auto bytes = ArpPacketBytes(ArpRequest(kDevice, 0, kAddress));
    const std::vector<std::uint8_t> expected{
        0x00, 0x01, 0x08, 0x00, 6,    4,    0x00, 0x01, // Ethernet, IPv4, lengths, request
        0x02, 0x51, 0x00, 0x00, 0x00, 0x01,             // sender MAC
        0,    0,    0,    0,                            // sender 0.0.0.0: a probe
        0,    0,    0,    0,    0,    0,                // target MAC: what is asked
        192,  0,    2,    50};                          // target address
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST(ArpPacketTest, ReadsBackWhatItWritesAndIgnoresPadding) {
    const ArpPacket sent = Packet(ArpPacket::Operation::Reply, kAddress, kOther);
    const auto bytes = ArpPacketBytes(sent);
    std::vector<std::uint8_t> frame(bytes.begin(), bytes.end());
    // The 28 bytes grow to 46: a parser that asked for the exact size would refuse real frames.
    frame.resize(46, 0); // a short Ethernet frame is padded to its minimum
    const std::optional<ArpPacket> read = ParseArpPacket(frame);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->operation, ArpPacket::Operation::Reply);
    EXPECT_EQ(read->senderMac, kDevice);
    EXPECT_EQ(read->senderIp, kAddress);
    EXPECT_EQ(read->targetIp, kOther);
}

TEST(ArpPacketTest, RefusesWhatIsNotIpv4OverEthernet) {
    const auto good = ArpPacketBytes(ArpRequest(kDevice, kAddress, kOther));
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    };
    for (const Case& c :
         {Case{"token ring", 1, 6}, Case{"IPv6", 2, 0x86}, Case{"hardware length", 4, 8},
          Case{"protocol length", 5, 16}, Case{"RARP request", 7, 3}, Case{"operation 0", 7, 0}}) {
        // A fresh copy for each case, so that one byte differs and the refusal has one cause:
        // offset 7 set to 3, say, turns operation 1 into 3.
        auto bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(ParseArpPacket(bad)) << c.name;
    }
    EXPECT_FALSE(ParseArpPacket(std::span(good).first(kArpPacketSize - 1))) << "cut short";
    EXPECT_FALSE(ParseArpPacket({})) << "empty";
}

TEST(ArpPacketTest, TellsHowTheSenderMadeItselfHeard) {
    using Op = ArpPacket::Operation;
    struct Case {
        ArpPacket packet;
        ArpKind kind;
        std::optional<Ipv4> held;
    };
    // Sender and target together set the kind: a request from 0 is a probe, a sender that is its
    // own target announces itself, and two different addresses make a plain request or reply.
    const Case cases[] = {
        {Packet(Op::Request, 0, kAddress), ArpKind::Probe, std::nullopt},
        {Packet(Op::Request, kAddress, kAddress), ArpKind::Announcement, kAddress},
        {Packet(Op::Reply, kAddress, kAddress), ArpKind::GratuitousReply, kAddress},
        {Packet(Op::Request, kAddress, kOther), ArpKind::Request, kAddress},
        {Packet(Op::Reply, kAddress, kOther), ArpKind::Reply, kAddress},
        // A reply from 0.0.0.0 claims nothing: no address to list.
        {Packet(Op::Reply, 0, kOther), ArpKind::Reply, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindOfArp(c.packet), c.kind) << static_cast<int>(c.kind);
        EXPECT_EQ(HeldAddress(c.packet), c.held) << static_cast<int>(c.kind);
    }
}

} // namespace
