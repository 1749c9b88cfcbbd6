/*
 * Checks how a DHCP or BOOTP client's datagram is read into a message: the fixed header first,
 * then the options behind the cookie. The tests build their datagrams with one helper and spoil
 * them where needed. Damage in the options still gives a message, with what was read before it,
 * while a wrong or short header gives none.
 */
#include "net/dhcp_client_message.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

const MacAddress kDevice{0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xFF};

// A client's message: the fixed part, then (unless `cookie` is false) the cookie and `options`.
std::vector<std::uint8_t> Message(std::initializer_list<std::uint8_t> options, bool cookie = true,
                                  std::uint8_t op = 1) {
    // Offsets count from the start of the BOOTP header: the client's address sits at 12 to 15 and
    // its hardware address starts at 28. Bytes not set here stay zero.
    std::vector<std::uint8_t> bytes(kBootpFixedSize, 0);
    bytes[0] = op;
    bytes[1] = 1; // Ethernet
    bytes[2] = 6;
    bytes[12] = 192; // ciaddr 192.0.2.9
    bytes[13] = 0;
    bytes[14] = 2;
    bytes[15] = 9;
    std::copy(kDevice.begin(), kDevice.end(), bytes.begin() + 28);
    if (cookie) {
        // The cookie must come right after the fixed part, since it marks the bytes behind it as
        // DHCP options.
        bytes.insert(bytes.end(), {99, 130, 83, 99});
        bytes.insert(bytes.end(), options);
    }
    return bytes;
}

TEST(DhcpClientMessageTest, ReadsWhatTheClientSaysOfItself) {
    const auto bytes =
        Message({53,  1,  1,                          // DISCOVER
                 0,                                   // a pad
                 12,  6,  'c', 'a', 'm', '-', '7', 0, // host name, terminator counted
                 60,  4,  'A', 'C', 'M', 'E',         // vendor class
                 50,  4,  192, 0,   2,   50,          // requested address
                 12,  3,  'x', 'y', 'z',              // a second host name: ignored
                 255, 12, 9,   'i', 'g', 'n'});       // after the end: not read
    const std::optional<DhcpClientMessage> message = ParseDhcpClientMessage(bytes);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, DhcpClientMessage::Type::Discover);
    EXPECT_EQ(message->clientMac, kDevice);
    EXPECT_EQ(message->clientIp, Ipv4{0xC0000209});
    EXPECT_EQ(message->requestedIp, Ipv4{0xC0000232});
    // The option's length is 6 but the name has five characters: the terminating zero is taken
    // off. The later option 12 with xyz must not replace it.
    EXPECT_EQ(message->hostName, "cam-7");
    EXPECT_EQ(message->vendorClass, "ACME");
    EXPECT_FALSE(message->optionsCut);
}

TEST(DhcpClientMessageTest, TellsTheKindsOfRequestApart) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        DhcpClientMessage::Type type;
    };
    const Case cases[] = {
        {Message({53, 1, 3, 255}), DhcpClientMessage::Type::Request},
        {Message({53, 1, 7, 255}), DhcpClientMessage::Type::Other},    // release
        {Message({255}), DhcpClientMessage::Type::Bootp},              // no type: BOOTP
        {Message({}, false), DhcpClientMessage::Type::Bootp},          // no cookie: BOOTP
        {Message({53, 2, 1, 1, 255}), DhcpClientMessage::Type::Bootp}, // a type of two bytes
    };
    for (const Case& c : cases) {
        const std::optional<DhcpClientMessage> message = ParseDhcpClientMessage(c.bytes);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->type, c.type) << c.bytes.size();
    }
}

TEST(DhcpClientMessageTest, AnOptionPastTheEndIsDroppedAndCounted) {
    // In the first message option 12 claims 200 bytes where two are left. Both are still accepted,
    // and the type read before the cut is kept.
    for (const auto& bytes : {Message({53, 1, 1, 12, 200, 'a', 'b'}), // length past the end
                              Message({53, 1, 1, 12})}) {             // no length at all
        const std::optional<DhcpClientMessage> message = ParseDhcpClientMessage(bytes);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->type, DhcpClientMessage::Type::Discover);
        EXPECT_EQ(message->hostName, "");
        EXPECT_TRUE(message->optionsCut);
    }
}

TEST(DhcpClientMessageTest, RefusesServersAndWhatIsNotEthernet) {
    auto notEthernet = Message({255});
    notEthernet[1] = 6;
    auto longHardware = Message({255});
    longHardware[2] = 16;
    // One byte short of the fixed part; the full fixed part without a cookie is accepted as BOOTP
    // above.
    auto cut = Message({}, false);
    cut.pop_back();
    for (const auto& bytes : {Message({53, 1, 2, 255}, true, 2), notEthernet, longHardware, cut}) {
        EXPECT_FALSE(ParseDhcpClientMessage(bytes)) << bytes.size();
    }
}

} // namespace
