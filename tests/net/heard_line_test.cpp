/*
 * Checks the text form of heard lines in both directions: ParseHeardLine turns a line into a
 * variant value or nothing, and HeardLineText turns the value back into the same line. Free text
 * inside a line goes through EscapeHeardText and UnescapeHeardText, which are also tested on their
 * own. Accepted lines, single field values and refused lines are covered separately, and the tests
 * share no state, so they can run in any order.
 */
#include "net/heard_line.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

// Lines as the listen tool writes them, each read and written back unchanged.
TEST(HeardLineTest, EveryKindOfLineReadsBackAsWritten) {
    // A lone - and %2D must stay two different texts, while the hyphen inside cam-7 is written
    // plainly. In the bootp line only the percent sign, ESC, newline and 0xFF are escaped; [2J
    // stays readable. The count after "end" is 2^64 - 1, the largest that fits in 64 bits.
    const char* const lines[] = {
        "quillon-listen 1",
        "listening 2 02-00-5e-10-00-01 192.0.2.1/24",
        "arp 2 probe 02-77-00-00-00-07 0.0.0.0 00-00-00-00-00-00 192.0.2.77",
        "arp 2 announcement 02-77-00-00-00-07 192.0.2.77 00-00-00-00-00-00 192.0.2.77",
        "arp 3 gratuitous-reply 02-77-00-00-00-07 192.0.2.77 ff-ff-ff-ff-ff-ff 192.0.2.77",
        "arp 2 request 02-77-00-00-00-07 192.0.2.77 00-00-00-00-00-00 192.0.2.1",
        "arp 2 reply 02-77-00-00-00-07 192.0.2.77 02-00-5e-10-00-01 192.0.2.1",
        "dhcp 2 discover 00-1a-2b-c3-d4-ff 0.0.0.0 192.0.2.50 cam-7 ACME%20Cam",
        "dhcp 2 request 00-1a-2b-c3-d4-ff 192.0.2.9 0.0.0.0 - -",
        "dhcp 2 bootp 00-1a-2b-c3-d4-ff 0.0.0.0 0.0.0.0 %2D %25%1B[2J%0A%FF",
        "dhcp 2 other 00-1a-2b-c3-d4-ff 0.0.0.0 0.0.0.0 - x",
        "swept 2 253",
        "end 18446744073709551615 0",
    };
    for (const std::string line : lines) {
        const std::optional<HeardLine> heard = ParseHeardLine(line);
        // Has to stop the test here, since the next line dereferences the optional.
        ASSERT_TRUE(heard.has_value()) << line;
        // A mistake made alike in reading and writing would still pass this comparison; the field
        // checks further down catch that kind.
        EXPECT_EQ(HeardLineText(*heard), line);
    }
}

// What the wire sent comes back byte for byte, whatever it was.
TEST(HeardLineTest, TextsComeBackAsTheWireSentThem) {
    // The explicit length of 7 keeps the leading NUL, which would otherwise end the string at
    // once. The last text, at 255 bytes, is the longest that comes back whole.
    const std::string texts[] = {
        "", "-", "cam 7", "%", "a-b", std::string("\0\x1b[2J\n\xff", 7), std::string(255, '\x7f')};
    for (const std::string& text : texts) {
        const std::string escaped = EscapeHeardText(text);
        // A raw space would split the field and a raw newline the line. The length 5 includes the
        // NUL in the searched set.
        EXPECT_EQ(escaped.find_first_of(std::string(" \n\r\x1b\0", 5)), std::string::npos);
        EXPECT_EQ(UnescapeHeardText(escaped), text) << escaped;
    }
    // Longer than an option can be: cut at 255 bytes.
    EXPECT_EQ(UnescapeHeardText(EscapeHeardText(std::string(300, 'a'))), std::string(255, 'a'));
}

TEST(HeardLineTest, ReadsTheFieldsOfAFrame) {
    const auto heard =
        ParseHeardLine("dhcp 7 discover 00-1a-2b-c3-d4-ff 0.0.0.0 192.0.2.50 cam%207 ACME");
    ASSERT_TRUE(heard.has_value());
    // std::get throws if the line was read as another kind, which fails the test.
    const HeardDhcp& dhcp = std::get<HeardDhcp>(*heard);
    EXPECT_EQ(dhcp.interfaceIndex, 7u);
    EXPECT_EQ(dhcp.message.type, DhcpClientMessage::Type::Discover);
    EXPECT_EQ(dhcp.message.clientMac, (MacAddress{0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xff}));
    EXPECT_EQ(dhcp.message.requestedIp, *ParseIpv4("192.0.2.50"));
    // An escape takes exactly two hex digits: cam%207 is cam, then %20 for the space, then a plain
    // 7.
    EXPECT_EQ(dhcp.message.hostName, "cam 7");
    EXPECT_EQ(dhcp.message.vendorClass, "ACME");

    const auto arp =
        ParseHeardLine("arp 2 probe 02-77-00-00-00-07 0.0.0.0 00-00-00-00-00-00 192.0.2.77");
    ASSERT_TRUE(arp.has_value());
    EXPECT_EQ(std::get<HeardArp>(*arp).kind, ArpKind::Probe);
    EXPECT_EQ(std::get<HeardArp>(*arp).packet.targetIp, *ParseIpv4("192.0.2.77"));
}

// Anything but the lines above exactly is refused whole.
TEST(HeardLineTest, RefusesEveryOtherLine) {
    // Numbers have one spelling, so 01, /024 and 077 are refused, and 4294967296 is 2^32, one past
    // a 32-bit index. The ARP kind word must also agree with the addresses beside it.
    const char* const lines[] = {
        "",
        " ",
        "quillon-listen",
        "quillon-listen 0",
        "quillon-listen 01",
        "quillon-listen 1 ",
        " quillon-listen 1",
        "quillon-listen  1",
        "listening 0 02-00-5e-10-00-01 192.0.2.1/24", // no interface has index 0
        "listening 2 02-00-5E-10-00-01 192.0.2.1/24", // upper case: not the tool's form
        "listening 2 02:00:5e:10:00:01 192.0.2.1/24",
        "listening 2 02-00-5e-10-00-01 192.0.2.1/33",
        "listening 2 02-00-5e-10-00-01 192.0.2.1/024",
        "listening 2 02-00-5e-10-00-01 192.0.2.1",
        "arp 2 probe 02-77-00-00-00-07 192.0.2.77 00-00-00-00-00-00 192.0.2.1", // not a probe
        "arp 2 announcement 02-77-00-00-00-07 192.0.2.77 00-00-00-00-00-00 192.0.2.1",
        "arp 2 reply 02-77-00-00-00-07 192.0.2.77 00-00-00-00-00-00 192.0.2.77", // gratuitous
        "arp 2 shout 02-77-00-00-00-07 192.0.2.77 00-00-00-00-00-00 192.0.2.1",
        "arp 2 request 02-77-00-00-00-07 192.0.2.077 00-00-00-00-00-00 192.0.2.1",
        "arp 2 request 02-77-00-00-00-07 192.0.2.77 00-00-00-00-00-00",
        "arp 2 request 02-77-00-00-00-07 192.0.2.77 00-00-00-00-00-00 192.0.2.1 more",
        "arp 4294967296 request 02-77-00-00-00-07 192.0.2.77 00-00-00-00-00-00 192.0.2.1",
        "dhcp 2 discover 00-1a-2b-c3-d4-ff 0.0.0.0 0.0.0.0 cam\x1b ACME", // a raw byte
        "dhcp 2 discover 00-1a-2b-c3-d4-ff 0.0.0.0 0.0.0.0 cam%1 ACME",   // a cut escape
        "dhcp 2 discover 00-1a-2b-c3-d4-ff 0.0.0.0 0.0.0.0 cam%1b ACME",  // lower-case hex
        "dhcp 2 discover 00-1a-2b-c3-d4-ff 0.0.0.0 0.0.0.0 cam%G0 ACME",
        "dhcp 2 discover 00-1a-2b-c3-d4-ff 0.0.0.0 0.0.0.0 cam",
        "dhcp 2 offer 00-1a-2b-c3-d4-ff 0.0.0.0 0.0.0.0 - -",
        "swept 2",
        "swept 2 -1",
        "end 18446744073709551616 0", // past 64 bits
        "end 1 2 3",
        "ARP 2 request 02-77-00-00-00-07 192.0.2.77 00-00-00-00-00-00 192.0.2.1",
        "quillon-listen 1\n",
    };
    for (const std::string line : lines) {
        // Nothing is dereferenced here, so the loop carries on and reports each line wrongly
        // accepted.
        EXPECT_FALSE(ParseHeardLine(line).has_value()) << line;
    }
    // A text longer than an option can be, and a line longer than the tool writes.
    EXPECT_FALSE(ParseHeardLine("dhcp 2 discover 00-1a-2b-c3-d4-ff 0.0.0.0 0.0.0.0 " +
                                std::string(256, 'a') + " -"));
    // The prefix "swept 2 " adds eight characters to kLongestHeardLine digits.
    EXPECT_FALSE(ParseHeardLine("swept 2 " + std::string(kLongestHeardLine, '1')));
}

} // namespace
