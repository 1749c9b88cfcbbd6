// What the IP helper's tables show of the lab that tests/win/icmp_in_netns.sh makes: the
// neighbour table (GetIpNetTable2), read by the existence check and the confirmation, and the
// route table (GetIpForwardTable2), read by the deletions. Under Wine these are the Linux
// tables as Wine sees them; anywhere but in that lab the tests skip.
#include "net/adapter_choice.h"
#include "net/echo_probe.h"
#include "net/host_routes.h"
#include "net/interface_descriptions.h"
#include "net/neighbour_table.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr Ipv4 kComputer = 0xC6336401;  // 198.51.100.1, the computer's end of the wire
constexpr Ipv4 kPeer = 0xC6336402;      // 198.51.100.2, answers echoes and ARP
constexpr Ipv4 kStatic = 0xC6336409;    // 198.51.100.9, a static entry nobody answers for
constexpr Ipv4 kStale = 0xC6336408;     // 198.51.100.8, learnt once, not confirmed lately
constexpr Ipv4 kHostRoute = 0xC6336432; // 198.51.100.50, a host route onto the wire
constexpr Ipv4 kNobody = 0xC633644E;    // 198.51.100.78, on the wire, nobody there
constexpr MacAddress kPeerMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
constexpr MacAddress kStaticMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x99};

class TablesWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* lab = std::getenv("QUILLON_ECHO_LAB");
        if (lab == nullptr || std::string(lab) != "1") {
            GTEST_SKIP() << "reads the lab's tables: run through tests/win/icmp_in_netns.sh only";
        }
        WSADATA data{};
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        std::vector<InterfaceDescription> found;
        ASSERT_TRUE(ReadInterfaceDescriptions(found));
        const InterfaceDescription* wire = Holding(found, kComputer);
        ASSERT_NE(wire, nullptr);
        m_wire = wire->index;
        ASSERT_NE(m_wire, 0u);
    }
    void TearDown() override { WSACleanup(); }

    unsigned m_wire = 0; // the interface of the wire, as the adapter list numbers it
};

TEST_F(TablesWinTest, AStaticEntryIsPermanentWithItsMacOnItsInterface) {
    std::vector<NeighbourEntry> entries;
    ASSERT_TRUE(ReadNeighbourEntries(kStatic, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, NeighbourState::Permanent);
    EXPECT_EQ(entries[0].linkAddress, kStaticMac);
    EXPECT_EQ(entries[0].interfaceIndex, m_wire);
}

TEST_F(TablesWinTest, AHostThatAnsweredIsAResolvedEntryWithItsMac) {
    ASSERT_EQ(PingHost("198.51.100.2", 1), ProbeResult::Answered);
    std::vector<NeighbourEntry> entries;
    ASSERT_TRUE(ReadNeighbourEntries(kPeer, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, NeighbourState::Reachable);
    EXPECT_EQ(entries[0].linkAddress, kPeerMac);
    EXPECT_EQ(entries[0].interfaceIndex, m_wire);
    const unsigned interfaces[] = {m_wire};
    EXPECT_EQ(HolderSeenDuringCheck(entries, kPeer, interfaces, std::chrono::seconds(10), true),
              kPeerMac);
}

// Wine reads the Linux table through /proc/net/arp, which tells only "complete" and
// "permanent": a stale entry shows as reachable.
TEST_F(TablesWinTest, AStaleEntryShowsAsReachable) {
    std::vector<NeighbourEntry> entries;
    ASSERT_TRUE(ReadNeighbourEntries(kStale, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, NeighbourState::Reachable);
    EXPECT_EQ(entries[0].linkAddress, (MacAddress{0x02, 0x00, 0x00, 0x00, 0x00, 0x08}));
}

TEST_F(TablesWinTest, AnAddressNobodyAnsweredForHasNoHolder) {
    EXPECT_EQ(PingHost("198.51.100.78", 1), ProbeResult::NoAnswer);
    std::vector<NeighbourEntry> entries;
    ASSERT_TRUE(ReadNeighbourEntries(kNobody, entries));
    const unsigned interfaces[] = {m_wire};
    EXPECT_EQ(
        HolderSeenDuringCheck(entries, kNobody, interfaces, std::chrono::seconds(10), false),
        std::nullopt);
}

TEST_F(TablesWinTest, AHostRouteIsFoundOnItsInterface) {
    std::vector<HostRoute> routes;
    ASSERT_TRUE(ReadHostRoutes(kHostRoute, routes));
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].interfaceIndex, m_wire);
    EXPECT_EQ(routes[0].destination, kHostRoute);
    ASSERT_TRUE(ReadHostRoutes(kHostRoute + 1, routes));
    EXPECT_TRUE(routes.empty());
}

} // namespace
