/*
 * Builds a veth pair inside a network namespace, gives its ends known addresses and compares what
 * DiscoverLocalSubnets returns with them, loopback included. The call goes through RunInside so
 * that it sees the namespace's interfaces and not the machine's.
 */
#include "net/local_subnets.h"
#include "support/netns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::UnorderedElementsAre;

// Both fields must match; value() throws if the expected text is not an IPv4 address.
MATCHER_P2(IsSubnet, address, prefixLength, "") {
    return arg.address == ParseIpv4(address).value() && arg.prefixLength == prefixLength;
}

// The loopback's address and those of an interface that is down count as this computer's too.
TEST(RealLocalSubnets, EveryAddressWithItsPrefixLength) {
    QUILLON_REQUIRE_NETNS();
    TestNetns netns("net-subnets");
    ASSERT_TRUE(netns.Ok());
    const std::string up = netns.IfName("qa");
    const std::string down = netns.IfName("qb");
    ASSERT_TRUE(netns.Ip("link add " + up + " type veth peer name " + down));
    ASSERT_TRUE(netns.Ip("addr add 10.202.0.1/24 dev " + up));
    ASSERT_TRUE(netns.Ip("addr add 192.0.2.9/30 dev " + up));
    ASSERT_TRUE(netns.Ip("addr add 198.51.100.7/32 dev " + down));
    ASSERT_TRUE(netns.Ip("link set " + up + " up"));

    std::vector<LocalSubnet> found;
    ASSERT_TRUE(netns.RunInside([&] { found = DiscoverLocalSubnets(); }));
    // The order of the results is left open, but an extra or missing subnet fails.
    EXPECT_THAT(found,
                UnorderedElementsAre(IsSubnet("127.0.0.1", 8), IsSubnet("10.202.0.1", 24),
                                     IsSubnet("192.0.2.9", 30), IsSubnet("198.51.100.7", 32)));
}

} // namespace
