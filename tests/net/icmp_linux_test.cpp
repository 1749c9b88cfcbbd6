#include "net/echo_error.h"
#include "net/echo_probe.h"
#include "net/echo_stop.h"
#include "net/icmp_linux.h"
#include "support/echo_answer_cases.h"
#include "support/signal_handler.h"
#include "veth_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <ostream>
#include <pthread.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// Outside the anonymous namespace, beside the type, where gtest looks for it.
void PrintTo(IcmpSocketKind kind, std::ostream* out);

namespace {

using testing::Each;

std::uint32_t AddressOf(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// Lets the unprivileged ICMP datagram socket be used in `netns`; without it only raw works.
bool AllowDatagramSockets(const TestNetns& netns) {
    return netns.Exec("sysctl -qw net.ipv4.ping_group_range=\"0 2147483647\"") == 0;
}

// The ICMP sockets open in the calling thread's network namespace, of either kind: one for each
// echo under way.
int OpenIcmpSockets() {
    int sockets = 0;
    for (const char* table : {"/proc/thread-self/net/icmp", "/proc/thread-self/net/raw"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line); // the heading
        while (std::getline(lines, line)) {
            ++sockets;
        }
    }
    return sockets;
}

// Waits until an echo in this namespace has opened its socket: from then on every reply that
// comes is the socket's to read, whenever its wait begins. False after 10 s, for a broken run.
bool WaitForAnEchoUnderWay() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (OpenIcmpSockets() == 0) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Echoes over a veth pair, once with each kind of socket the service can open.
class RealEcho : public testing::TestWithParam<IcmpSocketKind> {
protected:
    void SetUp() override {
        QUILLON_REQUIRE_NETNS();
        ASSERT_TRUE(m_link.Ok()) << "could not set up the veth pair";
        if (GetParam() == IcmpSocketKind::Datagram) {
            ASSERT_TRUE(AllowDatagramSockets(m_link.local));
        }
    }

    // Runs `fn` inside the local namespace.
    void Local(const std::function<void()>& fn) { ASSERT_TRUE(m_link.local.RunInside(fn)); }

    VethLink m_link;
};

TEST_P(RealEcho, OpensTheExpectedSocket) {
    Local([&] {
        const IcmpEntries service = PlatformIcmpEntries();
        const IcmpHandle handle = service.create();
        ASSERT_NE(handle, nullptr) << "echo error " << static_cast<int>(LastEchoError());
        EXPECT_EQ(SocketKindOf(handle), GetParam());
        service.close(handle);
    });
}

TEST_P(RealEcho, PeerAnswers) {
    Local([&] {
        EXPECT_EQ(PingHost(VethLink::kPeerAddress, 3), ProbeResult::Answered);
        EchoReply reply;
        ASSERT_TRUE(SendEcho(VethLink::kPeerAddress, reply, 30, 1000, 32, 0, 0))
            << "echo error " << static_cast<int>(LastEchoError());
        EXPECT_EQ(reply.m_address, AddressOf(VethLink::kPeerAddress));
        EXPECT_EQ(reply.m_status, EchoError::None);
    });
}

TEST_P(RealEcho, LargestPayloadComesBackWhole) {
    Local([&] {
        EchoReply reply;
        EXPECT_TRUE(SendEcho(VethLink::kPeerAddress, reply, 30, 1000, kMaxEchoDataSize, 0, 0))
            << "echo error " << static_cast<int>(LastEchoError());
    });
}

// The window is generous: the point is that the echo waits for its time-out, no more.
TEST_P(RealEcho, SilentAddressFailsAfterTheTimeout) {
    Local([&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(PingHost(VethLink::kSilentAddress, 1), ProbeResult::NoAnswer);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(LastEchoError(), EchoError::TimedOut);
        EXPECT_GE(elapsed, std::chrono::milliseconds(900));
        EXPECT_LT(elapsed, std::chrono::seconds(5));
    });
}

volatile std::sig_atomic_t g_stopAsked = 0;

extern "C" void AskToStop(int /*signal*/) {
    g_stopAsked = 1;
}

bool StopAsked() {
    return g_stopAsked != 0;
}

// A signal that makes the caller's stop check true ends the wait for a reply, not the echo's
// time-out (20 s here; the window is generous): at once when it reaches the waiting thread, at
// the wait's next look when it reaches another (as in a batch, where any thread may get it).
TEST_P(RealEcho, StopRequestEndsTheWaitForAReply) {
    for (const bool signalTheWaitingThread : {true, false}) {
        SCOPED_TRACE(signalTheWaitingThread ? "signal to the waiting thread" : "to another one");
        Local([&] {
            g_stopAsked = 0;
            const SignalHandler handler(SIGUSR1, AskToStop);
            const EchoStopScope stop(&StopAsked);
            const pthread_t waiting = pthread_self();
            // Once the echo is under way: the wait notices the request at its next look even
            // if the signal comes just before it begins.
            std::thread interrupter([waiting, signalTheWaitingThread] {
                EXPECT_TRUE(WaitForAnEchoUnderWay());
                pthread_kill(signalTheWaitingThread ? waiting : pthread_self(), SIGUSR1);
            });
            const auto start = std::chrono::steady_clock::now();
            EchoReply reply;
            EXPECT_FALSE(SendEcho(VethLink::kSilentAddress, reply, 30, 20000, 32, 0, 0));
            const auto elapsed = std::chrono::steady_clock::now() - start;
            interrupter.join();
            EXPECT_TRUE(StopAsked());
            EXPECT_LT(elapsed, std::chrono::seconds(10));
        });
    }
}

// A raw socket sees every echo reply of the namespace; only the one to its own request counts.
TEST_P(RealEcho, OtherEchoesAreIgnored) {
    Local([&] {
        bool silentAnswered = true;
        std::thread waiting([&] {
            EchoReply reply;
            silentAnswered = SendEcho(VethLink::kSilentAddress, reply, 30, 1500, 32, 0, 0);
        });
        EXPECT_TRUE(WaitForAnEchoUnderWay()); // and on: the thread is joined below
        EXPECT_EQ(PingHost(VethLink::kPeerAddress, 5), ProbeResult::Answered);
        waiting.join();
        EXPECT_FALSE(silentAnswered);
    });
}

// Echoes from many threads at once, as a batch of devices sends them: each thread's replies
// reach that thread only. Answering threads keep sending to four addresses of the peer (two
// threads per address, so that replies for one address reach two waiting requests at a time)
// while other threads wait out a series each to addresses that look reachable (their frames go
// out on the wire) but that nobody holds. The answering threads pause between echoes as a
// device's run does between its tools: a raw socket sees every reply of the namespace, and a
// flood of them (thousands a second) can overrun its receive queue while its thread waits for
// a core.
TEST_P(RealEcho, ConcurrentSeriesEachGetTheirOwnReplies) {
    const std::vector<std::string> answering{VethLink::kPeerAddress, "198.51.100.3", "198.51.100.4",
                                             "198.51.100.5"};
    const std::vector<std::string> silent{"198.51.100.96", "198.51.100.97", "198.51.100.98",
                                          VethLink::kSilentAddress};
    for (std::size_t i = 1; i < answering.size(); ++i) {
        ASSERT_TRUE(m_link.peer.Ip("addr add " + answering[i] + "/24 dev " + m_link.peerIf));
    }
    for (const std::string& address : silent) {
        // No ARP delay and no unreachable error: the requests leave and are never answered.
        ASSERT_TRUE(m_link.local.Ip("neigh replace " + address +
                                    " lladdr 02:00:5e:00:53:01 nud permanent dev " +
                                    m_link.localIf));
    }

    Local([&] {
        std::atomic<bool> silentDone{false};
        struct AnsweringTally {
            std::string target;
            int sent = 0;
            int answered = 0;
            int fromElsewhere = 0;
        };
        std::vector<AnsweringTally> tallies(answering.size() * 2);
        std::vector<ProbeResult> silentResults(silent.size(), ProbeResult::Answered);
        std::vector<EchoError> silentErrors(silent.size(), EchoError::None);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < tallies.size(); ++i) {
            tallies[i].target = answering[i % answering.size()];
            threads.emplace_back([&tally = tallies[i], &silentDone] {
                // At least one full series, and on until the silent series are over.
                while (tally.sent < 3 || !silentDone) {
                    EchoReply reply;
                    ++tally.sent;
                    if (SendEcho(tally.target, reply, 30, 1000, 32, 0, 0)) {
                        ++tally.answered;
                        tally.fromElsewhere += reply.m_address != AddressOf(tally.target.c_str());
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        }
        std::vector<std::thread> silentThreads;
        for (std::size_t i = 0; i < silent.size(); ++i) {
            silentThreads.emplace_back([&, i] {
                silentResults[i] = PingHost(silent[i], 3);
                silentErrors[i] = LastEchoError();
            });
        }
        for (std::thread& thread : silentThreads) {
            thread.join();
        }
        silentDone = true;
        for (std::thread& thread : threads) {
            thread.join();
        }

        for (std::size_t i = 0; i < silent.size(); ++i) {
            EXPECT_EQ(silentResults[i], ProbeResult::NoAnswer) << silent[i];
            // Each thread keeps its own reason.
            EXPECT_EQ(silentErrors[i], EchoError::TimedOut) << silent[i];
        }
        for (const AnsweringTally& tally : tallies) {
            EXPECT_GE(tally.sent, 3) << tally.target;
            EXPECT_EQ(tally.answered, tally.sent) << tally.target;
            EXPECT_EQ(tally.fromElsewhere, 0) << tally.target;
        }
    });
}

// An echo request as it arrived at the peer.
struct CapturedRequest {
    std::uint8_t tos = 0;
    std::uint8_t ttl = 0;
    bool dontFragment = false;
    std::vector<std::uint8_t> payload;
};

// Echo requests reaching the peer, read from a raw ICMP socket opened in its namespace.
std::vector<CapturedRequest> ReadCapturedRequests(int fd) {
    std::vector<CapturedRequest> seen;
    std::vector<std::uint8_t> packet(65536);
    for (;;) {
        const ssize_t length = recv(fd, packet.data(), packet.size(), MSG_DONTWAIT);
        if (length <= 0) {
            return seen;
        }
        const std::size_t headerSize = std::size_t{packet[0] & 0x0fu} * 4;
        if (static_cast<std::size_t>(length) < headerSize + 8 || packet[headerSize] != 8) {
            continue; // not an echo request
        }
        CapturedRequest request;
        request.tos = packet[1];
        request.ttl = packet[8];
        request.dontFragment = (packet[6] & 0x40) != 0;
        request.payload.assign(packet.begin() + static_cast<std::ptrdiff_t>(headerSize + 8),
                               packet.begin() + length);
        seen.push_back(request);
    }
}

TEST_P(RealEcho, RequestsCarryTheProgramsParameters) {
    int capture = -1;
    ASSERT_TRUE(m_link.peer.RunInside(
        [&] { capture = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP); }));
    ASSERT_GE(capture, 0) << std::strerror(errno);

    Local([] { EXPECT_EQ(PingHost(VethLink::kPeerAddress, 3), ProbeResult::Answered); });

    const std::vector<CapturedRequest> seen = ReadCapturedRequests(capture);
    close(capture);
    ASSERT_EQ(seen.size(), 3u);
    for (const CapturedRequest& request : seen) {
        EXPECT_EQ(request.ttl, 30);
        EXPECT_EQ(request.tos, 0);
        EXPECT_FALSE(request.dontFragment);
        EXPECT_EQ(request.payload.size(), 32u);
        EXPECT_THAT(request.payload, Each(0x45));
    }
}

// The peer routes 203.0.113.0/25 nowhere and 203.0.113.128/25 back to us: the first gives
// "host unreachable", the second, with a time to live of 1, "time exceeded".
class RealIcmpError : public RealEcho {
protected:
    void SetUp() override {
        RealEcho::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(m_link.peer.Exec("sysctl -qw net.ipv4.ip_forward=1"), 0);
        ASSERT_TRUE(m_link.peer.Ip("route add unreachable 203.0.113.0/25"));
        ASSERT_TRUE(m_link.peer.Ip("route add 203.0.113.128/25 via " +
                                   std::string(VethLink::kLocalAddress)));
        ASSERT_TRUE(
            m_link.local.Ip("route add 203.0.113.0/24 via " + std::string(VethLink::kPeerAddress)));
    }

    // One echo straight through the service must come back as one record from the peer with
    // `status` and no data.
    void ExpectErrorRecord(const char* target, std::uint8_t ttl, EchoError status) {
        Local([&] {
            const IcmpEntries service = PlatformIcmpEntries();
            const IcmpHandle handle = service.create();
            ASSERT_NE(handle, nullptr);
            const std::vector<std::uint8_t> request(32, 0x45);
            std::vector<std::uint8_t> buffer(kIcmpEchoRecordSize + 32);
            const std::uint32_t records =
                service.sendEcho(handle, AddressOf(target), request.data(), 32, {ttl, 0, 0},
                                 buffer.data(), static_cast<std::uint32_t>(buffer.size()), 1000);
            service.close(handle);
            IcmpEchoRecord record;
            std::memcpy(&record, buffer.data(), sizeof record);
            ASSERT_EQ(records, 1u);
            EXPECT_EQ(record.status, status);
            EXPECT_EQ(record.address, AddressOf(VethLink::kPeerAddress));
            EXPECT_EQ(record.dataSize, 0);
        });
    }
};

TEST_P(RealIcmpError, UnreachableIsARecordWithoutData) {
    ExpectErrorRecord("203.0.113.5", 30, EchoError::HostUnreachable);
}

TEST_P(RealIcmpError, TimeExceededIsARecordWithoutData) {
    ExpectErrorRecord("203.0.113.200", 1, EchoError::TtlExpiredInTransit);
}

TEST_P(RealIcmpError, ErrorRecordIsNoAnswer) {
    Local([&] {
        EXPECT_EQ(PingHost("203.0.113.5", 1), ProbeResult::NoAnswer);
        EXPECT_EQ(LastEchoError(), EchoError::HostUnreachable);
    });
}

// The lab of the shared answer cases: the peer holds the target 198.51.100.2, refuses echoes
// to 198.51.100.3 with an error of its own sent from that address, and routes 203.0.113.0/24
// nowhere; 198.51.100.77 is on the link with nobody there, 198.51.100.99 a static neighbour
// nobody answers for.
class EchoAnswerRule : public testing::TestWithParam<std::tuple<EchoAnswerCase, IcmpSocketKind>> {
protected:
    void SetUp() override {
        QUILLON_REQUIRE_NETNS();
        ASSERT_TRUE(m_link.Ok()) << "could not set up the veth pair";
        if (std::get<1>(GetParam()) == IcmpSocketKind::Datagram) {
            ASSERT_TRUE(AllowDatagramSockets(m_link.local));
        }
        const std::string peerIf = m_link.peerIf;
        ASSERT_EQ(m_link.peer.Exec("sysctl -qw net.ipv4.ip_forward=1"), 0);
        ASSERT_TRUE(m_link.peer.Ip("route add unreachable 203.0.113.0/24"));
        ASSERT_TRUE(
            m_link.local.Ip("route add 203.0.113.0/24 via " + std::string(VethLink::kPeerAddress)));
        // The refusing address: echoes to it meet an "unreachable" rule ahead of the local
        // table (ARP is no ICMP and still gets answered), and errors to us leave from it.
        ASSERT_TRUE(m_link.peer.Ip("addr add 198.51.100.3/24 dev " + peerIf));
        ASSERT_TRUE(m_link.peer.Ip("rule add pref 100 lookup local"));
        ASSERT_TRUE(m_link.peer.Ip("rule del pref 0"));
        ASSERT_TRUE(m_link.peer.Ip("rule add pref 10 iif " + peerIf +
                                   " to 198.51.100.3 ipproto icmp unreachable"));
        ASSERT_TRUE(
            m_link.peer.Ip("route add 198.51.100.1/32 dev " + peerIf + " src 198.51.100.3"));
        ASSERT_TRUE(m_link.local.Ip("neigh replace " + std::string(VethLink::kSilentAddress) +
                                    " lladdr 02:00:5e:00:53:01 nud permanent dev " +
                                    m_link.localIf));
    }

    static const char* TargetOf(EchoResponder responder) {
        switch (responder) {
        case EchoResponder::Target:
            return VethLink::kPeerAddress;
        case EchoResponder::TargetRefuses:
            return "198.51.100.3";
        case EchoResponder::Router:
            return "203.0.113.5";
        case EchoResponder::ThisComputer:
            return "198.51.100.77";
        case EchoResponder::Nobody:
            break;
        }
        return VethLink::kSilentAddress;
    }

    VethLink m_link;
};

TEST_P(EchoAnswerRule, AnAnswerIsAReplyOrAnErrorFromTheTargetItself) {
    const EchoAnswerCase& c = std::get<0>(GetParam());
    const char* target = TargetOf(c.responder);
    ASSERT_TRUE(m_link.local.RunInside([&] {
        EchoReply reply;
        SetLastEchoError(EchoError::None);
        const bool answered = SendEcho(target, reply, 30, c.timeoutMs, 32, 0, 0);
        EXPECT_EQ(answered, c.answered) << "echo error " << static_cast<int>(LastEchoError());
        if (answered) {
            EXPECT_EQ(reply.m_address, AddressOf(target));
            EXPECT_EQ(reply.m_status, c.status);
        } else {
            EXPECT_EQ(LastEchoError(), c.status);
            EXPECT_EQ(reply.m_address, 0u); // untouched
        }
    }));
}

const char* KindText(IcmpSocketKind kind) {
    return kind == IcmpSocketKind::Datagram ? "DatagramSocket" : "RawSocket";
}

std::string KindName(const testing::TestParamInfo<IcmpSocketKind>& info) {
    return KindText(info.param);
}

} // namespace

void PrintTo(IcmpSocketKind kind, std::ostream* out) {
    *out << KindText(kind);
}

namespace {

INSTANTIATE_TEST_SUITE_P(Sockets, RealEcho,
                         testing::Values(IcmpSocketKind::Datagram, IcmpSocketKind::Raw), KindName);
INSTANTIATE_TEST_SUITE_P(Sockets, RealIcmpError,
                         testing::Values(IcmpSocketKind::Datagram, IcmpSocketKind::Raw), KindName);
INSTANTIATE_TEST_SUITE_P(Cases, EchoAnswerRule,
                         testing::Combine(testing::ValuesIn(kEchoAnswerCases),
                                          testing::Values(IcmpSocketKind::Datagram,
                                                          IcmpSocketKind::Raw)),
                         [](const auto& caseInfo) {
                             return std::string(std::get<0>(caseInfo.param).name) + "_" +
                                    KindText(std::get<1>(caseInfo.param));
                         });

// Capabilities belong to each thread: dropping CAP_NET_RAW here leaves the test process alone.
bool DropRawSocketCapability() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    data[0].effective &= ~(1u << CAP_NET_RAW);
    return syscall(SYS_capset, &header, data) == 0;
}

TEST(RealEchoSocket, NeitherSocketAllowedFailsWithTheReason) {
    QUILLON_REQUIRE_NETNS();
    TestNetns netns("net-noraw");
    ASSERT_TRUE(netns.Ok());
    ASSERT_TRUE(netns.RunInside([] {
        ASSERT_TRUE(DropRawSocketCapability());
        EXPECT_EQ(PlatformIcmpEntries().create(), nullptr);
        EXPECT_EQ(LastEchoError(), EchoError::PermissionDenied);
        EXPECT_EQ(PingHost("127.0.0.1", 1), ProbeResult::NotAllowed);
    }));
}

} // namespace
