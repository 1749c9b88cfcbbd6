// The DHCP servers' port listener against real sockets, in a network namespace of its own: it
// takes the port only when nothing holds it, never shares it, and reads each client's message
// with the interface it came in on, passing over what is no client's message.
#include "net/dhcp_port_listener.h"

#include "support/netns.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A socket bound to UDP port 67 of `address`, as another program's would be: its descriptor, or
// -1 with errno set. `reuse` asks to share the port (SO_REUSEADDR).
int BindPort67(const char* address, bool reuse) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    if (reuse) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(67);
    inet_pton(AF_INET, address, &local.sin_addr);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A client's message as the parser's tests build it: the fixed part with `mac` and `ciaddr`,
// the cookie, then `options`.
std::vector<std::uint8_t> ClientMessage(std::uint8_t op, std::uint8_t last,
                                        std::vector<std::uint8_t> options, Ipv4 ciaddr = 0) {
    std::vector<std::uint8_t> bytes(kBootpFixedSize, 0);
    bytes[0] = op;
    bytes[1] = 1; // Ethernet
    bytes[2] = 6;
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[12 + i] = static_cast<std::uint8_t>(ciaddr >> (24 - 8 * i));
    }
    const std::uint8_t mac[] = {0x02, 0x51, 0x00, 0x00, 0x00, last};
    std::copy(std::begin(mac), std::end(mac), bytes.begin() + 28);
    options.insert(options.begin(), {99, 130, 83, 99});
    for (const std::uint8_t byte : options) {
        bytes.push_back(byte);
    }
    return bytes;
}

void SendToPort67(const std::vector<std::uint8_t>& datagram) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(67);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to),
              static_cast<ssize_t>(datagram.size()))
        << std::strerror(errno);
    close(fd);
}

} // namespace

// Another program holding the port, on every address or on one, keeps it: the listener says so
// in the one line, and never takes it over.
TEST(DhcpPortListenerTest, APortHeldByAnotherProgramIsSaidPlainly) {
    QUILLON_REQUIRE_NETNS();
    const TestNetns netns("dhcpport-held");
    ASSERT_TRUE(netns.Ok());
    for (const char* held : {"0.0.0.0", "127.0.0.1"}) {
        for (const bool reuse : {false, true}) {
            ASSERT_TRUE(netns.RunInside([&] {
                const int holder = BindPort67(held, reuse);
                ASSERT_GE(holder, 0) << held << ": " << std::strerror(errno);
                DhcpPortListener listener;
                EXPECT_EQ(listener.Open(), DhcpPortHeldProblem()) << held << " reuse " << reuse;
                close(holder);
            }));
        }
    }
}

// Once the listener holds the port, no other program gets it, even by asking to share.
TEST(DhcpPortListenerTest, NeverSharesThePort) {
    QUILLON_REQUIRE_NETNS();
    const TestNetns netns("dhcpport-own");
    ASSERT_TRUE(netns.Ok());
    ASSERT_TRUE(netns.RunInside([] {
        DhcpPortListener listener;
        ASSERT_EQ(listener.Open(), "");
        for (const bool reuse : {false, true}) {
            EXPECT_LT(BindPort67("0.0.0.0", reuse), 0) << "reuse " << reuse;
            EXPECT_EQ(errno, EADDRINUSE);
        }
    }));
}

// Each datagram in turn: a client's message is heard with what it says, the interface it came
// in on and its sender; a server's reply, a datagram too short and one too long are passed
// over and counted.
TEST(DhcpPortListenerTest, ReadsClientMessagesAndPassesOverTheRest) {
    QUILLON_REQUIRE_NETNS();
    const TestNetns netns("dhcpport-read");
    ASSERT_TRUE(netns.Ok());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> datagram;
        std::optional<DhcpClientMessage::Type> heardAs; // none: passed over
        std::uint8_t macLast = 0;
        const char* hostName = "";
        Ipv4 clientIp = 0;
    };
    const Case cases[] = {
        {"discover", ClientMessage(1, 0x31, {53, 1, 1, 12, 5, 'c', 'a', 'm', '-', '7', 255}),
         DhcpClientMessage::Type::Discover, 0x31, "cam-7"},
        {"server's offer", ClientMessage(2, 0x32, {53, 1, 2, 255}), std::nullopt},
        {"too short", std::vector<std::uint8_t>(100, 1), std::nullopt},
        {"too long", std::vector<std::uint8_t>(3000, 1), std::nullopt},
        {"request renewing", ClientMessage(1, 0x33, {53, 1, 3, 255}, 0xC0000209),
         DhcpClientMessage::Type::Request, 0x33, "", 0xC0000209},
        {"bootp", ClientMessage(1, 0x34, {255}), DhcpClientMessage::Type::Bootp, 0x34},
    };
    ASSERT_TRUE(netns.RunInside([&] {
        DhcpPortListener listener;
        ASSERT_EQ(listener.Open(), "");
        std::uint64_t passedOver = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SendToPort67(c.datagram);
            DhcpPortMessage heard;
            std::string problem;
            // Loopback delivers at once: the wait only bounds a failure.
            const DhcpPortListener::Outcome outcome = listener.Receive(10s, heard, problem);
            EXPECT_EQ(problem, "");
            if (!c.heardAs) {
                EXPECT_EQ(outcome, DhcpPortListener::Outcome::Quiet);
                EXPECT_EQ(listener.Ignored(), ++passedOver);
                continue;
            }
            ASSERT_EQ(outcome, DhcpPortListener::Outcome::Heard);
            EXPECT_EQ(heard.message.type, *c.heardAs);
            EXPECT_EQ(heard.message.clientMac[5], c.macLast);
            EXPECT_EQ(heard.message.hostName, c.hostName);
            EXPECT_EQ(heard.message.clientIp, c.clientIp);
            EXPECT_EQ(heard.interfaceIndex, 1u); // the namespace's loopback
            EXPECT_EQ(heard.source, Ipv4{0x7F000001});
        }
        // Nothing more came: the wait ends quietly.
        DhcpPortMessage none;
        std::string problem;
        EXPECT_EQ(listener.Receive(50ms, none, problem), DhcpPortListener::Outcome::Quiet);
    }));
}
