/*
 * Checks how text becomes IPv4 addresses, MAC addresses, mask lengths and bounded numbers, and
 * some of the ways back. Each parser gets text that must give one exact value and a list of near
 * misses that must give an empty result. The refused text is printed in quotes, so that a stray
 * blank or newline shows.
 */
#include "net/address_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressTextTest, Ipv4IsStrictDottedDecimal) {
    EXPECT_EQ(ParseIpv4("192.168.0.50"), Ipv4{0xC0A80032});
    EXPECT_EQ(ParseIpv4("0.0.0.0"), Ipv4{0});
    EXPECT_EQ(ParseIpv4("255.255.255.255"), Ipv4{0xFFFFFFFF});
    for (const char* bad :
         {"", "1.2.3", "1.2.3.4.", "1.2.3.4.5", "256.1.1.1", "1..2.3", "01.2.3.4", "1.2.3.-4",
          "+1.2.3.4", " 1.2.3.4", "1.2.3.4 ", "1.2.3.0x4", "1234.1.1.1", "1.2.3.4\n"}) {
        EXPECT_FALSE(ParseIpv4(bad)) << '"' << bad << '"';
    }
}

TEST(AddressTextTest, MacTakesEitherSeparatorAndCaseButNotBoth) {
    const MacAddress expected{0x00, 0x1A, 0x2b, 0xC3, 0xd4, 0xFF};
    EXPECT_EQ(ParseMac("00-1A-2B-C3-D4-FF"), expected);
    EXPECT_EQ(ParseMac("00:1a:2b:c3:d4:ff"), expected);
    for (const char* bad :
         {"", "00-1A-2B-C3-D4", "00-1A-2B-C3-D4-FF-00", "00-1A:2B-C3-D4-FF", "00-1A-2B-C3-D4-FG",
          "0-1A-2B-C3-D4-FFF", "00.1A.2B.C3.D4.FF", "001A2BC3D4FF"}) {
        EXPECT_FALSE(ParseMac(bad)) << '"' << bad << '"';
    }
    EXPECT_EQ(FormatHardwareAddress(expected.data(), expected.size()), "00-1a-2b-c3-d4-ff");
    EXPECT_EQ(MacNumber(expected), 0x001A2BC3D4FFu); // the first octet highest, as blocks count
}

TEST(AddressTextTest, MasksMustBeContiguous) {
    EXPECT_EQ(MaskPrefixLength(0xFFFFFFFF), 32);
    EXPECT_EQ(MaskPrefixLength(0xFFFFFF00), 24);
    // Zero is a valid length here, unlike the empty result below, so callers must test for a value
    // and not for nonzero.
    EXPECT_EQ(MaskPrefixLength(0), 0);
    EXPECT_FALSE(MaskPrefixLength(0xFF00FFFF));
    EXPECT_FALSE(MaskPrefixLength(0x000000FF));
    EXPECT_EQ(PrefixMask(24), Ipv4{0xFFFFFF00});
    // Shifting a 32-bit value by 32 is undefined in C++, so a prefix of 0 needs its own care.
    EXPECT_EQ(PrefixMask(0), Ipv4{0});
    EXPECT_EQ(PrefixMask(32), Ipv4{0xFFFFFFFF});
}

TEST(AddressTextTest, NumbersAreDigitsWithinTheirRange) {
    EXPECT_EQ(ParseNumber("9999", 1, 9999), 9999U);
    for (const char* bad : {"", "0", "10000", "05", "-1", "1e3", "99999999999"}) {
        EXPECT_FALSE(ParseNumber(bad, 1, 9999)) << '"' << bad << '"';
    }
}

} // namespace
