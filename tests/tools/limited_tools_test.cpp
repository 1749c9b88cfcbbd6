// The arp and route programs as a user other than root: from a copy that carries
// CAP_NET_ADMIN for the members of its group, as the installation sets them up.
#include "support/run_as_user.h"
#include "support/temp_dir.h"
#include "tools/helpers/tool_scope.h"
#include "tools_netns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <tuple>
#include <vector>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Besides A and B of the base: routes through gateways of every kind, a host route, a static
// and a learnt ARP entry.
class LimitedToolsTest : public ArpRouteToolsTest {
protected:
    void SetUp() override {
        ArpRouteToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const std::string reason = RunAsUserUnavailableReason(m_copies.Path().string());
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        for (const std::string& tool : {kArp, kRoute}) {
            const std::filesystem::path copy =
                m_copies.Path() / std::filesystem::path(tool).filename();
            ASSERT_TRUE(std::filesystem::copy_file(tool, copy));
            ASSERT_TRUE(GrantNetAdmin(copy.string(), kTestToolsGroup)) << copy;
        }
        ASSERT_TRUE(MakeReachable(m_copies.Path().string()));
        m_arp = (m_copies.Path() / "arp").string();
        m_route = (m_copies.Path() / "route").string();

        ASSERT_TRUE(m_ns->Ip("route add default via 10.200.1.254"));
        ASSERT_TRUE(m_ns->Ip("route add 10.204.0.0/16 nexthop via 10.200.1.253 nexthop via "
                             "10.200.2.253"));
        ASSERT_TRUE(m_ns->Ip("nexthop add id 7 via 10.200.2.252 dev " + m_b));
        ASSERT_TRUE(m_ns->Ip("route add 10.205.0.0/16 nhid 7"));
        ASSERT_TRUE(m_ns->Ip("route add 10.200.9.9/32 dev " + m_a));
        ASSERT_TRUE(m_ns->Ip("neigh add 10.200.1.70 lladdr 02:00:00:00:00:01 dev " + m_a));
        ASSERT_TRUE(
            m_ns->Ip("neigh add 10.200.1.71 lladdr 02:00:00:00:00:02 nud reachable dev " + m_a));
    }

    // Runs one of the copies as the test user; `output` gets standard output and error.
    int AsUser(bool member, const std::string& tool, const std::string& args,
               std::string& output) const {
        output.clear();
        return m_ns->ExecCapture(AsTestUser(member) + " " + tool + " " + args + " 2>&1", output);
    }

    std::string AllTables() const { return Tables() + Show("nexthop show"); }

    // A command a member is refused, and the reason its one line ends with.
    struct Refused {
        bool arp;
        std::string args;
        std::string reason;
    };

    // Each command of `cases` is refused (exit status 2, one line) and nothing changes.
    void ExpectRefusedWithNothingChanged(std::span<const Refused> cases) const {
        const std::string before = AllTables();
        for (const Refused& c : cases) {
            const std::string command = (c.arp ? "arp " : "route ") + c.args;
            std::string output;
            EXPECT_EQ(AsUser(true, c.arp ? m_arp : m_route, c.args, output), 2) << command;
            EXPECT_THAT(output, MatchesRegex("[^\n]* was refused: [^\n]*\n")) << command;
            EXPECT_THAT(output, EndsWith(": " + c.reason + "\n")) << command;
        }
        EXPECT_EQ(AllTables(), before);
    }

    TempDir m_copies;
    std::string m_arp;
    std::string m_route;
};

TEST_F(LimitedToolsTest, AMemberRunsTheFourCommandsOfAnAssignment) {
    const std::string before = AllTables();
    std::string output;
    ASSERT_EQ(AsUser(true, m_arp, "-s 10.200.1.50 00-11-22-33-44-55 10.200.1.1", output), 0)
        << output;
    ASSERT_EQ(AsUser(true, m_route, "add 10.200.1.50 mask 255.255.255.255 10.200.1.1", output), 0)
        << output;
    EXPECT_EQ(Show("neigh show 10.200.1.50"),
              "10.200.1.50 dev " + m_a + " lladdr 00:11:22:33:44:55 PERMANENT proto 82\n");
    EXPECT_EQ(Show("route show 10.200.1.50"),
              "10.200.1.50 dev " + m_a + " proto 82 scope link src 10.200.1.1\n");

    ASSERT_EQ(AsUser(true, m_route, "delete 10.200.1.50", output), 0) << output;
    ASSERT_EQ(AsUser(true, m_arp, "-d 10.200.1.50", output), 0) << output;
    EXPECT_EQ(AllTables(), before);
}

// An administrator's static entry and host route, a learnt entry, a blackhole route and what the
// tools made for root are not a member's to delete; what they made for a member is.
TEST_F(LimitedToolsTest, AMemberDeletesOnlyWhatTheToolsMade) {
    ASSERT_TRUE(
        m_ns->Ip("neigh add 10.200.1.70 lladdr 02:00:00:00:00:03 nud reachable dev " + m_b));
    ASSERT_TRUE(m_ns->Ip("route add blackhole 10.200.1.70/32"));
    const std::string before = AllTables();
    std::string output;
    EXPECT_EQ(AsUser(true, m_arp, "-d 10.200.1.70", output), 4);
    EXPECT_EQ(output, "10.200.1.70 has a static entry on " + m_a +
                          " that Quillon did not make; it stays\n");
    EXPECT_EQ(AsUser(true, m_arp, "-d 10.200.1.71", output), 3);
    EXPECT_EQ(AsUser(true, m_route, "delete 10.200.9.9", output), 3);
    EXPECT_EQ(output, "The route deletion failed: no route of Quillon's to 10.200.9.9/32\n");
    EXPECT_EQ(AsUser(true, m_route, "delete 10.200.1.70", output), 3);
    EXPECT_EQ(AllTables(), before);

    ASSERT_TRUE(m_ns->Ip("route add 10.200.9.9/32 dev " + m_b + " metric 7 proto 82"));
    ASSERT_TRUE(m_ns->Ip("neigh add 10.200.1.75 lladdr 02:00:00:00:00:05 protocol 82 dev " + m_a));
    ASSERT_EQ(AsUser(true, m_route, "delete 10.200.9.9", output), 0) << output;
    ASSERT_EQ(AsUser(true, m_arp, "-d 10.200.1.75", output), 0) << output;
    EXPECT_EQ(AllTables(), before);

    // Root's, pinned by hand or left by a run of root's.
    ASSERT_TRUE(m_ns->Ip("route add 10.200.9.9/32 dev " + m_b + " metric 7 proto 81"));
    ASSERT_TRUE(m_ns->Ip("neigh add 10.200.1.75 lladdr 02:00:00:00:00:05 protocol 81 dev " + m_a));
    const std::string pinned = AllTables();
    EXPECT_EQ(AsUser(true, m_route, "delete 10.200.9.9", output), 3) << output;
    EXPECT_EQ(AsUser(true, m_arp, "-d 10.200.1.75", output), 4);
    EXPECT_EQ(output, "10.200.1.75 has a static entry on " + m_a +
                          " that root set with Quillon's tools; it stays\n");
    EXPECT_EQ(AllTables(), pinned);
}

TEST_F(LimitedToolsTest, AMemberIsRefusedEverythingElseAndNothingChanges) {
    const std::string onlyArp = "users other than root may only run arp -s <inet_addr> "
                                "<eth_addr> <if_addr> and arp -d <inet_addr>";
    const std::string onlyRoute = "users other than root may only run route add <destination> "
                                  "mask 255.255.255.255 <if_addr> and route delete <destination>";
    const std::string mac = " 00-11-22-33-44-55 10.200.1.1";
    const std::string host = " mask 255.255.255.255 10.200.1.1";
    const Refused cases[] = {
        {true, "-a", onlyArp},
        {true, "-s 10.200.1.50 00-11-22-33-44-55", onlyArp},
        {true, "-d 10.200.1.70 10.200.1.1", onlyArp},
        {false, "print", onlyRoute},
        {false, "add 0.0.0.0 mask 0.0.0.0 10.200.1.1", onlyRoute},
        {false, "add 10.201.0.0 mask 255.255.0.0 10.200.1.1", onlyRoute},
        {false, "add 10.200.9.8" + host + " metric 5", onlyRoute},
        {false, "delete 10.200.9.9 mask 255.255.255.255", onlyRoute},
        {false, "delete 10.200.1.0 mask 255.255.255.0", onlyRoute},
        {false, "add 10.200.9.8 mask 255.255.255.255 10.200.1.254",
         "10.200.1.254 is not an address of this computer"},
        {true, "-s 10.200.1.254" + mac, "10.200.1.254 is the gateway of a route"},
        {false, "delete 10.200.1.254", "10.200.1.254 is the gateway of a route"},
        {false, "add 10.200.2.253" + host, "10.200.2.253 is the gateway of a route"},
        {true, "-s 10.200.2.252" + mac, "10.200.2.252 is the gateway of a route"},
        {true, "-d 10.200.1.1", "10.200.1.1 is an address of this computer"},
        {true, "-s 10.200.2.1" + mac, "10.200.2.1 is an address of this computer"},
        {true, "-s 224.0.0.251" + mac, "224.0.0.251 is a multicast address"},
        {false, "add 239.1.2.3" + host, "239.1.2.3 is a multicast address"},
        {true, "-s 10.200.1.255" + mac, "10.200.1.255 is the broadcast address of 10.200.1.0/24"},
        {true, "-s 255.255.255.255" + mac, "255.255.255.255 is the broadcast address"},
        {false, "add 10.200.2.0" + host, "10.200.2.0 is the network address of 10.200.2.0/24"},
        {true, "-s 127.0.0.5" + mac, "127.0.0.5 is a loopback address"},
        {false, "add 0.0.0.0" + host,
         "0.0.0.0 is in 0.0.0.0/8, which names this network, not a host"},
        {true, "-s 240.0.0.1" + mac, "240.0.0.1 is in the reserved block 240.0.0.0/4"},
        {true, "-s 10.200.1.70" + mac,
         "10.200.1.70 has a static entry on " + m_a + " that Quillon did not make"},
        {true, "-s 10.200.1.71" + mac, "10.200.1.71 is held by 02-00-00-00-00-02 on " + m_a},
        {true, "-s 10.200.1.50 00-11-22-33-44-55 127.0.0.1", "lo is the loopback interface"},
        {false, "add 10.200.9.8 mask 255.255.255.255 127.0.0.1", "lo is the loopback interface"},
        {true, "-s 10.200.1.50 01-00-5e-7f-ff-fa 10.200.1.1",
         "01-00-5e-7f-ff-fa is a group (broadcast or multicast) address, no device's"},
        {true, "-s 10.200.1.50 00-00-00-00-00-00 10.200.1.1",
         "00-00-00-00-00-00 is the all-zero address, no device's"},
        {true, "-s 10.200.2.251" + mac, "10.200.2.251 is the gateway of a route"},
    };
    // A route through a group of nexthop objects: the gateway of a member of the group, which
    // the kernel names only by the objects' ids once it no longer repeats their paths in the
    // route.
    std::string ignored;
    ASSERT_EQ(m_ns->ExecCapture("sysctl -q -w net.ipv4.nexthop_compat_mode=0", ignored), 0);
    ASSERT_TRUE(m_ns->Ip("nexthop add id 9 via 10.200.2.251 dev " + m_b));
    ASSERT_TRUE(m_ns->Ip("nexthop add id 8 group 9"));
    ASSERT_TRUE(m_ns->Ip("route add 10.206.0.0/16 nhid 8"));
    ExpectRefusedWithNothingChanged(cases);
}

// A member's entry or host route may not take traffic that goes elsewhere now: to an address
// off the interface's subnet that is public or routed (in any table a policy rule looks up), to
// an address another interface's entry resolves (learnt, or an administrator's permanent one,
// which a route would bypass as well as an entry), or over a host route of any type, metric,
// maker or table. Each refusal says why and that root may; nothing changes.
TEST_F(LimitedToolsTest, AMemberCannotPointTrafficElsewhere) {
    ASSERT_TRUE(m_ns->Ip("route add 172.20.0.0/16 via 10.200.2.254"));
    ASSERT_TRUE(m_ns->Ip("route add 192.168.40.0/24 via 10.200.2.254 table 100"));
    ASSERT_TRUE(m_ns->Ip("rule add to 192.168.40.0/22 lookup 100"));
    ASSERT_TRUE(
        m_ns->Ip("neigh add 192.168.77.7 lladdr 02:00:00:00:00:07 nud reachable dev " + m_b));
    ASSERT_TRUE(m_ns->Ip("neigh add 192.168.77.8 lladdr 02:00:00:00:00:08 dev " + m_b));
    ASSERT_TRUE(m_ns->Ip("route add blackhole 10.200.1.66/32 metric 10"));
    ASSERT_TRUE(m_ns->Ip("route add 10.200.1.67/32 via 10.200.1.253 proto static metric 50"));
    ASSERT_TRUE(m_ns->Ip("route add unreachable 192.168.77.9/32 table 101"));
    const std::string mac = " 02-66-66-66-66-66 10.200.1.1";
    const std::string host = " mask 255.255.255.255 10.200.1.1";
    const std::string publicAddress =
        " is neither on the subnet of " + m_a + " nor a private, link-local or shared address";
    const std::string rootMay = "; only root may do that";
    const Refused cases[] = {
        {true, "-s 198.51.100.7" + mac, "198.51.100.7" + publicAddress},
        {false, "add 198.51.100.7" + host, "198.51.100.7" + publicAddress},
        {true, "-s 10.204.3.4" + mac,
         "10.204.3.4 is reached through the route to 10.204.0.0/16, "
         "a unicast route of table 254"},
        {false, "add 172.20.0.7" + host,
         "172.20.0.7 is reached through the route to "
         "172.20.0.0/16, a unicast route of table 254"},
        {true, "-s 192.168.40.7" + mac,
         "192.168.40.7 is reached through the route to "
         "192.168.40.0/24, a unicast route of table 100"},
        {true, "-s 10.200.2.7 02-66-66-66-66-66 10.200.1.1",
         "10.200.2.7 is reached through the route to 10.200.2.0/24, a unicast route of table 254"},
        {true, "-s 10.200.1.50 00-11-22-33-44-55 10.200.2.1",
         "10.200.1.50 is reached through the route to 10.200.1.0/24, a unicast route of table 254"},
        {false, "add 192.168.77.7" + host, "192.168.77.7 is held by 02-00-00-00-00-07 on " + m_b},
        {true, "-s 192.168.77.8" + mac,
         "192.168.77.8 has a static entry for 02-00-00-00-00-08 on " + m_b},
        {false, "add 192.168.77.8" + host,
         "192.168.77.8 has a static entry for 02-00-00-00-00-08 on " + m_b},
        {false, "add 10.200.1.70" + host,
         "10.200.1.70 has a static entry on " + m_a + " that Quillon did not make"},
        {true, "-s 10.200.1.66" + mac,
         "10.200.1.66 has a route of its own, a blackhole route of table 254"},
        {false, "add 10.200.1.66" + host,
         "10.200.1.66 has a route of its own, a blackhole route of table 254"},
        {false, "add 10.200.1.67" + host,
         "10.200.1.67 has a route of its own, a unicast route of table 254"},
        {true, "-s 192.168.77.9" + mac,
         "192.168.77.9 has a route of its own, an unreachable route of table 101"},
    };
    std::vector<Refused> sayingRootMay(std::begin(cases), std::end(cases));
    for (Refused& c : sayingRootMay) {
        c.reason += rootMay;
    }
    ExpectRefusedWithNothingChanged(sayingRootMay);

    // Root may: the rule is a member's.
    std::string output;
    EXPECT_EQ(Tool(kArp, "-s 198.51.100.7" + mac, output), 0) << output;
    EXPECT_EQ(Tool(kRoute, "add 198.51.100.7" + host, output), 0) << output;
}

// A device's factory address on a private subnet that nothing routes stays a member's to set:
// the default route and the routes of a table no rule looks up do not count.
TEST_F(LimitedToolsTest, AMemberSetsAFactoryAddressOnAnotherPrivateSubnet) {
    ASSERT_TRUE(m_ns->Ip("route add 192.168.1.0/24 via 10.200.2.254 table 101"));
    const std::string before = AllTables();
    for (const std::string address : {"192.168.1.100", "169.254.1.1", "100.64.0.9", "172.31.0.5"}) {
        std::string output;
        ASSERT_EQ(AsUser(true, m_arp, "-s " + address + " 00-11-22-33-44-55 10.200.1.1", output), 0)
            << address << ": " << output;
        ASSERT_EQ(
            AsUser(true, m_route, "add " + address + " mask 255.255.255.255 10.200.1.1", output), 0)
            << address << ": " << output;
        EXPECT_EQ(Show("neigh show " + address),
                  address + " dev " + m_a + " lladdr 00:11:22:33:44:55 PERMANENT proto 82\n");
        EXPECT_EQ(Show("route show " + address),
                  address + " dev " + m_a + " proto 82 scope link src 10.200.1.1\n");
        ASSERT_EQ(AsUser(true, m_route, "delete " + address, output), 0) << output;
        ASSERT_EQ(AsUser(true, m_arp, "-d " + address, output), 0) << output;
        EXPECT_EQ(AllTables(), before) << address;
    }
}

TEST_F(LimitedToolsTest, SomeoneOutsideTheGroupCannotRunThem) {
    const std::string before = AllTables();
    const std::pair<const std::string*, const char*> cases[] = {
        {&m_arp, "-s 10.200.1.50 00-11-22-33-44-55 10.200.1.1"},
        {&m_arp, "-d 10.200.1.70"},
        {&m_route, "add 10.200.1.50 mask 255.255.255.255 10.200.1.1"},
        {&m_route, "delete 10.200.9.9"},
    };
    for (const auto& [tool, args] : cases) {
        std::string output;
        EXPECT_NE(AsUser(false, *tool, args, output), 0) << *tool << " " << args;
        EXPECT_THAT(output, HasSubstr("Permission denied")) << *tool << " " << args;
    }
    EXPECT_EQ(AllTables(), before);
}

// Which addresses have no network or broadcast address to refuse, and which are fine.
TEST(TargetRefusalTest, SubnetsWithoutBroadcastAndOrdinaryHosts) {
    ScopeFacts facts;
    for (const auto& [index, address, prefixLength] :
         {std::tuple{1U, 0xC0A80001U, 24}, {2U, 0x0A000000U, 31}, {3U, 0x0A000102U, 32}}) {
        InterfaceDescription own;
        own.index = index;
        own.hasAddress = true;
        own.address = address;
        own.prefixLength = prefixLength;
        facts.interfaces.push_back(own);
    }
    RouteEntry viaGateway;
    viaGateway.gateways = {0xC0A800FE};
    facts.routes = {viaGateway};
    const std::pair<const char*, std::string> cases[] = {
        {"192.168.0.50", ""},
        {"169.254.10.20", ""},
        {"10.0.0.1", ""},
        {"10.0.1.3", ""},
        {"10.0.0.0", "10.0.0.0 is an address of this computer"},
        {"192.168.0.0", "192.168.0.0 is the network address of 192.168.0.0/24"},
        {"192.168.0.254", "192.168.0.254 is the gateway of a route"},
    };
    for (const auto& [target, refusal] : cases) {
        EXPECT_EQ(ScopeRefusal(*ParseIpv4(target), facts), refusal) << target;
    }
}

} // namespace
