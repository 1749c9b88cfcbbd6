// The listen tool in a lab of two namespaces joined by a veth pair: the tool listens in the
// local one, where it holds 10.210.0.1/24; the peer holds 10.210.0.2/24, drops every echo
// request, and sends from a packet socket what devices on a link send. As root, then as the
// members of the tools' group that an installation lets run it, and as a hostile one.
#include "net/arp_packet.h"
#include "net/heard_line.h"
#include "support/netns.h"
#include "support/run_as_user.h"
#include "support/temp_dir.h"
#include "tools/listen_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

const std::string kListen = QUILLON_TEST_LISTEN_TOOL;
constexpr const char* kLocal = "10.210.0.1";
constexpr const char* kPeer = "10.210.0.2";
const MacAddress kDevice{0x02, 0x44, 0x00, 0x00, 0x00, 0x01};
const MacAddress kBroadcast{0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

using Frame = std::vector<std::uint8_t>;

Frame Ethernet(std::uint16_t type, const std::vector<std::uint8_t>& payload) {
    Frame frame(kBroadcast.begin(), kBroadcast.end());
    frame.insert(frame.end(), kDevice.begin(), kDevice.end());
    frame.push_back(static_cast<std::uint8_t>(type >> 8));
    frame.push_back(static_cast<std::uint8_t>(type));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

Frame Arp(const ArpPacket& packet, std::size_t keep = kArpPacketSize) {
    const auto bytes = ArpPacketBytes(packet);
    return Ethernet(ETH_P_ARP, {bytes.begin(), bytes.begin() + static_cast<long>(keep)});
}

// A client's BOOTP or DHCP message from 0.0.0.0:68 to 255.255.255.255:67; `options` follow the
// magic cookie unless empty (plain BOOTP).
Frame Dhcp(const std::vector<std::uint8_t>& options) {
    std::vector<std::uint8_t> bootp(236, 0);
    bootp[0] = 1; // BOOTREQUEST
    bootp[1] = 1;
    bootp[2] = 6;
    std::copy(kDevice.begin(), kDevice.end(), bootp.begin() + 28);
    if (!options.empty()) {
        bootp.insert(bootp.end(), {99, 130, 83, 99});
        bootp.insert(bootp.end(), options.begin(), options.end());
    }
    const std::size_t udpLength = 8 + bootp.size();
    const std::size_t ipLength = 20 + udpLength;
    std::vector<std::uint8_t> ip = {0x45,
                                    0,
                                    static_cast<std::uint8_t>(ipLength >> 8),
                                    static_cast<std::uint8_t>(ipLength),
                                    0,
                                    1,
                                    0,
                                    0,
                                    64,
                                    17,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    255,
                                    255,
                                    255,
                                    255,
                                    0,
                                    68,
                                    0,
                                    67,
                                    static_cast<std::uint8_t>(udpLength >> 8),
                                    static_cast<std::uint8_t>(udpLength),
                                    0,
                                    0};
    ip.insert(ip.end(), bootp.begin(), bootp.end());
    return Ethernet(ETH_P_IP, ip);
}

class ListenToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLON_REQUIRE_NETNS();
        m_local = std::make_unique<TestNetns>("listen-l");
        m_peer = std::make_unique<TestNetns>("listen-p");
        ASSERT_TRUE(m_local->Ok() && m_peer->Ok());
        m_localIf = m_local->IfName("ql");
        m_peerIf = m_local->IfName("qp");
        ASSERT_TRUE(m_local->Ip("link add " + m_localIf + " type veth peer name " + m_peerIf +
                                " netns " + m_peer->Name()));
        ASSERT_TRUE(m_local->Ip("addr add " + std::string(kLocal) + "/24 dev " + m_localIf));
        ASSERT_TRUE(m_peer->Ip("addr add " + std::string(kPeer) + "/24 dev " + m_peerIf));
        ASSERT_TRUE(m_local->Ip("link set " + m_localIf + " up"));
        ASSERT_TRUE(m_peer->Ip("link set " + m_peerIf + " up"));
        // A host that drops echoes: only ARP can find it.
        ASSERT_EQ(m_peer->Exec("sysctl -q -w net.ipv4.icmp_echo_ignore_all=1"), 0);
        // The peer's packet socket, opened in its namespace.
        ASSERT_TRUE(m_peer->RunInside([this] {
            m_sender = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
            m_peerIndex = if_nametoindex(m_peerIf.c_str());
        }));
        ASSERT_GE(m_sender, 0) << std::strerror(errno);
    }
    void TearDown() override {
        if (m_sender >= 0) {
            close(m_sender);
        }
    }

    void Send(const Frame& frame) const {
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_ifindex = static_cast<int>(m_peerIndex);
        to.sll_halen = 6;
        std::copy(kBroadcast.begin(), kBroadcast.end(), to.sll_addr);
        ASSERT_EQ(sendto(m_sender, frame.data(), frame.size(), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(frame.size()))
            << std::strerror(errno);
    }

    // Runs `program words` in the local namespace as a ListenRun; `during` gets it once it has
    // started, and the lines read so far. Returns every line and the exit status.
    struct Outcome {
        std::string problem;
        std::vector<std::string> lines;
        int status = -1;
    };
    Outcome RunInLocal(const std::string& program, const std::vector<std::string>& words,
                       const std::function<void(ListenRun&, std::vector<std::string>&)>& during) {
        Outcome outcome;
        const bool entered = m_local->RunInside([&] {
            ListenRun run;
            outcome.problem = run.Start(program, words);
            if (!outcome.problem.empty()) {
                return;
            }
            during(run, outcome.lines);
            outcome.status = run.Finish(kLongestHeardLine, outcome.lines);
        });
        if (!entered) {
            outcome.problem = "could not enter the namespace";
        }
        return outcome;
    }

    std::unique_ptr<TestNetns> m_local;
    std::unique_ptr<TestNetns> m_peer;
    std::string m_localIf;
    std::string m_peerIf;
    int m_sender = -1;
    unsigned m_peerIndex = 0;
};

// Reads lines until one starts with `start` or the output ends; true when one did.
bool ReadUntil(ListenRun& run, std::vector<std::string>& lines, const std::string& start) {
    std::size_t looked = 0;
    while (true) {
        for (; looked < lines.size(); ++looked) {
            if (lines[looked].rfind(start, 0) == 0) {
                return true;
            }
        }
        if (!run.ReadLines(std::chrono::milliseconds(1000), kLongestHeardLine, lines)) {
            return std::any_of(lines.begin() + static_cast<long>(looked), lines.end(),
                               [&](const std::string& l) { return l.rfind(start, 0) == 0; });
        }
    }
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::string MacOf(const TestNetns& ns, const std::string& ifName) {
    std::string mac;
    ns.ExecCapture("cat /sys/class/net/" + ifName + "/address", mac);
    mac.erase(mac.find_last_not_of('\n') + 1);
    std::replace(mac.begin(), mac.end(), ':', '-');
    return mac;
}

// What a device says at power-on, and what a broken one sends: the probe and the DISCOVER are
// heard with what they say, the truncated frame and the message whose option runs past its end
// are counted, and the tool's own requests are never reported.
TEST_F(ListenToolTest, HearsAPoweringOnDeviceAndCountsMalformedFrames) {
    const std::string device = "02-44-00-00-00-01";
    const Outcome outcome = RunInLocal(
        kListen, {"--seconds", "120", "--no-sweep", m_localIf},
        [&](ListenRun& run, std::vector<std::string>& lines) {
            ASSERT_TRUE(ReadUntil(run, lines, "listening ")) << Joined(lines);
            Send(Arp(ArpRequest(kDevice, 0, *ParseIpv4("10.210.0.50"))));
            Send(Arp(ArpRequest(kDevice, 0, *ParseIpv4("10.210.0.50")), 20));
            Send(Dhcp(
                {53, 1, 1, 12, 5, 'c', 'a', 'm', '-', '7', 60, 5, 'A', 'C', 'M', 'E', 0x1b, 255}));
            Send(Dhcp({53, 1, 1, 12, 40, 'x'})); // runs past the end
            Send(Dhcp({}));                      // BOOTP
            while (std::count_if(lines.begin(), lines.end(),
                                 [](const auto& l) { return l.rfind("dhcp ", 0) == 0; }) < 3 &&
                   run.ReadLines(std::chrono::milliseconds(1000), kLongestHeardLine, lines)) {
            }
        });
    ASSERT_EQ(outcome.problem, "");
    EXPECT_EQ(outcome.status, 0) << Joined(outcome.lines);
    const std::string text = Joined(outcome.lines);
    const std::string own = MacOf(*m_local, m_localIf);
    ASSERT_FALSE(outcome.lines.empty());
    EXPECT_EQ(outcome.lines.front(), "quillon-listen 1");
    EXPECT_THAT(text, HasSubstr(" " + own + " 10.210.0.1/24\n"));
    EXPECT_THAT(text, HasSubstr(" probe " + device + " 0.0.0.0 00-00-00-00-00-00 10.210.0.50\n"));
    EXPECT_THAT(text, HasSubstr(" discover " + device + " 0.0.0.0 0.0.0.0 cam-7 ACME%1B\n"));
    EXPECT_THAT(text, HasSubstr(" discover " + device + " 0.0.0.0 0.0.0.0 - -\n")); // cut
    EXPECT_THAT(text, HasSubstr(" bootp " + device + " 0.0.0.0 0.0.0.0 - -\n"));
    // Five frames heard: the truncated one and the cut one malformed.
    EXPECT_EQ(outcome.lines.back(), "end 5 2") << text;
    for (const std::string& line : outcome.lines) {
        EXPECT_TRUE(ParseHeardLine(line).has_value()) << line;
    }
}

// The sweep asks every address of the subnet and hears the host that drops echoes.
TEST_F(ListenToolTest, TheSweepFindsAHostThatDropsEchoes) {
    const Outcome outcome = RunInLocal(kListen, {"--seconds", "120", m_localIf},
                                       [&](ListenRun& run, std::vector<std::string>& lines) {
                                           ASSERT_TRUE(ReadUntil(run, lines, "swept "));
                                       });
    ASSERT_EQ(outcome.problem, "");
    const std::string text = Joined(outcome.lines);
    EXPECT_THAT(text, HasSubstr(" reply " + MacOf(*m_peer, m_peerIf) + " " + kPeer + " " +
                                MacOf(*m_local, m_localIf) + " " + kLocal + "\n"));
    EXPECT_THAT(text, HasSubstr(" 253\n")) << "the swept line counts the /24's other hosts";
    // Its own requests are not heard as a device's.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("request " + MacOf(*m_local, m_localIf))));
}

// What a user other than root may do with the tool an installation gives the group.
class ListenToolMemberTest : public ListenToolTest {
protected:
    void SetUp() override {
        ListenToolTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (const std::string reason = RunAsUserUnavailableReason(m_copies.Path().string());
            !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        m_tool = (m_copies.Path() / "listen").string();
        ASSERT_TRUE(std::filesystem::copy_file(kListen, m_tool));
        ASSERT_TRUE(chown(m_tool.c_str(), 0, kTestToolsGroup) == 0 &&
                    chmod(m_tool.c_str(), 0750) == 0 &&
                    RunShell("setcap cap_net_raw=ep '" + m_tool + "'") == 0);
        ASSERT_TRUE(MakeReachable(m_copies.Path().string()));
    }

    int AsUser(bool member, const std::string& args, std::string& output) const {
        output.clear();
        return m_local->ExecCapture(AsTestUser(member) + " " + m_tool + " " + args + " 2>&1",
                                    output);
    }

    TempDir m_copies;
    std::string m_tool;
};

TEST_F(ListenToolMemberTest, AMemberHearsWithTheFilesCapabilityAlone) {
    std::string output;
    ASSERT_EQ(AsUser(true, "--seconds 1 --no-sweep " + m_localIf, output), 0) << output;
    EXPECT_THAT(output, HasSubstr("quillon-listen 1\nlistening "));
    EXPECT_THAT(output, HasSubstr("\nend 0 0\n"));
    // Anyone else cannot even start it.
    EXPECT_NE(AsUser(false, "--seconds 1 --no-sweep " + m_localIf, output), 0);
    EXPECT_THAT(output, HasSubstr("Permission denied"));
}

// A hostile member: anything but the own subnet and the options above is refused in one line,
// nothing sent.
TEST_F(ListenToolMemberTest, AnythingElseIsRefused) {
    const struct {
        std::string args;
        std::string line;
    } cases[] = {
        {"--probe 192.0.2.1 " + m_localIf,
         "listen: 192.0.2.1 is not a host address of the subnet of an interface named"},
        {"--probe 10.210.0.255 " + m_localIf,
         "listen: 10.210.0.255 is not a host address of the subnet of an interface named"},
        {"--probe 10.210.0.1 " + m_localIf,
         "listen: 10.210.0.1 is not a host address of the subnet of an interface named"},
        {"--range 10.0.0.0/8 " + m_localIf, "listen: not an option or interface name: --range"},
        {"lo", "listen: lo does not resolve addresses by ARP"},
        {"nosuch0", "listen: nosuch0 is not an interface of this computer"},
        {"--seconds 0 " + m_localIf, "listen: --seconds takes one number from 1 to 86400"},
        {"", "listen: name 1 to 16 interfaces"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(AsUser(true, c.args, output), 2) << c.args;
        EXPECT_EQ(output.substr(0, output.find('\n')), c.line) << c.args;
    }
}

// Whatever time a member asks for is capped, and the tool ends when the process that started
// it dies.
TEST_F(ListenToolMemberTest, EndsWithItsParentAndCapsTheTime) {
    const std::string err = (m_copies.Path() / "err").string();
    // The shell starts the tool and waits; the run ends the shell, not the tool.
    const Outcome outcome =
        RunInLocal("/bin/sh",
                   {"-c", AsTestUser(true) + " " + m_tool + " --seconds 86400 --no-sweep " +
                              m_localIf + " 2>" + err + " & wait"},
                   [&](ListenRun& run, std::vector<std::string>& lines) {
                       ASSERT_TRUE(ReadUntil(run, lines, "listening "));
                   });
    ASSERT_EQ(outcome.problem, "");
    // The shell went on SIGTERM; the tool, told by the kernel, said its last line.
    ASSERT_FALSE(outcome.lines.empty());
    EXPECT_EQ(outcome.lines.back(), "end 0 0");
    std::ifstream errors(err);
    std::stringstream said;
    said << errors.rdbuf();
    EXPECT_EQ(said.str(), "listen: at most 600 seconds for users other than root\n");
}

} // namespace
