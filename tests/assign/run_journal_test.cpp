// The journal as every system keeps it: one record per try in flight, what is not a record
// passed over, and the targets that ended runs left behind.
#include "assign/run_journal.h"

#include "support/ended_process.h"
#include "tools/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

namespace {

namespace fs = std::filesystem;

const RunRecord kRecord{"192.0.2.50", "192.0.2.1", {4242, 987654321}, "net:[4026531840]"};

// One record per try in flight: a process (a batch) may try several targets at once.
TEST(RunJournalTest, KeepsOneRecordPerProcessAndTargetUntilItIsRemoved) {
    TempDir dir;
    std::string error;
    const auto journal = RunJournal::Open((dir.Path() / "quillon").string(), error);
    ASSERT_TRUE(journal.has_value()) << error;

    ASSERT_TRUE(journal->Write(kRecord, error)) << error;
    RunRecord next = kRecord; // the same try through the next adapter
    next.adapter = "198.51.100.1";
    ASSERT_TRUE(journal->Write(next, error)) << error;
    RunRecord sideBySide = kRecord; // the same process, another device
    sideBySide.target = "192.0.2.51";
    ASSERT_TRUE(journal->Write(sideBySide, error)) << error;
    RunRecord other = kRecord;
    other.process.pid = 4343;
    ASSERT_TRUE(journal->Write(other, error)) << error;

    const auto sorted = [](std::vector<RunRecord> records) {
        std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return std::tie(a.process.pid, a.target) < std::tie(b.process.pid, b.target);
        });
        return records;
    };
    EXPECT_EQ(sorted(journal->Records()), (std::vector<RunRecord>{next, sideBySide, other}));
    // Only the records themselves; no temporary file is left.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path() / "quillon")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"run-4242-192.0.2.50.record", "run-4242-192.0.2.51.record",
                                        "run-4343-192.0.2.50.record"}));

    ASSERT_TRUE(journal->Remove(kRecord.process, kRecord.target, error)) << error;
    EXPECT_EQ(sorted(journal->Records()), (std::vector<RunRecord>{sideBySide, other}));
    EXPECT_TRUE(journal->Remove(kRecord.process, kRecord.target, error)) << error; // gone already
}

TEST(ProcessStampTest, TellsARunningProcessFromAnEndedOne) {
    const ProcessStamp self = CurrentProcess();
    EXPECT_NE(self.started, 0u);
    EXPECT_TRUE(IsProcessRunning(self));
    // The same id with another start time is a later process that reused it.
    EXPECT_FALSE(IsProcessRunning({self.pid, self.started + 1}));
    EXPECT_TRUE(IsProcessRunning({self.pid, 0}));
    EXPECT_FALSE(IsProcessRunning({EndedProcessId(), 0}));
    EXPECT_FALSE(IsProcessRunning({0, 0}));
    EXPECT_FALSE(IsProcessRunning({-1, 0}));
}

TEST(RunJournalTest, PassesOverFilesThatAreNotItsRecords) {
    TempDir dir;
    std::string error;
    const auto journal = RunJournal::Open((dir.Path() / "quillon").string(), error);
    ASSERT_TRUE(journal.has_value()) << error;
    dir.AddFile("quillon/run-5-192.0.2.50.record", "not a record\n");
    // Filed under another process or another target.
    dir.AddFile("quillon/run-6-192.0.2.50.record", FormatRunRecord(kRecord));
    dir.AddFile("quillon/run-4242-192.0.2.51.record", FormatRunRecord(kRecord));
    dir.AddFile("quillon/notes.txt", FormatRunRecord(kRecord));
    fs::create_directory(dir.Path() / "quillon" / "run-7-192.0.2.50.record");
    EXPECT_TRUE(journal->Records().empty());
}

class EndedRunsTest : public ::testing::Test {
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

    std::vector<std::string> TargetsRecorded() const {
        std::vector<std::string> targets;
        for (const RunRecord& record : m_journal->Records()) {
            targets.push_back(record.target);
        }
        std::sort(targets.begin(), targets.end());
        return targets;
    }

    TempDir m_dir;
    std::optional<RunJournal> m_journal;
};

TEST_F(EndedRunsTest, NamesWhatEndedProcessesLeftHereOncePerTarget) {
    Write("192.0.2.60", {EndedProcessId(), 0});
    Write("192.0.2.50", {EndedProcessId(), 0});
    Write("192.0.2.50", {EndedProcessId(), 0});
    Write("192.0.2.70", CurrentProcess());
    // Added in another network namespace, which this process's tools cannot reach.
    Write("192.0.2.80", {EndedProcessId(), 0}, "net:[1]");
    // Left by an ended process, but tried by a running one right now: its entries are in use.
    Write("192.0.2.90", {EndedProcessId(), 0});
    Write("192.0.2.90", CurrentProcess());

    EXPECT_EQ(m_journal->TargetsLeftByEndedRuns(),
              (std::vector<std::string>{"192.0.2.50", "192.0.2.60"}));

    m_journal->ForgetEndedRunsFor("192.0.2.50");
    EXPECT_EQ(m_journal->TargetsLeftByEndedRuns(), (std::vector<std::string>{"192.0.2.60"}));
    EXPECT_EQ(TargetsRecorded(), (std::vector<std::string>{"192.0.2.60", "192.0.2.70", "192.0.2.80",
                                                           "192.0.2.90", "192.0.2.90"}));

    // The running process's record is not forgotten with its target's.
    m_journal->ForgetEndedRunsFor("192.0.2.70");
    EXPECT_EQ(TargetsRecorded(), (std::vector<std::string>{"192.0.2.60", "192.0.2.70", "192.0.2.80",
                                                           "192.0.2.90", "192.0.2.90"}));
}

// Where a killed run's entries may be: the adapters of ended runs' records for the target, in
// this network stack; not those of a running process or of another namespace.
TEST_F(EndedRunsTest, NamesTheAdaptersEndedRunsUsedForATarget) {
    std::string error;
    ASSERT_TRUE(m_journal->Write(
        {"192.0.2.50", "198.51.100.1", {EndedProcessId(), 0}, CurrentNetworkStack()}, error))
        << error;
    Write("192.0.2.50", CurrentProcess());
    ASSERT_TRUE(m_journal->Write(
        {"192.0.2.50", "203.0.113.1", {EndedProcessId() + 1, 0}, "net:[1]"}, error))
        << error;
    EXPECT_EQ(m_journal->AdaptersLeftByEndedRunsFor("192.0.2.50"),
              (std::vector<std::string>{"198.51.100.1"}));
    EXPECT_TRUE(m_journal->AdaptersLeftByEndedRunsFor("192.0.2.60").empty());
}

} // namespace
