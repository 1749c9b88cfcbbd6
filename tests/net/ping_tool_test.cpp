/*
 * Runs the built ping program as a child process and checks its exit status and printed text. The
 * first group sends real echoes from the local end of a VethLink, to a peer that answers or to a
 * silent address; the second gives bad command lines through a plain shell.
 */
#include "veth_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;

struct ToolRun {
    // Differs from the statuses the cases expect, so a run that never set it cannot pass.
    int status = -1;
    std::string output; // standard output and error
};

ToolRun RunPing(const TestNetns& netns, const std::string& arguments) {
    ToolRun run;
    run.status =
        netns.ExecCapture(std::string(QUILLON_PING_TOOL) + " " + arguments + " 2>&1", run.output);
    return run;
}

struct ToolCase {
    const char* name;
    std::string arguments;
    int status;
    std::vector<std::string> expectedLines;
};

void PrintTo(const ToolCase& c, std::ostream* out) {
    *out << c.arguments;
}

// These must stay above kToolCases: objects in one file are initialised from top to bottom, and
// the table joins these strings to its arguments.
const std::string kPeer = VethLink::kPeerAddress;
const std::string kSilent = VethLink::kSilentAddress;

const ToolCase kToolCases[] = {
    {"AnsweringPeerExitsZero",
     "-n 2 -w 1000 " + kPeer,
     0,
     {"Pinging 198.51.100.2 with 32 bytes of data:", "Reply from 198.51.100.2: bytes=32 time",
      "Sent = 2, Received = 2, Lost = 0 (0% loss)"}},
    {"SilentAddressExitsOne",
     "-n 1 -w 300 " + kSilent,
     1,
     {"Request timed out.", "Sent = 1, Received = 0, Lost = 1 (100% loss)"}},
    {"OptionsAreTaken", "-l 1000 -i 64 -n 1 " + kPeer, 0, {"bytes=1000"}},
};

class PingTool : public testing::TestWithParam<ToolCase> {};

TEST_P(PingTool, ReportsEachEchoAndExitsByTheLast) {
    QUILLON_REQUIRE_NETNS();
    // Each case gets its own link, so no neighbour entry or traffic carries over from the case
    // before.
    VethLink link;
    ASSERT_TRUE(link.Ok());
    const ToolCase& c = GetParam();
    const ToolRun run = RunPing(link.local, c.arguments);
    EXPECT_EQ(run.status, c.status) << run.output;
    // Only fragments are compared, as the round-trip time in a reply line varies from run to run.
    for (const std::string& line : c.expectedLines) {
        EXPECT_THAT(run.output, HasSubstr(line));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PingTool, testing::ValuesIn(kToolCases),
                         [](const auto& param) { return std::string(param.param.name); });

class PingToolUsage : public testing::TestWithParam<const char*> {};

// A bad command line sends nothing and exits 2 with the usage on standard error, so this runs
// without a namespace.
TEST_P(PingToolUsage, BadArgumentsExitTwo) {
    std::string output;
    const int status =
        RunShell(std::string(QUILLON_PING_TOOL) + " " + GetParam() + " 2>&1 >/dev/null", &output);
    EXPECT_EQ(status, 2);
    EXPECT_THAT(output, HasSubstr("Usage: ping"));
}

// Covers a missing address or option value, a value that is no number, an unknown option, a second
// address and numbers out of range, such as 256 for -i, which is one more than a byte holds.
INSTANTIATE_TEST_SUITE_P(Cases, PingToolUsage,
                         testing::Values("", "-n", "-n 0 198.51.100.2", "-n x 198.51.100.2",
                                         "-i 256 198.51.100.2", "-l 65501 198.51.100.2",
                                         "-w -1 198.51.100.2", "-w 0 198.51.100.2",
                                         "-x 1 198.51.100.2", "198.51.100.2 198.51.100.3", "-n 1"));

} // namespace
