// The arp and route programs against the kernel's own tables, inside a namespace per test.
#include "tools_netns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST_F(ArpRouteToolsTest, SetAddsAPermanentEntryOnTheInterfaceHoldingTheAddress) {
    // The interface address picks B although the entry's address lies in A's subnet.
    ASSERT_EQ(Tool(kArp, "-s 10.200.1.50 00-11-22-33-44-55 10.200.2.1"), 0);
    // PERMANENT keeps the kernel from ageing the entry out, and proto 81 is the mark by which a
    // later bare deletion knows the entry as the tool's own.
    EXPECT_EQ(Show("neigh show 10.200.1.50"),
              "10.200.1.50 dev " + m_b + " lladdr 00:11:22:33:44:55 PERMANENT proto 81\n");
}

TEST_F(ArpRouteToolsTest, SetWithoutInterfaceUsesTheInterfaceOnTheSubnet) {
    ASSERT_EQ(Tool(kArp, "-s 10.200.2.60 AA:bb:CC:dd:EE:ff"), 0);
    EXPECT_EQ(Show("neigh show 10.200.2.60"),
              "10.200.2.60 dev " + m_b + " lladdr aa:bb:cc:dd:ee:ff PERMANENT proto 81\n");
}

// What the network taught about the device's own hardware address, and the tool's own entry,
// give way to the new entry.
TEST_F(ArpRouteToolsTest, SetReplacesALearntEntryOfTheSameDeviceAndItsOwn) {
    // The learnt entry already has the MAC that is about to be set, so it counts as the same
    // device and not as another holder of the address.
    ASSERT_TRUE(
        m_ns->Ip("neigh add 10.200.1.50 lladdr 00:11:22:33:44:55 nud reachable dev " + m_a));
    // Here the MAC differs from the new one and only protocol 81 allows the replacement:
    // 02:00:00:00:00:09 gives way to 00:11:22:33:44:66.
    ASSERT_TRUE(m_ns->Ip("neigh add 10.200.1.51 lladdr 02:00:00:00:00:09 protocol 81 dev " + m_a));
    ASSERT_EQ(Tool(kArp, "-s 10.200.1.50 00-11-22-33-44-55 10.200.1.1"), 0);
    ASSERT_EQ(Tool(kArp, "-s 10.200.1.51 00-11-22-33-44-66 10.200.1.1"), 0);
    EXPECT_EQ(Show("neigh show 10.200.1.50"),
              "10.200.1.50 dev " + m_a + " lladdr 00:11:22:33:44:55 PERMANENT proto 81\n");
    EXPECT_EQ(Show("neigh show 10.200.1.51"),
              "10.200.1.51 dev " + m_a + " lladdr 00:11:22:33:44:66 PERMANENT proto 81\n");
}

// Root included: an administrator's static entry, a host that holds the address, a MAC that no
// device has, and an interface without ARP are all refused, and nothing changes.
TEST_F(ArpRouteToolsTest, SetLeavesWhatOthersMadeAndRefusesWhatNoDeviceCanUse) {
    const std::string n = m_ns->IfName("qn");
    ASSERT_TRUE(m_ns->Ip("link add " + n + " type veth peer name " + m_ns->IfName("qm")));
    // The interface is up and has an address, so that arp off is the one thing left to refuse it
    // for.
    ASSERT_TRUE(m_ns->Ip("link set " + n + " arp off up"));
    ASSERT_TRUE(m_ns->Ip("addr add 10.200.3.1/24 dev " + n));
    // Added without a protocol, the entry is permanent but lacks the tool's mark, which makes it
    // someone else's static entry.
    ASSERT_TRUE(m_ns->Ip("neigh add 10.200.1.70 lladdr 02:00:00:00:00:01 dev " + m_a));
    // The entry sits on B while the request below names A's address, so the search for a holder
    // has to go beyond the chosen interface.
    ASSERT_TRUE(
        m_ns->Ip("neigh add 10.200.1.71 lladdr 02:00:00:00:00:02 nud reachable dev " + m_b));
    // A stale entry still counts as a holder. Its request names no interface, so this case also
    // covers the path where the subnet picks A.
    ASSERT_TRUE(m_ns->Ip("neigh add 10.200.1.72 lladdr 02:00:00:00:00:03 nud stale dev " + m_a));
    const std::string before = Tables();
    // The lowest bit of the first octet marks a group address: ff and 01 have it set. The all-zero
    // address has it clear and therefore needs a check and a message of its own.
    const std::pair<std::string, std::string> cases[] = {
        {"-s 10.200.1.70 00-11-22-33-44-55 10.200.1.1",
         "10.200.1.70 has a static entry on " + m_a + " that Quillon did not make"},
        {"-s 10.200.1.71 00-11-22-33-44-55 10.200.1.1",
         "10.200.1.71 is held by 02-00-00-00-00-02 on " + m_b},
        {"-s 10.200.1.72 00-11-22-33-44-55", "10.200.1.72 is held by 02-00-00-00-00-03 on " + m_a},
        {"-s 10.200.1.50 00-11-22-33-44-55 127.0.0.1", "lo is the loopback interface"},
        {"-s 10.200.3.50 00-11-22-33-44-55 10.200.3.1", n + " does not use ARP"},
        {"-s 10.200.1.50 ff-ff-ff-ff-ff-ff 10.200.1.1",
         "ff-ff-ff-ff-ff-ff is a group (broadcast or multicast) address, no device's"},
        {"-s 10.200.1.50 01-00-5e-00-00-fb 10.200.1.1",
         "01-00-5e-00-00-fb is a group (broadcast or multicast) address, no device's"},
        {"-s 10.200.1.50 00-00-00-00-00-00 10.200.1.1",
         "00-00-00-00-00-00 is the all-zero address, no device's"},
    };
    for (const auto& [args, reason] : cases) {
        std::string output;
        // Bad arguments end with status 2 as well, so the exact text is what shows that the
        // request was understood and then refused.
        EXPECT_EQ(Tool(kArp, args, output), 2) << args;
        EXPECT_EQ(output, "The ARP entry addition was refused: " + reason + "\n") << args;
    }
    EXPECT_EQ(Tables(), before);
}

// The deletion Quillon runs removes the tool's entries on every interface and nothing else:
// not an administrator's static entry, not a learnt one.
TEST_F(ArpRouteToolsTest, DeleteRemovesOnlyTheToolsEntriesOnEveryInterface) {
    // The same address is entered on A and on B, so the single bare deletion below has to clear
    // two entries.
    ASSERT_EQ(Tool(kArp, "-s 10.200.1.70 02-00-00-00-00-01 10.200.1.1"), 0);
    ASSERT_EQ(Tool(kArp, "-s 10.200.1.70 02-00-00-00-00-01 10.200.2.1"), 0);
    ASSERT_EQ(Tool(kArp, "-s 10.200.1.71 02-00-00-00-00-03 10.200.1.1"), 0);
    ASSERT_EQ(Tool(kArp, "-s 10.200.1.72 02-00-00-00-00-04 10.200.1.1"), 0);
    // Address, MAC and interface stay the same and only the protocol changes from 81 to static,
    // which shows that ownership hangs on the protocol and not on a matching MAC.
    ASSERT_TRUE(
        m_ns->Ip("neigh replace 10.200.1.72 lladdr 02:00:00:00:00:04 protocol static dev " + m_a));
    // The mark alone is not enough either: this entry carries protocol 81 but is stale instead of
    // permanent, so the deletion passes over it and reports that nothing was found.
    ASSERT_TRUE(m_ns->Ip(
        "neigh add 10.200.1.73 lladdr 02:00:00:00:00:05 protocol 81 nud stale dev " + m_a));
    ASSERT_EQ(Tool(kArp, "-d 10.200.1.70"), 0);
    EXPECT_EQ(Show("neigh show 10.200.1.70"), "");
    EXPECT_NE(Show("neigh show 10.200.1.71"), ""); // other addresses stay

    // Replaced by an administrator's own entry that says who made it, it is no longer the tool's.
    const std::string before = Tables();
    std::string output;
    // Status 4 means that a static entry is there but belongs to someone else; status 3, just
    // below, means that there was nothing of the tool's to delete.
    EXPECT_EQ(Tool(kArp, "-d 10.200.1.72", output), 4);
    EXPECT_EQ(output, "10.200.1.72 has a static entry on " + m_a +
                          " that Quillon did not make; it stays\n");
    EXPECT_EQ(Tool(kArp, "-d 10.200.1.73", output), 3);
    EXPECT_EQ(output, "The ARP entry deletion failed: no entry of Quillon's for 10.200.1.73\n");
    EXPECT_EQ(Tables(), before);
}

TEST_F(ArpRouteToolsTest, DeleteWithInterfaceRemovesOnlyThatEntry) {
    // ip makes both entries permanent by default and gives them no protocol 81, so a bare deletion
    // would leave them alone. Naming an interface address lifts that limit and confines the
    // deletion to that one interface.
    ASSERT_TRUE(m_ns->Ip("neigh add 10.200.1.70 lladdr 02:00:00:00:00:01 dev " + m_a));
    ASSERT_TRUE(m_ns->Ip("neigh add 10.200.1.70 lladdr 02:00:00:00:00:02 dev " + m_b));
    ASSERT_EQ(Tool(kArp, "-d 10.200.1.70 10.200.1.1"), 0);
    EXPECT_EQ(Show("neigh show 10.200.1.70"),
              "10.200.1.70 dev " + m_b + " lladdr 02:00:00:00:00:02 PERMANENT\n");
    // With an interface named, root deletes whatever entry is there.
    ASSERT_EQ(Tool(kArp, "-d 10.200.1.70 10.200.2.1"), 0);
    EXPECT_EQ(Show("neigh show 10.200.1.70"), "");
}

// The runs of a batch change the tables at the same time, each for its own address: eight runs
// add and remove their entries and routes side by side, over and over. Each step must succeed
// (a deletion that found its entry already gone would fail), and nothing may be left.
TEST_F(ArpRouteToolsTest, ConcurrentRunsForDifferentAddressesLeaveEachOtherAlone) {
    // $ip and $n are left for the shell to fill in. The steps are joined with &&, so the first one
    // that fails ends the round and leads to the echo.
    const std::string round = kArp + " -s $ip 02-51-00-00-01-0$n 10.200.1.1 && " + kRoute +
                              " add $ip mask 255.255.255.255 10.200.1.1 && " + kRoute +
                              " delete $ip && " + kArp + " -d $ip";
    std::string output;
    const int status = m_ns->ExecCapture(
        "for n in 1 2 3 4 5 6 7 8; do (ip=10.200.1.10$n; for r in $(seq 20); do " + round +
            " >/dev/null 2>&1 || echo \"$ip round $r failed\"; done) & done; wait",
        output);
    EXPECT_EQ(status, 0);
    // A bare wait returns zero whatever the background loops returned, so a failed round shows up
    // here, as an echoed line, and not in the status.
    EXPECT_EQ(output, "");
    EXPECT_EQ(Show("-4 neigh show nud permanent"), "");
    EXPECT_THAT(Show("-4 route show"), Not(HasSubstr("10.200.1.10")));
}

TEST_F(ArpRouteToolsTest, DeleteOfAMissingEntrySaysSoWithItsOwnStatus) {
    std::string output;
    // Status 3 lets a caller tell "nothing to delete" from a refusal by the kernel (1) and from
    // bad arguments (2).
    EXPECT_EQ(Tool(kArp, "-d 10.200.1.99", output), 3);
    EXPECT_EQ(output, "The ARP entry deletion failed: no entry of Quillon's for 10.200.1.99\n");
}

TEST_F(ArpRouteToolsTest, ShowListsEntriesUnderTheirInterfaceAddress) {
    ASSERT_EQ(Tool(kArp, "-s 10.200.1.50 00-11-22-33-44-55 10.200.1.1"), 0);
    std::string output;
    ASSERT_EQ(Tool(kArp, "-a", output), 0);
    // The text stops at 0x because the number after it is not fixed by the test.
    EXPECT_THAT(Tidy(output), HasSubstr("Interface: 10.200.1.1 --- 0x"));
    EXPECT_THAT(Tidy(output), HasSubstr("Internet Address Physical Address Type\n"
                                        "10.200.1.50 00-11-22-33-44-55 static\n"));
}

TEST_F(ArpRouteToolsTest, ShowNamesAnInterfaceWithoutAnAddress) {
    const std::string c = m_ns->IfName("qc");
    const std::string d = m_ns->IfName("qd");
    ASSERT_TRUE(m_ns->Ip("link add " + c + " type veth peer name " + d));
    ASSERT_TRUE(m_ns->Ip("link set " + c + " up"));
    // The kernel accepts a neighbour entry on an interface that has no IPv4 address, so the
    // listing cannot rely on an address for its heading.
    ASSERT_TRUE(m_ns->Ip("neigh add 10.200.3.5 lladdr 02:00:00:00:00:05 dev " + c));
    std::string output;
    ASSERT_EQ(Tool(kArp, "-a", output), 0);
    EXPECT_THAT(Tidy(output), HasSubstr("Interface: " + c + " (no IPv4 address) --- 0x"));
    // A missing address must not be printed as zeros, which would read like a real interface
    // address.
    EXPECT_THAT(output, Not(HasSubstr("0.0.0.0")));
}

TEST_F(ArpRouteToolsTest, RouteToOwnAddressIsOnLinkWithThatSource) {
    ASSERT_EQ(Tool(kRoute, "add 10.200.9.9 mask 255.255.255.255 10.200.1.1"), 0);
    EXPECT_EQ(Show("route show 10.200.9.9"),
              "10.200.9.9 dev " + m_a + " proto 81 scope link src 10.200.1.1\n");
    std::string output;
    ASSERT_EQ(Tool(kRoute, "print", output), 0);
    // The columns are destination, mask, gateway, interface address and metric; a route added
    // without a metric shows 0.
    EXPECT_THAT(Tidy(output), HasSubstr("10.200.9.9 255.255.255.255 On-link 10.200.1.1 0\n"));

    ASSERT_EQ(Tool(kRoute, "delete 10.200.9.9"), 0);
    EXPECT_EQ(Show("route show 10.200.9.9"), "");
}

TEST_F(ArpRouteToolsTest, RouteThroughAGatewayWithMetric) {
    ASSERT_EQ(Tool(kRoute, "ADD 10.201.0.0 MASK 255.255.0.0 10.200.1.254 METRIC 5"), 0);
    EXPECT_EQ(Show("route show 10.201.0.0/16"),
              "10.201.0.0/16 via 10.200.1.254 dev " + m_a + " proto 81 metric 5\n");
    // Neither gateway nor metric is given, yet the route with metric 5 must be found by
    // destination and mask alone.
    ASSERT_EQ(Tool(kRoute, "delete 10.201.0.0 mask 255.255.0.0"), 0);
    EXPECT_EQ(Show("route show 10.201.0.0/16"), "");
}

// The bare deletion Quillon runs removes every host route the tool added to the address and
// none of anyone else's: no blackhole or prohibit route, no route of a routing daemon.
TEST_F(ArpRouteToolsTest, RouteDeleteRemovesEveryHostRouteOfTheToolAndNoOther) {
    ASSERT_EQ(Tool(kRoute, "add 10.200.9.9 mask 255.255.255.255 10.200.1.1"), 0);
    // The metric has to differ, since the kernel refuses a second route with the same destination
    // and metric. The bare deletion must then remove both, metric 0 and metric 20.
    ASSERT_EQ(Tool(kRoute, "add 10.200.9.9 mask 255.255.255.255 10.200.2.1 metric 20"), 0);
    ASSERT_TRUE(m_ns->Ip("route add 10.200.9.9/32 dev " + m_a + " metric 30"));
    ASSERT_TRUE(m_ns->Ip("route add 10.200.9.9/32 dev " + m_b + " metric 31 proto bird"));
    // This one carries the tool's protocol but is no unicast route, so the type has to be checked
    // along with the mark.
    ASSERT_TRUE(m_ns->Ip("route add blackhole 10.200.9.9/32 metric 40 proto 81"));
    ASSERT_TRUE(m_ns->Ip("route add prohibit 10.200.9.9/32 metric 41"));
    // The next two also carry protocol 81 and still must stay: one is outside the main table, the
    // other is a /24 that merely covers the address.
    ASSERT_TRUE(m_ns->Ip("route add 10.200.9.9/32 dev " + m_a + " table 7 proto 81"));
    ASSERT_TRUE(m_ns->Ip("route add 10.200.9.0/24 dev " + m_b + " proto 81"));
    ASSERT_EQ(Tool(kRoute, "delete 10.200.9.9"), 0);
    // Five host routes survive: the one in table 7 and those with metrics 30, 31, 40 and 41. Gone
    // are the two that the tool added, with metrics 0 and 20.
    EXPECT_EQ(Show("route show 10.200.9.9/32 table all"),
              "10.200.9.9 dev " + m_a +
                  " table 7 proto 81 scope link\n"
                  "10.200.9.9 dev " +
                  m_a +
                  " scope link metric 30\n"
                  "10.200.9.9 dev " +
                  m_b +
                  " proto bird scope link metric 31\n"
                  "blackhole 10.200.9.9 proto 81 metric 40\n"
                  "prohibit 10.200.9.9 metric 41\n");
    EXPECT_NE(Show("route show 10.200.9.0/24"), "");

    const std::string before = Tables();
    std::string output;
    // A second bare deletion reports status 3 although host routes to the address still exist,
    // because none of them is the tool's.
    EXPECT_EQ(Tool(kRoute, "delete 10.200.9.9", output), 3);
    EXPECT_EQ(output, "The route deletion failed: no route of Quillon's to 10.200.9.9/32\n");
    EXPECT_EQ(Tables(), before);
    // With a mask, root deletes whatever route the main table has there.
    ASSERT_EQ(Tool(kRoute, "delete 10.200.9.9 mask 255.255.255.255"), 0);
    // One call has cleared all four routes left in the main table, whatever their type or
    // protocol. Without "table all" the listing leaves out table 7, so its route plays no part
    // here.
    EXPECT_EQ(Show("route show 10.200.9.9/32"), "");
}

TEST_F(ArpRouteToolsTest, KernelRefusalIsOneLineNamingTheReason) {
    const std::string before = Tables();
    std::string output;
    EXPECT_EQ(Tool(kRoute, "add 10.202.0.0 mask 255.255.0.0 10.9.9.9", output), 1);
    EXPECT_EQ(output, "The route addition failed: Network is unreachable\n");
    // With a mask the deletion looks at anyone's routes, so the message says "no route" and not
    // that none of the tool's was found.
    EXPECT_EQ(Tool(kRoute, "delete 10.202.0.0 mask 255.255.0.0", output), 3);
    EXPECT_EQ(output, "The route deletion failed: no route to 10.202.0.0/16\n");
    // The tool has to look up the interface address itself, and a failed lookup ends with status 1
    // like a kernel refusal.
    EXPECT_EQ(Tool(kArp, "-s 10.200.1.50 00-11-22-33-44-55 10.200.3.1", output), 1);
    EXPECT_EQ(output, "The ARP entry addition failed: no interface has the address 10.200.3.1\n");
    EXPECT_EQ(Tables(), before);
}

TEST_F(ArpRouteToolsTest, BadArgumentsPrintUsageAndChangeNothing) {
    // This entry and the route below are the targets of the malformed deletions, so a deletion
    // carried out in spite of its bad arguments would show in the tables.
    ASSERT_TRUE(m_ns->Ip("neigh add 10.200.1.50 lladdr 02:00:00:00:00:01 dev " + m_a));
    ASSERT_TRUE(m_ns->Ip("route add 10.200.9.9/32 dev " + m_a));
    const std::string before = Tables();
    const std::pair<const std::string*, const char*> cases[] = {
        {&kArp, ""},
        {&kArp, "-x 10.200.1.50"},
        {&kArp, "-s 10.200.1.50"},
        {&kArp, "-s 10.200.1.50 00-11-22-33-44-55 10.200.1.1 extra"},
        {&kArp, "-s 10.200.1.256 00-11-22-33-44-55"},
        {&kArp, "-s 10.200.1 00-11-22-33-44-55"},
        {&kArp, "-s 010.200.1.50 00-11-22-33-44-55"},
        {&kArp, "-s 10.200.1.50 00-11-22-33-44"},
        {&kArp, "-s 10.200.1.50 00-11-22-33-44-5G"},
        {&kArp, "-s 10.200.1.50 00-11:22-33-44-55"},
        {&kArp, "-s 10.200.1.50 00-11-22-33-44-55 10.200.1.x"},
        {&kArp, "-d"},
        {&kArp, "-d 10.200.1.50 10.200.1.1 extra"},
        {&kArp, "-d -10.200.1.50"},
        {&kArp, "-a extra"},
        {&kRoute, ""},
        {&kRoute, "flush"},
        {&kRoute, "print extra"},
        {&kRoute, "add 10.200.9.9 mask 255.255.255.255"},
        {&kRoute, "add 10.200.9.9 255.255.255.255 10.200.1.1"},
        {&kRoute, "add 10.200.9.9 mask 255.0.255.255 10.200.1.1"},
        {&kRoute, "add 10.200.9.9 mask 255.255.255.0 10.200.1.1"},
        {&kRoute, "add 10.200.9.9 mask 255.255.255.255 10.200.1.1 metric 0"},
        {&kRoute, "add 10.200.9.9 mask 255.255.255.255 10.200.1.1 metric 10000"},
        {&kRoute, "add 10.200.9.9 mask 255.255.255.255 10.200.1.1 metric"},
        {&kRoute, "add 10.200.9.9 mask 255.255.255.255 10.200.1.1 weight 5"},
        {&kRoute, "add 1.2.3.4.5 mask 255.255.255.255 10.200.1.1"},
        {&kRoute, "delete"},
        {&kRoute, "delete 10.200.9.9 mask"},
        {&kRoute, "delete 10.200.9.0 mask 255.255.0.0"},
    };
    for (const auto& [tool, args] : cases) {
        std::string output;
        EXPECT_EQ(Tool(*tool, args, output), 2) << *tool << " " << args;
        EXPECT_THAT(output, HasSubstr("Usage: ")) << *tool << " " << args;
    }
    EXPECT_EQ(Tables(), before);
}

TEST_F(ArpRouteToolsTest, WithoutNetAdminTheToolsSayWhatIsMissing) {
    // Both targets exist and carry protocol 81, so that the deletions run into the missing right
    // and do not end early with status 3 for finding nothing.
    ASSERT_TRUE(m_ns->Ip("neigh add 10.200.1.70 lladdr 02:00:00:00:00:01 protocol 81 dev " + m_a));
    ASSERT_TRUE(m_ns->Ip("route add 10.200.9.9/32 dev " + m_a + " proto 81"));
    const std::string before = Tables();
    // All four commands share this ending; only the words before the colon name the action that
    // failed.
    const std::string hint =
        ": Operation not permitted (administrator rights are needed: run as root or give the "
        "tool CAP_NET_ADMIN)\n";
    const std::pair<std::string, std::string> cases[] = {
        {kArp + " -s 10.200.1.50 00-11-22-33-44-55 10.200.1.1", "The ARP entry addition failed"},
        {kArp + " -d 10.200.1.70", "The ARP entry deletion failed"},
        {kRoute + " add 10.200.9.8 mask 255.255.255.255 10.200.1.1", "The route addition failed"},
        {kRoute + " delete 10.200.9.9", "The route deletion failed"},
    };
    for (const auto& [command, failure] : cases) {
        std::string output;
        // The command strings already contain their arguments, so the separate argument string
        // stays empty.
        EXPECT_EQ(ToolWithoutNetAdmin(command, "", output), 1) << command;
        EXPECT_EQ(output, failure + hint) << command;
    }
    EXPECT_EQ(Tables(), before);
}

} // namespace
