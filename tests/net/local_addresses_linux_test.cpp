#include "net/local_addresses.h"
#include "support/netns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::ElementsAreArray;

// Adds each address of `addresses` to `device` in `netns`, in order.
bool AddAddresses(const TestNetns& netns, const std::string& device,
                  const std::vector<std::string>& addresses) {
    for (const std::string& address : addresses) {
        if (!netns.Ip("addr add " + address + "/24 dev " + device)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> DiscoverInside(const TestNetns& netns) {
    std::vector<std::string> found;
    bool discovered = false;
    EXPECT_TRUE(netns.RunInside([&] { discovered = DiscoverLocalAddresses(found); }));
    EXPECT_TRUE(discovered);
    return found;
}

// Two interfaces that are up (each one end of a veth pair) and one that is down: the loopback
// and the down interface are left out, the rest kept in the kernel's order, the first five.
TEST(RealDiscovery, UpInterfacesInKernelOrderFirstFive) {
    QUILLON_REQUIRE_NETNS();
    TestNetns netns("net-addr");
    ASSERT_TRUE(netns.Ok());
    const std::string first = netns.IfName("qa");
    const std::string down = netns.IfName("qd");
    const std::string second = netns.IfName("qb");
    const std::string secondPeer = netns.IfName("qc");
    ASSERT_TRUE(netns.Ip("link add " + first + " type veth peer name " + down));
    ASSERT_TRUE(netns.Ip("link add " + second + " type veth peer name " + secondPeer));
    ASSERT_TRUE(AddAddresses(netns, first, {"198.51.100.1", "198.51.101.200"}));
    ASSERT_TRUE(AddAddresses(netns, down, {"203.0.113.9"}));
    ASSERT_TRUE(
        AddAddresses(netns, second, {"192.0.2.7", "192.0.3.255", "192.0.4.128", "192.0.5.1"}));
    ASSERT_TRUE(netns.Ip("link set " + first + " up"));
    ASSERT_TRUE(netns.Ip("link set " + second + " up"));

    EXPECT_THAT(DiscoverInside(netns),
                ElementsAreArray(
                    {"198.51.100.1", "198.51.101.200", "192.0.2.7", "192.0.3.255", "192.0.4.128"}));
}

TEST(RealDiscovery, OnlyLoopbackGivesNoAddress) {
    QUILLON_REQUIRE_NETNS();
    TestNetns netns("net-noaddr");
    ASSERT_TRUE(netns.Ok());
    EXPECT_TRUE(DiscoverInside(netns).empty());
}

} // namespace
