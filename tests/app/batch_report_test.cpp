/*
 * Builds batch device states by hand and checks the exact text, JSON and terminal output made from
 * them. The builders replay progress events through NoteProgress and then set phase, outcome and
 * times directly, so a test can alter a single field and see what depends on it. Times are passed
 * in and no clock is read, which keeps the printed seconds exact. A live view remembers what it
 * drew last, so the order of Update calls within a test matters.
 */
#include "app/batch_live_view.h"
#include "assign/batch_report.h"
#include "assign/progress.h"
#include "net/address_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using std::chrono::milliseconds;

// One hour past the clock's epoch, so a started device differs from one whose time is a default
// time_point.
const BatchClock::time_point kStart = BatchClock::time_point{} + std::chrono::hours(1);

// One step of a run towards `target`, through `adapter` where it names one.
ProgressEvent Step(ProgressKind kind, const char* target, const char* adapter = "0.0.0.0") {
    // Both address texts must parse, as the results are dereferenced without a check.
    ProgressEvent event;
    event.kind = kind;
    event.target = *ParseIpv4(target);
    event.adapter = *ParseIpv4(adapter);
    // The MAC is device 1's whichever device the step is noted for. The one test that compares the
    // status lines holding it uses Set(1), where the two agree.
    event.mac = *ParseMac("02-51-00-00-00-01");
    return event;
}

BatchDevice Device(int n) {
    BatchDevice device;
    device.line = n;
    device.mac = *ParseMac("02-51-00-00-00-" + std::string(n < 10 ? "0" : "") + std::to_string(n));
    device.ip = FromOctets({192, 0, 2, static_cast<std::uint8_t>(49 + n)});
    return device;
}

// Phase and start time keep their defaults, which the live view shows as "waiting".
BatchDeviceState Waiting(int n) {
    BatchDeviceState state;
    state.device = Device(n);
    return state;
}

// A device whose run went through `steps` and ended with `outcome` after `ms`.
BatchDeviceState Finished(int n, AssignmentOutcome outcome, int ms,
                          const std::vector<ProgressEvent>& steps) {
    BatchDeviceState state;
    state.device = Device(n);
    state.started = kStart;
    // The steps go in before the outcome, so the values set below stand whatever NoteProgress made
    // of them. The adapters tried and the status lines come from this replay.
    for (const ProgressEvent& step : steps) {
        state.NoteProgress(step);
    }
    state.phase = BatchPhase::Done;
    state.outcome = outcome;
    // The reported duration is finished minus started: 6120 ms prints as "6.1 s" and 10 ms as "0.0
    // s".
    state.finished = kStart + milliseconds(ms);
    return state;
}

BatchDeviceState Set(int n) {
    return Finished(n, AssignmentOutcome::Complete, 3040,
                    {Step(ProgressKind::Checking, "192.0.2.50"),
                     Step(ProgressKind::TryingAdapter, "192.0.2.50", "192.0.2.1"),
                     Step(ProgressKind::Assigning, "192.0.2.50"),
                     Step(ProgressKind::Verifying, "192.0.2.50"),
                     Step(ProgressKind::Complete, "192.0.2.50")});
}

struct FinalCase {
    const char* name;
    BatchDeviceState state;
    std::string line;
};

// GoogleTest finds this overload by argument lookup and prints the case name when a test fails,
// instead of the bytes of the struct.
void PrintTo(const FinalCase& c, std::ostream* os) {
    *os << c.name;
}

class FinalLineTest : public testing::TestWithParam<FinalCase> {};

TEST_P(FinalLineTest, SaysHowTheDeviceEnded) {
    EXPECT_EQ(FinalLine(GetParam().state), GetParam().line);
}

// A run refused before its first step: no events, only the message text, which the final line
// gives as the reason for the failure.
BatchDeviceState NotStartedWithBox() {
    BatchDeviceState state = Finished(4, AssignmentOutcome::InvalidMac, 2, {});
    state.warnings.push_back("Invalid MAC address!");
    state.notes.push_back("Invalid MAC address!");
    return state;
}

// Done, but with outcome and times left at their defaults. That combination is reported as "not
// run" and counted apart from the failures.
BatchDeviceState NeverRun() {
    BatchDeviceState state;
    state.device = Device(6);
    state.phase = BatchPhase::Done;
    return state;
}

// The address is padded to 15 characters, the longest dotted IPv4 text, and two spaces follow, so
// the results line up. A Failed outcome with no message behind it reads "no answer".
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FinalLineTest,
    testing::Values(
        FinalCase{"Complete", Set(1),
                  "02-51-00-00-00-01  192.0.2.50       complete through 192.0.2.1  3.0 s"},
        FinalCase{"NoAnswer",
                  Finished(2, AssignmentOutcome::Failed, 6120,
                           {Step(ProgressKind::Checking, "192.0.2.51"),
                            Step(ProgressKind::TryingAdapter, "192.0.2.51", "192.0.2.1"),
                            Step(ProgressKind::TryFailed, "192.0.2.51"),
                            Step(ProgressKind::Failed, "192.0.2.51")}),
                  "02-51-00-00-00-02  192.0.2.51       failed: no answer  6.1 s"},
        FinalCase{"InUse",
                  Finished(3, AssignmentOutcome::AddressInUse, 10,
                           {Step(ProgressKind::Checking, "192.0.2.52"),
                            Step(ProgressKind::AddressInUse, "192.0.2.52")}),
                  "02-51-00-00-00-03  192.0.2.52       failed: address already in use  0.0 s"},
        FinalCase{"NotStartedSaysWhy", NotStartedWithBox(),
                  "02-51-00-00-00-04  192.0.2.53       failed: Invalid MAC address!  0.0 s"},
        FinalCase{"EchoesUnavailable", Finished(5, AssignmentOutcome::EchoesUnavailable, 1, {}),
                  "02-51-00-00-00-05  192.0.2.54       failed: echoes unavailable  0.0 s"},
        FinalCase{"NeverRun", NeverRun(),
                  "02-51-00-00-00-06  192.0.2.55       not run: interrupted"}));

TEST(BatchSummaryTest, CountsTheSetOnesAndListsTheOthers) {
    std::vector<BatchDeviceState> states;
    for (int n = 1; n <= 20; ++n) {
        states.push_back(Set(n));
    }
    // Index 4 is device 5 and index 11 is device 12. Only the outcome changes while the steps
    // still tell of a success, so the summary must go by the outcome.
    states[4].outcome = AssignmentOutcome::AddressInUse;
    states[11].outcome = AssignmentOutcome::Failed;
    EXPECT_EQ(SummaryLines(states),
              (std::vector<std::string>{
                  "18 of 20 set, 2 failed",
                  "  02-51-00-00-00-05  192.0.2.54       failed: address already in use",
                  "  02-51-00-00-00-12  192.0.2.61       failed: no answer"}));
    EXPECT_EQ(BatchExitStatus(states), 1);

    states[4].outcome = AssignmentOutcome::Complete;
    states[11].outcome = AssignmentOutcome::Complete;
    // With the two failures mended, a single device that never ran is enough to keep the exit
    // status at 1; taking it out again brings 0. The "not run" part appears only when its count is
    // not zero.
    states.push_back(NeverRun());
    EXPECT_EQ(SummaryLines(states).front(), "20 of 21 set, 0 failed, 1 not run");
    EXPECT_EQ(BatchExitStatus(states), 1);
    states.pop_back();
    EXPECT_EQ(BatchExitStatus(states), 0);
}

TEST(BatchJsonTest, DeviceObjectHoldsEverythingAScriptNeeds) {
    BatchDeviceState state = Set(1);
    state.warnings.push_back("Can't run ROUTE.EXE!");
    EXPECT_EQ(DeviceJson(state),
              "{\"type\":\"device\",\"line\":1,\"mac\":\"02-51-00-00-00-01\",\"ip\":\"192.0.2.50\","
              "\"adapter\":\"192.0.2.1\",\"outcome\":\"complete\",\"confirmed\":null,"
              "\"adapters_tried\":[\"192.0.2.1\"],\"holder_mac\":null,\"seconds\":3.040,"
              "\"status\":[\"Checking for an existing IP at: 192.0.2.50\","
              "\"Using Ethernet adapter: 192.0.2.1\",\"    - Assigning target IP address\","
              "\"    - Verifying target IP address\",\"    - COMPLETE\","
              "\"        MAC: 02-51-00-00-00-01\",\"        IP: 192.0.2.50\"],"
              "\"warnings\":[\"Can't run ROUTE.EXE!\"]}");

    // A failed device tried an adapter, but did not use one.
    state.outcome = AssignmentOutcome::Failed;
    EXPECT_NE(DeviceJson(state).find("\"adapter\":null,\"outcome\":\"failed\""), std::string::npos);

    // One device of each kind: set, never run, and the one changed to Failed above. The seconds
    // and the exit status are passed in by the caller, and 6.5 is written with three decimals.
    EXPECT_EQ(SummaryJson({Set(1), NeverRun(), state}, 6.5, 1),
              "{\"type\":\"summary\",\"devices\":3,\"set\":1,\"failed\":1,\"not_run\":1,"
              "\"unconfirmed\":0,\"seconds\":6.500,\"exit_status\":1,\"mistakes\":[]}");
}

// A device that already held its address counts as set; one that took it only while the
// static entry stood counts as set too, but is counted apart.
TEST(BatchJsonTest, AlreadySetAndConfirmationAreReported) {
    // The steps still hold a tried adapter, yet "adapter" must be null, because an address that
    // was already set was not assigned through it.
    BatchDeviceState already = Set(1);
    already.outcome = AssignmentOutcome::AlreadySet;
    const std::string alreadyJson = DeviceJson(already);
    EXPECT_NE(alreadyJson.find("\"adapter\":null,\"outcome\":\"already_set\",\"confirmed\":null"),
              std::string::npos)
        << alreadyJson;

    BatchDeviceState kept = Set(2);
    kept.confirmation = Confirmation::Confirmed;
    EXPECT_NE(DeviceJson(kept).find("\"confirmed\":true"), std::string::npos);
    BatchDeviceState lost = Set(3);
    lost.confirmation = Confirmation::NotConfirmed;
    EXPECT_NE(DeviceJson(lost).find("\"confirmed\":false"), std::string::npos);

    const std::vector<BatchDeviceState> states{already, kept, lost};
    // An unconfirmed device does not count as a failure, so the status stays 0 and the summary
    // lists no device below its first line.
    EXPECT_EQ(BatchExitStatus(states), 0);
    EXPECT_EQ(SummaryLines(states),
              (std::vector<std::string>{"3 of 3 set, 0 failed, 1 unconfirmed"}));
    EXPECT_NE(SummaryJson(states, 1.0, 0)
                  .find("\"set\":3,\"failed\":0,\"not_run\":0,"
                        "\"unconfirmed\":1,"),
              std::string::npos);
    EXPECT_NE(FinalLine(lost).find("complete through 192.0.2.1 (not confirmed)"), std::string::npos)
        << FinalLine(lost);
}

// The live view over a batch of three: the first finishes, then the second; the final lines
// go above, the rest is rewritten in place.
TEST(BatchLiveViewTest, RewritesOnlyTheDevicesStillGoing) {
    std::vector<BatchDeviceState> states{Waiting(1), Waiting(2), Waiting(3)};
    states[0].started = kStart;
    states[0].NoteProgress(Step(ProgressKind::Checking, "192.0.2.50"));

    BatchLiveView view;
    // The first drawing has nothing to move back over, so no cursor movement leads it. Each row
    // clears itself before its text, and the closing sequence clears whatever is below.
    EXPECT_EQ(view.Update(states, kStart + milliseconds(1200), 80, 24),
              "\x1b[2K02-51-00-00-00-01  192.0.2.50       checking  1.2 s\n"
              "\x1b[2K02-51-00-00-00-02  192.0.2.51       waiting\n"
              "\x1b[2K02-51-00-00-00-03  192.0.2.52       waiting\n"
              "\x1b[2K0/3 done, 0 failed\n"
              "\x1b[J");

    states[0] = Set(1);
    states[0].notes.push_back("Can't run ARP.EXE!");
    states[1].started = kStart + milliseconds(3040);
    states[1].NoteProgress(Step(ProgressKind::Checking, "192.0.2.51"));
    states[1].NoteProgress(Step(ProgressKind::TryingAdapter, "192.0.2.51", "192.0.2.1"));
    // Moves up four rows, the three devices and the progress line drawn before. At 40 columns live
    // rows are cut to 39 characters: 36 up to the result column, then "try" or "wai".
    EXPECT_EQ(view.Update(states, kStart + milliseconds(6100), 40, 24),
              "\r\x1b[4A"
              // A final line is broken to fit; the live ones are cut.
              "\x1b[2K02-51-00-00-00-01  192.0.2.50\n"
              "\x1b[2K    complete through 192.0.2.1  3.0 s\n"
              "\x1b[2K    warning: Can't run ARP.EXE!\n"
              "\x1b[2K02-51-00-00-00-02  192.0.2.51       try\n"
              "\x1b[2K02-51-00-00-00-03  192.0.2.52       wai\n"
              "\x1b[2K1/3 done, 0 failed\n"
              "\x1b[J");

    states[1] = Set(2);
    states[2] = Set(3);
    // Only three rows are moved over, two devices and the progress line, since the final lines of
    // device 1 must stay. Passing an earlier time changes nothing, as finished devices use their
    // own times.
    EXPECT_EQ(view.Update(states, kStart, 80, 24),
              "\r\x1b[3A"
              "\x1b[2K02-51-00-00-00-02  192.0.2.51       complete through 192.0.2.1  3.0 s\n"
              "\x1b[2K02-51-00-00-00-03  192.0.2.52       complete through 192.0.2.1  3.0 s\n"
              "\x1b[J");
    // Nothing left to draw: the cursor stays below the last final line.
    EXPECT_EQ(view.Update(states, kStart, 80, 24), "\x1b[J");
}

TEST(BatchLiveViewTest, SaysWhatHappensOnceTheUserAskedToStop) {
    std::vector<BatchDeviceState> states{Set(1), Waiting(2)};
    EXPECT_EQ(BatchLiveView().Update(states, kStart, 80, 24, true),
              "\x1b[2K02-51-00-00-00-01  192.0.2.50       complete through 192.0.2.1  3.0 s\n"
              "\x1b[2K02-51-00-00-00-02  192.0.2.51       waiting\n"
              "\x1b[2K1/2 done, 0 failed\n"
              "\x1b[2Kstopping: the running devices finish and clean up; no other starts\n"
              "\x1b[J");
}

TEST(BatchLiveViewTest, NeverDrawsMoreLinesThanTheScreenHolds) {
    std::vector<BatchDeviceState> states;
    for (int n = 1; n <= 30; ++n) {
        states.push_back(Waiting(n));
    }
    const std::string text = BatchLiveView().Update(states, kStart, 80, 6);
    std::size_t lines = 0;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    // Five rows on a screen of six leave the last one for the cursor after the final newline. They
    // are three devices, the "more" row for the other 27, and the progress line.
    EXPECT_EQ(lines, 5u);
    EXPECT_NE(text.find("\x1b[2K... and 27 more\n\x1b[2K0/30 done, 0 failed\n"),
              std::string::npos)
        << text;
}

// At any width every row written fits in one row of the terminal, and each redraw moves back
// over exactly the rows it wrote last, so nothing of it is left behind in the scrollback.
TEST(BatchLiveViewTest, FitsAnyWidthAndLeavesNoDebris) {
    for (const int columns : {20, 40, 60, 80, 132}) {
        std::vector<BatchDeviceState> states{Waiting(1), Waiting(2), Waiting(3), Waiting(4)};
        BatchLiveView view;
        int rowsBelow = 0; // live rows the last update left under the final ones
        for (std::size_t done = 0; done <= states.size(); ++done) {
            if (done > 0) {
                states[done - 1] =
                    Finished(static_cast<int>(done), AssignmentOutcome::ToolsUnavailable, 6000, {});
                // Long enough that the final line must be broken at the narrow widths.
                states[done - 1].notes.push_back("Can't run ROUTE.EXE, and a long reason why");
            }
            const std::string text = view.Update(states, kStart, columns, 24);
            const std::string up = "\r\x1b[" + std::to_string(rowsBelow) + "A";
            if (rowsBelow > 0) {
                EXPECT_TRUE(text.starts_with(up)) << columns << ": " << text;
            } else {
                // Reached only in the first round, when nothing has been drawn yet.
                EXPECT_FALSE(text.starts_with("\r")) << columns << ": " << text;
            }
            std::size_t start = 0;
            int rows = 0;
            for (std::size_t end = text.find('\n'); end != std::string::npos;
                 start = end + 1, end = text.find('\n', start)) {
                std::string row = text.substr(start, end - start);
                // Removes escape sequences, which take no room on screen, up to their closing
                // letter. A sequence ending in anything but A, J or K would have to be added here.
                for (std::size_t at; (at = row.find("\x1b[")) != std::string::npos;) {
                    row.erase(at, row.find_first_of("AJK", at) - at + 1);
                }
                row.erase(0, row.rfind('\r') == std::string::npos ? 0 : row.rfind('\r') + 1);
                // The last column must stay empty. A row that wrapped would take two terminal
                // rows, and the next move up would fall short.
                EXPECT_LT(row.size(), static_cast<std::size_t>(std::max(columns, 9)))
                    << columns << ": " << row;
                ++rows;
            }
            const std::size_t left = states.size() - done;
            // Four devices left make five rows, one left makes two, and none left makes zero,
            // because the progress line goes with the last device.
            rowsBelow = left == 0 ? 0 : static_cast<int>(left) + 1; // the devices, the progress
            // At least, not exactly: the final lines of the device that just finished are written
            // above the live rows.
            EXPECT_GE(rows, rowsBelow) << text;
        }
    }
}

} // namespace
