// quillon-cli(1) against the program: the JSON objects have the fields the page lists, every
// outcome the program can give is in its table of outcomes and none other, and the exit
// statuses it documents are those the program returns.
#include "app/cli_run.h"
#include "assign/batch_report.h"
#include "assign/deferred_termination.h"
#include "counted_interrupts.h"
#include "fake_system_services.h"
#include "support/captured_stream.h"
#include "support/man_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ::testing::UnorderedElementsAreArray;

// Parses the page on the first call and keeps the result for the life of the process, so the tests
// share one parsed map and may hold references into it.
const auto& Documented() {
    static const auto tags = ManPageTags(QUILLON_CLI_MAN_PAGE);
    return tags;
}

// An unknown place gives an empty list instead of a failure. A comparison with a non-empty list
// then fails by showing nothing on the page's side.
std::vector<std::string> Tags(const std::string& place) {
    const auto found = Documented().find(place);
    return found == Documented().end() ? std::vector<std::string>{} : found->second;
}

// Kept by hand: an outcome added to the enumeration has to be added here too, since the table test
// sees only what this list holds.
constexpr AssignmentOutcome kEveryOutcome[] = {
    AssignmentOutcome::Complete,          AssignmentOutcome::AlreadySet,
    AssignmentOutcome::Failed,            AssignmentOutcome::AddressInUse,
    AssignmentOutcome::InvalidMac,        AssignmentOutcome::BlankAddress,
    AssignmentOutcome::InvalidAddress,    AssignmentOutcome::EchoesUnavailable,
    AssignmentOutcome::ToolsUnavailable,  AssignmentOutcome::Stopped,
    AssignmentOutcome::AnotherRun,
};

TEST(DocumentedOutput, TheOutcomeTableIsTheOutcomesTheProgramGives) {
    std::vector<std::string> given;
    for (const AssignmentOutcome outcome : kEveryOutcome) {
        const std::string key(OutcomeKey(outcome));
        // Outcomes may share a key. Each key is kept once because the matcher below pairs elements
        // one to one, so a repeated key would need a repeated row on the page.
        if (std::find(given.begin(), given.end(), key) == given.end()) {
            given.push_back(key);
        }
    }
    EXPECT_THAT(Tags("JSON OUTPUT/Outcomes"), UnorderedElementsAreArray(given));
}

TEST(DocumentedOutput, TheObjectsHaveTheDocumentedFieldsInOrder) {
    BatchDeviceState state;
    state.device.line = 1;
    state.device.mac = *ParseMac("02-51-00-00-00-01");
    state.device.ip = *ParseIpv4("192.0.2.50");
    state.phase = BatchPhase::Done;
    // Tells a page or section that was not found apart from a wrong list of fields, and prints the
    // page's path.
    ASSERT_FALSE(Tags("JSON OUTPUT/Device object").empty()) << QUILLON_CLI_MAN_PAGE;
    // Plain equality of vectors, so the order of the fields counts as well as their names.
    EXPECT_EQ(JsonKeys(DeviceJson(state)), Tags("JSON OUTPUT/Device object"));
    EXPECT_EQ(JsonKeys(SummaryJson({state}, 1.0, 1)), Tags("JSON OUTPUT/Summary object"));
}

// Each documented status, and a run that ends with it.
TEST(DocumentedOutput, TheExitStatusesAreThoseTheProgramReturns) {
    const std::vector<std::string> args{"0a:1b:2c:3d:4e:5f", "192.0.2.50"};
    // Gives each run fresh streams and returns only the exit status; what the run prints is
    // dropped.
    const auto run = [&](FakeSystemServices& services, const std::vector<std::string>& words) {
        const CapturedStream out;
        const CapturedStream err;
        return RunCli(words, services, out.File(), err.File());
    };
    std::vector<std::string> returned;

    FakeSystemServices answering;
    // The check for an existing holder gets no answer and the try gets one, so this run sets the
    // device.
    answering.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    returned.push_back(std::to_string(run(answering, args)));

    FakeSystemServices silent;
    returned.push_back(std::to_string(run(silent, args)));

    FakeSystemServices any;
    // The address is left out, so the command line itself is incomplete.
    returned.push_back(std::to_string(run(any, {"0a:1b:2c:3d:4e:5f"})));

    FakeSystemServices noTool;
    noTool.missingToolLines = {"Arp.exe not found!"};
    returned.push_back(std::to_string(run(noTool, args)));

    // Ctrl+C while a run holds the request back: the status the process then ends with.
    {
        // Declared before the holder so that it is destroyed after it: the request held back is
        // delivered when `holding` ends, and must still be counted then instead of ending the test
        // process.
        const CountedInterrupts interrupts;
        const DeferredTermination holding;
        interrupts.Raise();
        // No devices are passed, so the status can come only from the interrupt being held back.
        returned.push_back(std::to_string(BatchExitStatus({})));
    }
    // Compared in order: the page has to list its statuses in the order of the runs above.
    EXPECT_EQ(returned, Tags("EXIT STATUS"));
}

// What start-up knows cannot work stops quillon-cli before any change, as not ready.
TEST(DocumentedOutput, ToolsThatCannotChangeTheTablesMeanNotReady) {
    FakeSystemServices services;
    services.notWorking = {"The ARP and route tools cannot change the tables: join the group"};
    services.toolsCanChange = false;
    const CapturedStream out;
    const CapturedStream err;
    const std::vector<std::string> args{"0a:1b:2c:3d:4e:5f", "192.0.2.50"};
    EXPECT_EQ(RunCli(args, services, out.File(), err.File()), kCliNotReady);
    // Other calls may be made; only echoes and the two table tools would show that the run had
    // begun.
    for (const std::string& call : services.calls) {
        EXPECT_FALSE(call.starts_with("ping") || call.starts_with("arp") ||
                     call.starts_with("route"))
            << call;
    }
    EXPECT_EQ(err.Lines(), (std::vector<std::string>{"warning: The ARP and route tools cannot "
                                                     "change the tables: join the group"}));
}

} // namespace
