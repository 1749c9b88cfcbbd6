// The Windows adapter list against a namespace of known interfaces: only tests/win/
// addresses_in_netns.sh runs this program, with a Wine prefix booted in that namespace.
#include "interface_summaries.h"
#include "net/local_addresses.h"

#include <winsock2.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Addresses(const std::vector<InterfaceDescription>& adapters) {
    std::vector<std::string> addresses;
    for (const InterfaceDescription& adapter : adapters) {
        addresses.push_back(FormatIpv4(adapter.address));
    }
    return addresses;
}

class LocalAddressesWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* lab = std::getenv("QUILLON_ADDRESS_LAB");
        if (lab == nullptr || std::string(lab) != "1") {
            GTEST_SKIP() << "needs the namespace of tests/win/addresses_in_netns.sh";
        }
        WSADATA data{};
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        ASSERT_TRUE(DiscoverLocalAddresses(m_found));
    }
    void TearDown() override { WSACleanup(); }

    std::vector<InterfaceDescription> m_found;
};

TEST_F(LocalAddressesWinTest, DescribesEveryAdapterWithItsAddressesAndPrefixes) {
    // Every address in adapter order, then the adapters without one. The adapter that is
    // switched off reads as not operational, as Windows has no other word for it; Wine calls
    // a tun device neither a tunnel nor without carrier, but not Ethernet all the same.
    EXPECT_THAT(InterfaceSummaries(m_found),
                testing::ElementsAre(
                    "lo 127.0.0.1/8 loopback", "a0 10.1.0.1/24 ", "a0 10.1.0.2/24 ",
                    "a1 10.2.0.1/24 no carrier", "a2 10.3.0.1/24 ", "a2 10.3.0.2/24 ",
                    "a2 10.3.0.3/24 ", "a2 10.3.0.4/24 ", "t0 10.4.0.1/24 not Ethernet or Wi-Fi",
                    "b0 - no IPv4 address", "b1 - no carrier", "b2 - no IPv4 address"));
    EXPECT_EQ(LeftOutLine(m_found),
              "Adapters found: a1: no carrier; t0: not Ethernet or Wi-Fi; b0: no IPv4 address; "
              "b1: no carrier; b2: no IPv4 address");
}

TEST_F(LocalAddressesWinTest, TriesTheOperationalEthernetAdaptersInAdapterOrder) {
    // Secondary addresses are adapters' addresses too.
    EXPECT_THAT(Addresses(UsableAdapters(m_found)),
                testing::ElementsAre("10.1.0.1", "10.1.0.2", "10.3.0.1", "10.3.0.2", "10.3.0.3",
                                     "10.3.0.4"));
}

TEST_F(LocalAddressesWinTest, PutsTheAdapterOfTheWantedSubnetFirstAndKeepsFive) {
    EXPECT_THAT(
        Addresses(LikeliestFirst(UsableAdapters(m_found), ParseIpv4("10.3.0.50").value(), 5)),
        testing::ElementsAre("10.3.0.1", "10.3.0.2", "10.3.0.3", "10.3.0.4", "10.1.0.1"));
}

} // namespace
