// The Windows echo binding against a real network: Wine's (or Windows') ICMP service sending
// through a veth wire to a peer namespace. Only tests/win/icmp_in_netns.sh runs this program,
// inside the namespaces it makes, with a Wine prefix booted there; anywhere else it sends
// nothing.
#include "net/echo_error.h"
#include "net/echo_probe.h"
#include "net/icmp_library.h"
#include "support/echo_answer_cases.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

// The addresses of the namespaces icmp_in_netns.sh makes.
constexpr const char* kPeer = "198.51.100.2";   // answers every echo
constexpr const char* kSilent = "198.51.100.9"; // a static neighbour nobody answers for
// Routed through the peer, which answers with an ICMP "host unreachable" error.
constexpr const char* kUnreachable = "203.0.113.5";
// The peer's address that refuses echoes with an error sent from itself.
constexpr const char* kRefusing = "198.51.100.3";
// On the link, nobody there: this computer gives up asking ARP for it.
constexpr const char* kNobodyThere = "198.51.100.77";

class IcmpWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* lab = std::getenv("QUILLON_ECHO_LAB");
        if (lab == nullptr || std::string(lab) != "1") {
            GTEST_SKIP() << "sends real echoes: run through tests/win/icmp_in_netns.sh only";
        }
        WSADATA data{};
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};

TEST_F(IcmpWinTest, BindsTheSystemsEchoLibrary) {
    EXPECT_TRUE(IcmpLibrary::Instance().IsBound());
}

TEST_F(IcmpWinTest, PeerAnswersEveryEchoOfASeries) {
    EXPECT_EQ(PingHost(kPeer, 3), ProbeResult::Answered);
}

TEST_F(IcmpWinTest, ReplyComesFromThePeerWithThePayloadEchoed) {
    EchoReply reply;
    ASSERT_TRUE(SendEcho(kPeer, reply, 30, 1000, 32, 0, 0));
    EXPECT_EQ(reply.m_address, inet_addr(kPeer));
    EXPECT_EQ(reply.m_status, EchoError::None);
    EXPECT_EQ(reply.m_dataSize, 32);
}

TEST_F(IcmpWinTest, SilentAddressFailsAfterTheTimeOut) {
    EchoReply reply;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendEcho(kSilent, reply, 30, 1000, 32, 0, 0));
    const auto waited = std::chrono::steady_clock::now() - start;
    // It waited for its answer, not gave up at once.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_EQ(LastEchoError(), EchoError::TimedOut);
    EXPECT_EQ(reply.m_address, 0u); // untouched
}

const char* TargetOf(EchoResponder responder) {
    switch (responder) {
    case EchoResponder::Target:
        return kPeer;
    case EchoResponder::TargetRefuses:
        return kRefusing;
    case EchoResponder::Router:
        return kUnreachable;
    case EchoResponder::ThisComputer:
        return kNobodyThere;
    case EchoResponder::Nobody:
        break;
    }
    return kSilent;
}

// The cases the Linux binding runs too: the same rule for what counts as an answer. The peer
// sends its ICMP errors to the computer at the rate Linux allows a destination (a burst of a few,
// then one a second), so these cases are the lab's only errors from it.
class EchoAnswerRule : public IcmpWinTest, public ::testing::WithParamInterface<EchoAnswerCase> {};

TEST_P(EchoAnswerRule, AnAnswerIsAReplyOrAnErrorFromTheTargetItself) {
    const EchoAnswerCase& c = GetParam();
    const char* target = TargetOf(c.responder);
    EchoReply reply;
    SetLastEchoError(EchoError::None);
    const bool answered = SendEcho(target, reply, 30, c.timeoutMs, 32, 0, 0);
    EXPECT_EQ(answered, c.answered) << "echo error " << static_cast<int>(LastEchoError());
    if (answered) {
        EXPECT_EQ(reply.m_address, inet_addr(target));
        EXPECT_EQ(reply.m_status, c.status);
    } else {
        EXPECT_EQ(LastEchoError(), c.status);
        EXPECT_EQ(reply.m_address, 0u); // untouched
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EchoAnswerRule, ::testing::ValuesIn(kEchoAnswerCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
