// The Windows address list against a namespace of known interfaces: only tests/win/
// addresses_in_netns.sh runs this program, with a Wine prefix booted in that namespace.
#include "net/local_addresses.h"

#include <winsock2.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class LocalAddressesWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* lab = std::getenv("QUILLON_ADDRESS_LAB");
        if (lab == nullptr || std::string(lab) != "1") {
            GTEST_SKIP() << "needs the namespace of tests/win/addresses_in_netns.sh";
        }
        WSADATA data{};
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};

TEST_F(LocalAddressesWinTest, TakesEveryAddressOfTheAdaptersThatAreUpInAdapterOrder) {
    // Loopback and the adapter that is down are left out; secondary addresses are not.
    std::vector<std::string> all;
    for (const Ipv4Octets& octets : SystemLocalAddressSource().interfaceAddresses()) {
        all.push_back(FormatIpv4(octets));
    }
    EXPECT_THAT(all, testing::ElementsAre("10.1.0.1", "10.1.0.2", "10.3.0.1", "10.3.0.2",
                                          "10.3.0.3", "10.3.0.4"));
}

TEST_F(LocalAddressesWinTest, KeepsTheFirstFive) {
    std::vector<std::string> addresses;
    ASSERT_TRUE(DiscoverLocalAddresses(addresses));
    EXPECT_THAT(addresses,
                testing::ElementsAre("10.1.0.1", "10.1.0.2", "10.3.0.1", "10.3.0.2", "10.3.0.3"));
}

} // namespace
