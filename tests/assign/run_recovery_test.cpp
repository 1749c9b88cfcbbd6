/*
 * Checks the clean-up after runs whose process ended before it could undo its own changes. Each
 * test writes records to a journal in a temporary directory, runs RecoverInterruptedRuns with
 * deletions that are only noted down, and then compares three things: the deletions asked for, the
 * status lines and the records left. A record may go only when both deletions for its target could
 * be run, and the records of running processes or other network namespaces stay untouched.
 */
#include "assign/run_recovery.h"

#include "assign/run_journal.h"
#include "support/ended_process.h"
#include "tools/recording_status.h"
#include "tools/temp_dir.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class RunRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_journal = RunJournal::Open((m_dir.Path() / "quillon").string(), error);
        ASSERT_TRUE(m_journal.has_value()) << error;
    }

    void Write(const std::string& target, const ProcessStamp& process,
               const std::string& network = CurrentNetworkStack()) {
        std::string error;
        ASSERT_TRUE(m_journal->Write({target, "192.0.2.1", process, network}, error)) << error;
    }

    // Being a set, the result shows a target once however many ended runs recorded it. The " live"
    // suffix keeps a running process's record apart from an ended one's for the same target.
    std::set<std::string> TargetsLeft() const {
        std::set<std::string> targets;
        for (const RunRecord& record : m_journal->Records()) {
            targets.insert(record.target + (IsProcessRunning(record.process) ? " live" : ""));
        }
        return targets;
    }

    // Every deletion as "route <target>" or "arp <target>", in order; `failing` names one
    // deletion whose tool cannot be run.
    TryUndo RecordingUndo(const std::string& failing = {}) {
        // The call is noted before its result is decided, so a failing deletion still shows in
        // m_calls. With the default `failing` both succeed, since a noted call starts with "route
        // " or "arp ". The lambdas hold `this`, so the fixture has to outlive the TryUndo.
        return {[this, failing](const std::string& target) {
                    m_calls.push_back("route " + target);
                    return m_calls.back() != failing;
                },
                [this, failing](const std::string& target) {
                    m_calls.push_back("arp " + target);
                    return m_calls.back() != failing;
                }};
    }

    TempDir m_dir;
    std::optional<RunJournal> m_journal;
    std::vector<std::string> m_calls;
    RecordingStatus m_status;
};

TEST_F(RunRecoveryTest, UndoesWhatEndedProcessesLeftOncePerTargetAndSparesRunningOnes) {
    Write("192.0.2.50", {EndedProcessId(), 0});
    // A second write for the same target must not lead to a second pair of deletions or a second
    // status line.
    Write("192.0.2.50", {EndedProcessId(), 0});
    Write("192.0.2.60", {EndedProcessId(), 0});
    Write("192.0.2.70", CurrentProcess());

    RecoverInterruptedRuns(*m_journal, RecordingUndo(), m_status);

    EXPECT_EQ(m_calls, (std::vector<std::string>{"route 192.0.2.50", "arp 192.0.2.50",
                                                 "route 192.0.2.60", "arp 192.0.2.60"}));
    ASSERT_EQ(m_status.m_lines.size(), 2u);
    EXPECT_EQ(m_status.m_lines[0].text,
              "Removed the ARP entry and route left for 192.0.2.50 by an interrupted run");
    EXPECT_EQ(m_status.m_lines[1].text,
              "Removed the ARP entry and route left for 192.0.2.60 by an interrupted run");
    EXPECT_FALSE(m_status.m_lines[0].alert);
    EXPECT_EQ(TargetsLeft(), (std::set<std::string>{"192.0.2.70 live"}));
}

TEST_F(RunRecoveryTest, KeepsTheRecordWhenADeletionCouldNotBeRun) {
    for (const char* failing : {"route 192.0.2.50", "arp 192.0.2.50"}) {
        Write("192.0.2.50", {EndedProcessId(), 0});
        // The fixture lives through both rounds, so the calls of the first have to be cleared. The
        // status lines are not cleared: the check below covers both rounds.
        m_calls.clear();
        RecoverInterruptedRuns(*m_journal, RecordingUndo(failing), m_status);
        // The ARP entry is deleted even when the route's tool failed: each removal counts.
        EXPECT_EQ(m_calls, (std::vector<std::string>{"route 192.0.2.50", "arp 192.0.2.50"}));
        EXPECT_TRUE(m_status.m_lines.empty());
        EXPECT_EQ(TargetsLeft(), (std::set<std::string>{"192.0.2.50"}));
    }
    // With both deletions working, the records kept by the failed rounds are used at last: one
    // line is reported for the target and nothing of it stays in the journal.
    RecoverInterruptedRuns(*m_journal, RecordingUndo(), m_status);
    EXPECT_EQ(m_status.m_lines.size(), 1u);
    EXPECT_TRUE(TargetsLeft().empty());
}

TEST_F(RunRecoveryTest, NothingLeftHereRunsNothing) {
    Write("192.0.2.70", CurrentProcess());
    // Added in another network namespace, which this process's tools cannot reach.
    Write("192.0.2.80", {EndedProcessId(), 0}, "net:[1]");
    RecoverInterruptedRuns(*m_journal, RecordingUndo(), m_status);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_TRUE(m_status.m_lines.empty());
    // The second record's process has ended, hence no " live", yet the record stays for a process
    // in its own namespace to deal with.
    EXPECT_EQ(TargetsLeft(), (std::set<std::string>{"192.0.2.70 live", "192.0.2.80"}));
}

} // namespace
