/*
 * Checks which addresses a sweep asks for, by calculation alone, and then runs real sweeps over a
 * veth link between two network namespaces. The lab fixture adds hosts behind the link's peer and
 * records their MACs by address; its Sweep helper runs SweepThroughKernel inside the local
 * namespace, and the tests compare what answered with the recorded MACs.
 */
#include "net/kernel_sweep.h"

#include "veth_link.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <algorithm>
#include <map>

namespace {

Ipv4 Address(const char* text) {
    return ParseIpv4(text).value();
}

struct SweptCase {
    const char* name;
    const char* local;
    int prefixLength;
    std::size_t count;
    const char* first;
    const char* last;
};

TEST(KernelSweepTest, AsksForEveryHostOfTheSubnetButItsOwn) {
    const SweptCase cases[] = {
        {"/24", "192.0.2.10", 24, 253, "192.0.2.1", "192.0.2.254"},
        {"/30", "192.0.2.9", 30, 1, "192.0.2.10", "192.0.2.10"},
        {"/22", "10.1.5.1", 22, 1021, "10.1.4.1", "10.1.7.254"},
        // Wider than swept: the /22 around the adapter's address, its ends hosts too.
        {"/16", "10.1.5.1", 16, 1023, "10.1.4.0", "10.1.7.255"},
        {"/16 at its start", "10.1.0.7", 16, 1022, "10.1.0.1", "10.1.3.255"},
    };
    for (const SweptCase& c : cases) {
        const std::vector<Ipv4> swept = SweepAddresses({1, Address(c.local), c.prefixLength});
        // Must stop the test on a wrong count, because front() and back() are undefined on an
        // empty vector.
        ASSERT_EQ(swept.size(), c.count) << c.name;
        EXPECT_EQ(swept.front(), Address(c.first)) << c.name;
        EXPECT_EQ(swept.back(), Address(c.last)) << c.name;
        EXPECT_TRUE(std::is_sorted(swept.begin(), swept.end())) << c.name;
        EXPECT_EQ(std::count(swept.begin(), swept.end(), Address(c.local)), 0) << c.name;
    }
    EXPECT_TRUE(SweepAddresses({1, Address("192.0.2.1"), 31}).empty());
    EXPECT_TRUE(SweepAddresses({1, Address("192.0.2.1"), 32}).empty());
}

// The link's peer, with two more hosts of their own MACs behind it: one that answers ARP and
// drops every echo, and one with ARP turned off, which no sweep can find.
class KernelSweepLab : public testing::Test {
protected:
    // The extra hosts are macvlan interfaces on the peer's end of the link, each with its own MAC.
    // The echo setting covers the whole peer namespace, so the link's peer drops echoes too and
    // only ARP can reveal a host.
    void SetUp() override {
        QUILLON_REQUIRE_NETNS();
        ASSERT_TRUE(m_link.Ok());
        TestNetns& peer = m_link.peer;
        const std::string quiet = peer.IfName("qe");
        const std::string arpless = peer.IfName("qa");
        // Each host answers ARP only for its own address, on its own interface, as separate
        // machines would.
        ASSERT_EQ(peer.Exec("sysctl -qw net.ipv4.conf.all.arp_ignore=1 "
                            "net.ipv4.icmp_echo_ignore_all=1"),
                  0);
        for (const auto& [name, address] :
             {std::pair{quiet, "198.51.100.10"}, std::pair{arpless, "198.51.100.12"}}) {
            ASSERT_TRUE(peer.Ip("link add " + name + " link " + m_link.peerIf +
                                " type macvlan mode bridge"));
            ASSERT_TRUE(peer.Ip("addr add " + std::string(address) + "/24 dev " + name));
            ASSERT_TRUE(peer.Ip("link set " + name + " up"));
            m_macs[Address(address)] = MacOf(name);
        }
        ASSERT_TRUE(peer.Ip("link set " + arpless + " arp off"));
        m_macs[Address(VethLink::kPeerAddress)] = MacOf(m_link.peerIf);
    }

    MacAddress MacOf(const std::string& name) const {
        std::string text;
        m_link.peer.ExecCapture("cat /sys/class/net/" + name + "/address", text);
        // The sysfs file ends with a newline; the MAC itself is 17 characters, six pairs of digits
        // and five colons.
        return ParseMac(text.substr(0, 17)).value_or(MacAddress{});
    }

    // Sweeps the local end's /24 from inside the local namespace.
    std::vector<NeighbourEntry> Sweep(const std::function<bool()>& stop, bool& read) {
        std::vector<NeighbourEntry> answered;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(m_link.local.RunInside([&] {
            // Interface indexes belong to a namespace, so the lookup has to happen inside the
            // local one.
            const SweepSubnet subnet{if_nametoindex(m_link.localIf.c_str()),
                                     Address(VethLink::kLocalAddress), 24};
            read = SweepThroughKernel(subnet, stop, answered);
        }));
        return answered;
    }

    VethLink m_link;
    std::map<Ipv4, MacAddress> m_macs;
};

TEST_F(KernelSweepLab, FindsEveryHostThatAnswersArpEchoesOrNot) {
    bool read = false;
    const std::vector<NeighbourEntry> answered = Sweep(nullptr, read);
    ASSERT_TRUE(read);
    std::map<Ipv4, MacAddress> found;
    for (const NeighbourEntry& entry : answered) {
        found[entry.address] = entry.linkAddress.value();
    }
    // Checked before the loop because operator[] inserts an entry for a missing host, which would
    // change the size.
    EXPECT_EQ(found.size(), 2u);
    for (const char* host : {VethLink::kPeerAddress, "198.51.100.10"}) {
        EXPECT_EQ(found[Address(host)], m_macs[Address(host)]) << host;
    }
    EXPECT_EQ(found.count(Address("198.51.100.12")), 0u); // answers nothing: not found
}

// A stopped sweep still counts as read, only with no results. The empty neighbour table shows that
// nobody was asked, as the kernel keeps an entry for an address it tries to resolve; each test has
// its own link, so no earlier sweep can have left entries.
TEST_F(KernelSweepLab, AStopAskedBeforehandAsksNoOne) {
    bool read = false;
    EXPECT_TRUE(Sweep([] { return true; }, read).empty());
    EXPECT_TRUE(read);
    std::string table;
    m_link.local.ExecCapture("ip -4 neigh show", table);
    EXPECT_EQ(table, "");
}

} // namespace
