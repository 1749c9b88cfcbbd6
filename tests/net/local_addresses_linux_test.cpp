#include "net/local_addresses.h"
#include "support/netns.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A namespace holds only its loopback: discovery succeeds, and nothing found can carry the
// method, which start-up reports as "Adapters found: none".
TEST(RealDiscovery, OnlyLoopbackGivesNoAdapter) {
    QUILLON_REQUIRE_NETNS();
    TestNetns netns("net-noaddr");
    ASSERT_TRUE(netns.Ok());
    std::vector<InterfaceDescription> found;
    bool discovered = false;
    ASSERT_TRUE(netns.RunInside([&] { discovered = DiscoverLocalAddresses(found); }));
    ASSERT_TRUE(discovered);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "lo");
    EXPECT_TRUE(UsableAdapters(found).empty());
    EXPECT_EQ(LeftOutLine(found), "Adapters found: none");
}

} // namespace
