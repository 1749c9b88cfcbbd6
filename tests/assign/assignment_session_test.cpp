#include "assign/assignment_session.h"
#include "assign/progress.h"
#include "fake_system_services.h"
#include "net/address_text.h"
#include "net/local_addresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The kinds of the events a session reported, in order.
class KindsSeen final : public ProgressSink {
public:
    std::vector<ProgressKind> kinds;
    void OnProgress(const ProgressEvent& event) override {
        if (!IsDetail(event.kind)) {
            kinds.push_back(event.kind);
        }
    }
};

std::vector<std::string> Texts(const std::vector<Ipv4>& addresses) {
    std::vector<std::string> texts;
    for (const Ipv4 address : addresses) {
        texts.push_back(FormatIpv4(address));
    }
    return texts;
}

// A front end that checks what it was given before start-up, then starts and runs: the
// interfaces are read once for all of it, and each try's note names the interface of its
// adapter as read then.
TEST(AssignmentSession, ReadsTheInterfacesOnce) {
    FakeSystemServices services;
    services.addresses = {"198.51.100.7", "192.0.2.10"};
    services.numberedInterfaces = true;
    AssignmentSession session(services);
    ASSERT_TRUE(session.ReadInterfaces());
    ASSERT_NE(session.Holding(*ParseIpv4("192.0.2.10")), nullptr);
    KindsSeen seen;
    EXPECT_TRUE(session.Start(seen).Ready());
    EXPECT_THAT(seen.kinds, ElementsAre(ProgressKind::Ready));
    AssignmentRequest request;
    request.mac = *ParseMac("00-1A-2B-3C-4D-5E");
    request.target = *ParseIpv4("192.0.2.77");
    request.adapters = session.AdaptersFor(request.target, kMaxLocalAddresses);
    EXPECT_EQ(session.Assign(request, seen).outcome, AssignmentOutcome::Failed);
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "discover"), 1);
    // 192.0.2.10 (eth1, interface 2) first: its subnet holds the wanted address.
    EXPECT_THAT(services.triedInterfaces, ElementsAre(2u, 1u));
}

// The readiness as a value: what start-up found, and what it undid.
TEST(AssignmentSession, ReportsItsReadiness) {
    FakeSystemServices services;
    services.addresses = {"198.51.100.7", "192.0.2.10"};
    services.otherInterfaces = {IdleTunnel("tun0", "10.8.0.2")};
    services.notWorking = {"echo requests are not allowed"};
    services.interruptedRuns = {"192.0.2.60"};
    AssignmentSession session(services);
    KindsSeen seen;
    const SessionReadiness& readiness = session.Start(seen);
    EXPECT_TRUE(readiness.Ready());
    EXPECT_EQ(readiness.adapters.size(), 2u);
    EXPECT_EQ(readiness.ownSubnets.size(), 3u); // the idle tunnel's too
    EXPECT_EQ(readiness.toolDir, services.toolDir);
    EXPECT_THAT(readiness.warnings, ElementsAre("echo requests are not allowed"));
    EXPECT_THAT(Texts(readiness.undone), ElementsAre("192.0.2.60"));
    EXPECT_THAT(seen.kinds, ElementsAre(ProgressKind::LeftoversUndone, ProgressKind::Ready,
                                        ProgressKind::StartUpWarning));
}

TEST(AssignmentSession, NotReadyWithoutAnAdapterOrATool) {
    FakeSystemServices services;
    services.addresses = {};
    services.missingToolLines = {"Arp.exe not found!"};
    AssignmentSession session(services);
    KindsSeen seen;
    const SessionReadiness& readiness = session.Start(seen);
    EXPECT_FALSE(readiness.Ready());
    EXPECT_FALSE(readiness.toolsFound);
    EXPECT_THAT(readiness.undone, IsEmpty());
    EXPECT_THAT(seen.kinds, ElementsAre(ProgressKind::ToolMissing, ProgressKind::AdaptersLeftOut,
                                        ProgressKind::NotAvailable, ProgressKind::StartUpFailed));
}

// The adapters a user names are tried as named, in that order, whatever the wanted address
// and whether or not they would be chosen; at most five.
TEST(AssignmentSession, NamedAdaptersAreTriedAsNamedWhateverTheyAre) {
    FakeSystemServices services;
    services.addresses = {"198.51.100.7", "192.0.2.10", "192.0.2.11",
                          "192.0.2.12",   "192.0.2.13", "192.0.2.14"};
    services.otherInterfaces = {IdleTunnel("tun0", "192.0.2.200")};
    AssignmentSession session(services);
    KindsSeen seen;
    const std::vector<Ipv4> named{*ParseIpv4("192.0.2.200"), *ParseIpv4("192.0.2.14"),
                                  *ParseIpv4("198.51.100.7")};
    EXPECT_TRUE(session.Start(seen, named).Ready());
    EXPECT_THAT(Texts(session.AdaptersFor(*ParseIpv4("192.0.2.77"), kMaxLocalAddresses)),
                ElementsAre("192.0.2.200", "192.0.2.14", "198.51.100.7"));

    AssignmentSession chosen(services);
    chosen.Start(seen);
    EXPECT_THAT(
        Texts(chosen.AdaptersFor(*ParseIpv4("198.51.100.9"), kMaxLocalAddresses)),
        ElementsAre("198.51.100.7", "192.0.2.10", "192.0.2.11", "192.0.2.12", "192.0.2.13"));
}

} // namespace
