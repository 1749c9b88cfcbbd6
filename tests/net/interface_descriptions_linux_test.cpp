#include "interface_summaries.h"
#include "net/interface_descriptions.h"
#include "support/netns.h"

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::ElementsAreArray;
using testing::UnorderedElementsAreArray;

// Attaches to tap device `name` as a VPN client would, so that it gets carrier while the
// returned descriptor stays open; -1 when it cannot. Run inside the namespace.
int AttachTap(const std::string& name) {
    const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    ifreq request{};
    request.ifr_flags = IFF_TAP | IFF_NO_PI;
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &request) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True once each of `names` is operational (state UP, or UNKNOWN for a tap device, which does
// not report one). The kernel marks a link running a moment after it got carrier (its link
// watch runs later, and at most once a second); until then it reads as having no carrier.
bool WaitUntilRunning(const TestNetns& netns, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::string poll =
            "for i in $(seq 100); do ip -o link show dev " + name +
            " | grep -qE 'state (UP|UNKNOWN)' && exit 0; sleep 0.05; done; exit 1";
        if (netns.Exec(poll) != 0) {
            return false;
        }
    }
    return true;
}

// A laptop's mix of links, made in a namespace: the descriptions read from the kernel say
// for each why it can or cannot carry the method, and list the addresses in the kernel's order.
TEST(RealInterfaceDescriptions, TellEachLinkAsTheKernelKeepsIt) {
    QUILLON_REQUIRE_NETNS();
    TestNetns netns("net-ifdesc");
    ASSERT_TRUE(netns.Ok());
    const std::string lan = netns.IfName("ql");
    const std::string lanPeer = netns.IfName("qp");
    const std::string quiet = netns.IfName("qn");
    const std::string quietPeer = netns.IfName("qm");
    const std::string cut = netns.IfName("qc");
    const std::string cutPeer = netns.IfName("qd");
    const std::string tun = netns.IfName("qt");
    const std::string tap = netns.IfName("qx");

    ASSERT_TRUE(netns.Ip("tuntap add dev " + tun + " mode tun"));
    ASSERT_TRUE(netns.Ip("addr add 198.18.0.1/24 dev " + tun));
    ASSERT_TRUE(netns.Ip("link set " + tun + " up"));
    ASSERT_TRUE(netns.Ip("link add " + quiet + " type veth peer name " + quietPeer));
    ASSERT_TRUE(netns.Ip("addr add 198.18.1.1/24 dev " + quiet));
    ASSERT_TRUE(netns.Ip("link set " + quiet + " arp off up"));
    ASSERT_TRUE(netns.Ip("link set " + quietPeer + " up"));
    ASSERT_TRUE(netns.Ip("link add " + cut + " type veth peer name " + cutPeer));
    ASSERT_TRUE(netns.Ip("addr add 198.18.2.1/24 dev " + cut));
    ASSERT_TRUE(netns.Ip("addr add 198.18.3.1/25 dev " + cutPeer));
    ASSERT_TRUE(netns.Ip("link set " + cut + " up"));
    int tapFd = -1;
    ASSERT_TRUE(netns.RunInside([&] { tapFd = AttachTap(tap); }));
    ASSERT_GE(tapFd, 0) << "cannot attach to a tap device";
    // The tap device lives as long as its descriptor: to the end of the test.
    const std::unique_ptr<int, void (*)(const int*)> tapOpen(&tapFd,
                                                             [](const int* fd) { close(*fd); });
    ASSERT_TRUE(netns.Ip("addr add 198.18.4.1/24 dev " + tap));
    ASSERT_TRUE(netns.Ip("link set " + tap + " up"));
    ASSERT_TRUE(netns.Ip("link add " + lan + " type veth peer name " + lanPeer));
    ASSERT_TRUE(netns.Ip("addr add 192.0.2.1/24 dev " + lan));
    ASSERT_TRUE(netns.Ip("addr add 192.0.2.129/25 dev " + lan));
    ASSERT_TRUE(netns.Ip("link set " + lan + " up"));
    ASSERT_TRUE(netns.Ip("link set " + lanPeer + " up"));

    ASSERT_TRUE(WaitUntilRunning(netns, {quiet, quietPeer, tap, lan, lanPeer}));

    std::vector<InterfaceDescription> found;
    bool read = false;
    ASSERT_TRUE(netns.RunInside([&] { read = ReadInterfaceDescriptions(found); }));
    ASSERT_TRUE(read);

    const std::vector<std::string> summaries = InterfaceSummaries(found);
    EXPECT_THAT(summaries, UnorderedElementsAreArray(std::vector<std::string>{
                               "lo 127.0.0.1/8 loopback",
                               tun + " 198.18.0.1/24 no carrier",
                               quiet + " 198.18.1.1/24 NOARP",
                               quietPeer + " - no IPv4 address",
                               cut + " 198.18.2.1/24 no carrier",
                               cutPeer + " 198.18.3.1/25 down",
                               tap + " 198.18.4.1/24 tunnel",
                               lan + " 192.0.2.1/24 ",
                               lan + " 192.0.2.129/25 ",
                               lanPeer + " - no IPv4 address",
                           }));
    for (const InterfaceDescription& entry : found) {
        if (entry.name == tun) {
            EXPECT_EQ(entry.kind, LinkKind::Tunnel);
            EXPECT_TRUE(entry.pointToPoint && entry.noArp && entry.up);
        }
    }

    // The addresses come in the kernel's order, which iproute2 shows too; the interfaces
    // without one after them.
    std::string listed;
    ASSERT_EQ(netns.ExecCapture("ip -o -4 addr show | awk '{print $2, $4}'", listed), 0);
    std::vector<std::string> expectedOrder;
    std::istringstream lines(listed);
    for (std::string name, address; lines >> name >> address;) {
        expectedOrder.push_back(name + " " + address);
    }
    std::vector<std::string> order;
    for (const InterfaceDescription& entry : found) {
        if (entry.hasAddress) {
            EXPECT_EQ(order.size(), static_cast<std::size_t>(&entry - found.data()))
                << "an interface without address listed before " << entry.name;
            order.push_back(entry.name + " " + FormatIpv4(entry.address) + "/" +
                            std::to_string(entry.prefixLength));
        }
    }
    EXPECT_THAT(order, ElementsAreArray(expectedOrder));
}

} // namespace
