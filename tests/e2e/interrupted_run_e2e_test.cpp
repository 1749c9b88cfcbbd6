// quillon-cli killed or stopped in the middle of a run, in labs of their own: what a killed run
// left is removed by the next start, what a running one holds is left alone, and Ctrl+C during
// the existence check ends the run before it changes anything.
#include "e2e/lab_script.h"
#include "support/netns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

// The start after a killed run: one line for each of `targets`, in order, before "Ready!", and
// neither an ARP entry nor a route left for any of them after the run.
void ExpectStartRemovedWhatWasLeft(const LabRun& run, const std::vector<std::string>& targets) {
    std::vector<std::string> expected;
    for (const std::string& target : targets) {
        expected.push_back("Removed the ARP entry and route left for " + target +
                           " by an interrupted run");
        ExpectNothingLeftFor(run, target);
    }
    expected.emplace_back("Ready!");
    const std::size_t shown = std::min(run.out.size(), expected.size());
    EXPECT_EQ(std::vector(run.out.begin(), run.out.begin() + static_cast<long>(shown)), expected)
        << Transcript(run);
}

TEST(InterruptedRunEndToEnd, NextStartRemovesWhatAKilledRunLeft) {
    QUILLON_REQUIRE_NETNS();
    TempDir notes;
    // The device takes the address but never answers, so the try's probe lasts 3 s: time to
    // look at what the try added, then kill the run without warning. The adapter's line comes
    // before the try's entry and route, so the script waits for those themselves.
    const std::string script =
        std::string(kWaitFunctions) +
        "\"$2\" \"$3\" \"$4\" >\"$1/killed.out\" 2>&1 & run=$!\n"
        "wait_for_line \"$1/killed.out\" 'Using Ethernet adapter'\n"
        "wait_until has_entries \"$4\"\n"
        "ip -4 neigh show \"$4\" nud permanent >\"$1/neigh-killed\"\n"
        "ip -4 route show \"$4\" >\"$1/route-killed\"\n"
        "cat /run/quillon/run-$run-$4.record >\"$1/record-killed\"\n"
        "kill -KILL $run; wait $run\n"
        "\"$2\" \"$3\" \"$4\"; status=$?\n"
        "[ -e /run/quillon/run-$run-$4.record ] && echo kept >\"$1/record-after\"\n"
        "exit $status";
    const LabRun run = RunScriptInLab({"--device-opt", "--silent"}, script, notes);
    ASSERT_EQ(run.problem, "");
    ASSERT_NE(ReadFile(notes.Path() / "neigh-killed"), "") << "the try had added no ARP entry";
    ASSERT_NE(ReadFile(notes.Path() / "route-killed"), "") << "the try had added no route";
    EXPECT_NE(ReadFile(notes.Path() / "record-killed").find("target " + kTarget + "\n"),
              std::string::npos);

    ExpectStartRemovedWhatWasLeft(run, {kTarget});
    EXPECT_EQ(ReadFile(notes.Path() / "record-after"), "");
}

// A batch has a try in flight for each device it runs at once; killed, it leaves an entry and a
// route for each, and the next start removes them all.
TEST(InterruptedRunEndToEnd, NextStartRemovesWhatAKilledBatchLeft) {
    QUILLON_REQUIRE_NETNS();
    TempDir notes;
    const std::string second = "192.0.2.51";
    // Nothing answers: each device's check lasts 3 s and its try 3 s more.
    // A try's journal record is written before its entry and route are added: the script
    // waits for the records and for the entries and routes themselves.
    const std::string script =
        std::string(kWaitFunctions) +
        "printf '%s,%s\n02-51-00-00-00-02,192.0.2.51\n' \"$3\" \"$4\" >\"$1/list\"\n"
        "\"$2\" --batch \"$1/list\" --jobs 2 >\"$1/batch.out\" 2>&1 & run=$!\n"
        "wait_until test -e /run/quillon/run-$run-$4.record\n"
        "wait_until test -e /run/quillon/run-$run-192.0.2.51.record\n"
        "wait_until has_entries \"$4\" 192.0.2.51\n"
        "ip -4 neigh show nud permanent >\"$1/neigh-killed\"\n"
        "kill -KILL $run; wait $run\n"
        "\"$2\" \"$3\" \"$4\"; status=$?\n"
        "ls /run/quillon | grep \"^run-$run-\" >\"$1/records-after\"\n"
        "exit $status";
    const LabRun run = RunScriptInLab({"--device-opt", "--silent"}, script, notes);
    ASSERT_EQ(run.problem, "");
    const std::string killed = ReadFile(notes.Path() / "neigh-killed");
    ASSERT_TRUE(HasEntryFor(killed, kTarget) && HasEntryFor(killed, second))
        << "the tries had not both added their ARP entries: " << killed;

    ExpectStartRemovedWhatWasLeft(run, {kTarget, second});
    EXPECT_EQ(ReadFile(notes.Path() / "records-after"), "");
}

TEST(InterruptedRunEndToEnd, RecordOfARunningProcessIsLeftAlone) {
    QUILLON_REQUIRE_NETNS();
    TempDir notes;
    // A process that is still running holds an entry and a route for another address, as a
    // second quillon in the middle of its try would.
    const std::string script =
        std::string(kRecordFunction) +
        "other=192.0.2.60\n"
        "sleep 60 & holder=$!\n"
        "started=$(cut -d ' ' -f 22 /proc/$holder/stat)\n"
        // This namespace as the journal names it.
        "write_record $holder $started \"$(\"$5\")\" $other 02-51-00-00-00-09\n"
        "ip neigh replace $other lladdr 02:51:00:00:00:09 dev lan0 nud permanent protocol 81\n"
        "ip route replace $other/32 dev lan0 src 192.0.2.1 proto 81\n"
        "\"$2\" \"$3\" \"$4\"; status=$?\n"
        "ip -4 neigh show $other nud permanent >\"$1/neigh-other\"\n"
        "ip -4 route show $other >\"$1/route-other\"\n"
        "[ -e /run/quillon/run-$holder-$other.record ] && echo kept >\"$1/record-other\"\n"
        "kill $holder; rm -f /run/quillon/run-$holder-$other.record\n"
        "exit $status";
    const LabRun run = RunScriptInLab({}, script, notes);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    EXPECT_EQ(run.out.front(), "Ready!") << Transcript(run);
    EXPECT_NE(ReadFile(notes.Path() / "neigh-other"), "");
    EXPECT_NE(ReadFile(notes.Path() / "route-other"), "");
    EXPECT_EQ(ReadFile(notes.Path() / "record-other"), "kept\n");
}

TEST(InterruptedRunEndToEnd, CtrlCDuringTheExistenceCheckStopsBeforeAnyChange) {
    QUILLON_REQUIRE_NETNS();
    TempDir notes;
    // Nothing answers during the existence check, which takes 3 s; the interrupt comes as soon
    // as its line is written. The device would take the address at the first echo of a try. A shell
    // without job control starts its background jobs with SIGINT ignored, as a terminal's Ctrl+C
    // would not find them: env gives the run the default handling back.
    const std::string script =
        std::string(kWaitFunctions) +
        "env --default-signal=INT \"$2\" \"$3\" \"$4\" >\"$1/out\" 2>&1 & run=$!\n"
        "wait_for_line \"$1/out\" 'Checking for an existing IP at'\n"
        "kill -INT $run; wait $run; status=$?\n"
        "cat \"$1/out\"; exit $status";
    const LabRun run = RunScriptInLab({}, script, notes);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 128 + SIGINT) << Transcript(run);
    EXPECT_EQ(run.out,
              (std::vector<std::string>{"Ready!", "Checking for an existing IP at: " + kTarget,
                                        "Stopped on request; no ARP entry or route was added"}))
        << Transcript(run);
    EXPECT_EQ(run.deviceLog.find("took"), std::string::npos) << run.deviceLog;
    ExpectNothingLeftFor(run, kTarget);
}

} // namespace

// SIGTERM during --discover's sweep: the sweep ends at its next look, the JSON summary still
// goes out, saying how the run ended, and the process ends by the signal. Nothing in the lab
// answers, so each of the two subnets' sweeps lasts at least a second.
TEST(InterruptedRunEndToEnd, TerminationDuringADiscoveryStillWritesTheSummary) {
    QUILLON_REQUIRE_NETNS();
    TempDir notes;
    const std::string script = std::string(kWaitFunctions) +
                               "\"$2\" --discover --json >\"$1/out\" 2>\"$1/err\" & run=$!\n"
                               "wait_for_line \"$1/err\" 'Sweeping 192.0.2.0/24'\n"
                               "kill -TERM $run; wait $run";
    const LabRun run = RunScriptInLab({"--second-adapter"}, script, notes);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 128 + SIGTERM) << Transcript(run);
    const std::string out = ReadFile(notes.Path() / "out");
    EXPECT_EQ(out.rfind("{\"type\":\"summary\",\"devices\":0,", 0), 0u) << out;
    EXPECT_NE(out.find("\"exit_status\":143,"), std::string::npos) << out;
}
