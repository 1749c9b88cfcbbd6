// The arp tool's -s over an entry that is still resolving, with a second namespace as the
// device: the packets queued on that entry must not reach the device when the static entry
// comes in.
#include "support/netns.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

const std::string kArp = QUILLON_TEST_ARP_TOOL;

constexpr const char* kHostAddress = "10.201.0.1";
constexpr const char* kDeviceAddress = "10.201.0.2";

// The "InEchos" counter of the namespace's ICMP statistics: echo requests it received.
int EchoesReceived(const TestNetns& ns) {
    std::string output;
    if (ns.ExecCapture("awk '/^Icmp:/ { if (!column) { for (i = 1; i <= NF; i++) if ($i == "
                       "\"InEchos\") column = i } else print $column }' /proc/net/snmp",
                       output) != 0 ||
        output.empty()) {
        return -1;
    }
    return std::stoi(output);
}

class ArpSetQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLON_REQUIRE_NETNS();
        m_host = std::make_unique<TestNetns>("arpq-host");
        m_device = std::make_unique<TestNetns>("arpq-dev");
        ASSERT_TRUE(m_host->Ok() && m_device->Ok()) << "could not create network namespaces";
        const std::string hostIf = m_host->IfName("qh");
        const std::string deviceIf = m_host->IfName("qd");
        ASSERT_TRUE(m_host->Ip("link add " + hostIf + " type veth peer name " + deviceIf +
                               " netns " + m_device->Name()));
        ASSERT_TRUE(m_host->Ip("addr add " + std::string(kHostAddress) + "/24 dev " + hostIf));
        ASSERT_TRUE(m_host->Ip("link set " + hostIf + " up"));
        ASSERT_TRUE(
            m_device->Ip("addr add " + std::string(kDeviceAddress) + "/24 dev " + deviceIf));
        ASSERT_TRUE(m_device->Ip("link set " + deviceIf + " up"));
        // Like a device that has not taken the address yet, it answers no ARP request for it;
        // it still takes what is sent to its hardware address.
        ASSERT_EQ(m_device->Exec("sysctl -qw net.ipv4.conf.all.arp_ignore=8"), 0);
        // The host keeps asking, so the entry stays unresolved with its queue for the test.
        ASSERT_EQ(m_host->Exec("sysctl -qw net.ipv4.neigh." + hostIf + ".mcast_solicit=100"), 0);
        ASSERT_EQ(m_device->ExecCapture("cat /sys/class/net/" + deviceIf + "/address", m_mac), 0);
        m_mac.erase(m_mac.find_last_not_of('\n') + 1);
    }

    std::string Neighbour() const {
        std::string output;
        m_host->ExecCapture(std::string("ip -4 neigh show ") + kDeviceAddress, output);
        return output;
    }

    std::unique_ptr<TestNetns> m_host;
    std::unique_ptr<TestNetns> m_device;
    std::string m_mac;
};

TEST_F(ArpSetQueueTest, DropsTheEchoesQueuedOnAnUnresolvedEntry) {
    // The existence check: three echoes nobody answers, queued on the unresolved entry.
    ASSERT_NE(
        m_host->Exec(std::string("ping -n -q -c 3 -i 0.2 -w 1 ") + kDeviceAddress + " >/dev/null"),
        0);
    ASSERT_NE(Neighbour().find("INCOMPLETE"), std::string::npos) << Neighbour();

    ASSERT_EQ(m_host->Exec(kArp + " -s " + kDeviceAddress + " " + m_mac + " " + kHostAddress), 0);
    EXPECT_NE(Neighbour().find("lladdr " + m_mac + " PERMANENT"), std::string::npos) << Neighbour();
    EXPECT_EQ(EchoesReceived(*m_device), 0);

    // The entry itself works: a new echo reaches the device and is answered. Whatever the
    // static entry released went out on the veth pair before that echo, and the device takes
    // its packets in order: once the new echo is answered, the released ones would be counted.
    EXPECT_EQ(m_host->Exec(std::string("ping -n -q -c 1 -W 2 ") + kDeviceAddress + " >/dev/null"),
              0);
    EXPECT_EQ(EchoesReceived(*m_device), 1);
}

} // namespace
