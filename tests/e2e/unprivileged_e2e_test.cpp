// quillon-cli as the people who use it: a user other than root, from a tree set up as an
// installation sets it up (the arp and route tools belong to the tools' group and carry
// CAP_NET_ADMIN), with echo requests allowed to the tools' group alone, as the package allows
// them on a stock Debian 12, or to no group at all, Debian's default.
#include "e2e/cli_lab.h"
#include "support/netns.h"
#include "support/run_as_user.h"

#include <grp.h>
#include <gtest/gtest.h>

namespace {

struct AsUser {
    bool member = true;
    // The tools' group alone, as the package sets it where no group was admitted.
    std::string pingGroups =
        std::to_string(kTestToolsGroup) + " " + std::to_string(kTestToolsGroup);
};

LabRun RunCliAs(const AsUser& user, const std::string& target = kTarget) {
    std::vector<std::string> command{QUILLON_AS_TOOLS_MEMBER_SCRIPT};
    if (!user.member) {
        command.push_back("--not-member");
    }
    command.insert(command.end(), {"--ping-groups", user.pingGroups, QUILLON_TEST_TOOL_DIR,
                                   CliPath(), kDeviceMac, target});
    return RunInLab({}, command, target);
}

class UnprivilegedEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        QUILLON_REQUIRE_NETNS();
        if (const std::string reason = RunAsUserUnavailableReason("/tmp"); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }
};

constexpr std::string_view kNoEchoes = "Echo requests are not allowed for this user: "
                                       "net.ipv4.ping_group_range (now \"";

// Nothing of the computer's tables changed: the run stopped before its first change.
void ExpectTablesUnchanged(const LabRun& run) {
    EXPECT_EQ(run.neighAfter, run.neighBefore);
    EXPECT_EQ(run.routeAfter, run.routeBefore);
    EXPECT_EQ(run.permanentAfter, "");
}

TEST_F(UnprivilegedEndToEnd, AMemberOfTheToolsGroupAssignsTheAddress) {
    ExpectAssignedThroughTheOnlyAdapter(RunCliAs({}));
}

// A device still at its factory address on another private subnet, which nothing routes, is a
// member's to set; the device is never asked again afterwards, since no subnet of the adapter
// holds the address.
TEST_F(UnprivilegedEndToEnd, AMemberSetsAFactoryAddressOnAnotherPrivateSubnet) {
    const std::string factory = "192.168.77.50";
    const LabRun run = RunCliAs({}, factory);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    std::vector<std::string> expected{"Ready!"};
    for (const std::string& line : SuccessLines(kAdapter, factory)) {
        expected.push_back(line);
    }
    EXPECT_EQ(run.out, expected) << Transcript(run);
    EXPECT_TRUE(Contains(run.deviceLog, "took " + factory)) << run.deviceLog;
    ExpectNothingLeftFor(run, factory);
}

// A public address off the adapter's subnet is not: the computer's traffic to it goes through
// a gateway, or nowhere. Each try is refused by the tools with the reason, nothing reaches the
// device and nothing is left.
TEST_F(UnprivilegedEndToEnd, AMemberCannotSetAnAddressOffTheSubnet) {
    const LabRun run = RunCliAs({}, kTargetElsewhere);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 1) << Transcript(run);
    const std::string why = kTargetElsewhere + " is neither on the subnet of lan0 nor a private, "
                            "link-local or shared address; only root may do that";
    // The tools' lines come under the try's step, before its echoes.
    const std::vector<std::string> expected{
        "Ready!",
        "Checking for an existing IP at: " + kTargetElsewhere,
        "Using Ethernet adapter: " + kAdapter,
        "    - Assigning target IP address",
        "    - arp: The ARP entry addition was refused: " + why,
        "    - route: The route addition was refused: " + why,
        "    - Verifying target IP address",
        "    - SETTING FAILED",
        "Seting Failed !",
        NextAfterNoAnswer()};
    EXPECT_EQ(run.out, expected) << Transcript(run);
    EXPECT_FALSE(Contains(run.deviceLog, "took")) << run.deviceLog;
    ExpectNothingLeftFor(run, kTargetElsewhere);
}

// Start-up already knows the tools cannot change the tables: quillon-cli stops there as not
// ready, before its check.
TEST_F(UnprivilegedEndToEnd, SomeoneOutsideTheGroupIsToldWhyAndNothingChanges) {
    const LabRun run = RunCliAs({.member = false});
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 3) << Transcript(run);
    const std::string why = "The ARP and route tools cannot change the tables: add yourself to "
                            "the group quillon and log in again, or run as root";
    // Echoes are the tools' group's alone too.
    ASSERT_GE(run.out.size(), 3u) << Transcript(run);
    const std::string noEchoes = run.out[2];
    EXPECT_TRUE(noEchoes.starts_with(kNoEchoes)) << noEchoes;
    EXPECT_EQ(run.out, (std::vector<std::string>{"Ready!", why, noEchoes})) << Transcript(run);
    EXPECT_EQ(run.err, (std::vector<std::string>{"warning: " + why, "warning: " + noEchoes}));
    EXPECT_FALSE(Contains(run.deviceLog, "echo")) << run.deviceLog;
    ExpectTablesUnchanged(run);
}

TEST_F(UnprivilegedEndToEnd, WithoutEchoesTheRunStopsBeforeAnyChange) {
    const LabRun run = RunCliAs({.pingGroups = "1 0"}); // Debian's default
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 1) << Transcript(run);
    // The command admits the group quillon where this machine has one, else the user's own.
    const group* named = getgrnam("quillon");
    const std::string whose = named != nullptr ? "the group quillon" : "this user's group";
    const std::string gid = std::to_string(named != nullptr ? named->gr_gid : kTestUserGroup);
    const std::string why = std::string(kNoEchoes) +
                            "1 0\") admits none of this user's groups; an administrator admits " +
                            whose + " with: sudo sysctl -w net.ipv4.ping_group_range=\"" + gid +
                            " " + gid + "\" (and the same line in /etc/sysctl.d to keep it)";
    const std::string alert =
        "Cannot check for an existing IP at " + kTarget + ": echo requests are not allowed";
    EXPECT_EQ(run.out, (std::vector<std::string>{
                           "Ready!", why, "Checking for an existing IP at: " + kTarget, alert}))
        << Transcript(run);
    EXPECT_EQ(run.err, (std::vector<std::string>{"warning: " + why, "warning: " + alert}));
    EXPECT_FALSE(Contains(run.deviceLog, "took")) << run.deviceLog;
    ExpectTablesUnchanged(run);
}

} // namespace
