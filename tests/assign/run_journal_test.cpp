// The journal as every system keeps it: one record per try in flight, what is not a record
// passed over, and the targets that ended runs left behind.
#include "assign/run_journal.h"

#include "assign/journal_match.h"
#include "support/address_values.h"
#include "support/ended_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <tuple>
#include <utility>

namespace {

namespace fs = std::filesystem;

const RunRecord kRecord{Ip("192.0.2.50"), Ip("192.0.2.1"),          {4242, 987654321},
                        "b/4099",         Mac("00-11-22-33-44-55"), 3};

// One record per try in flight: a process (a batch) may try several targets at once.
TEST(RunJournalTest, KeepsOneRecordPerProcessAndTargetUntilItIsRemoved) {
    TempDir dir;
    std::string error;
    const auto journal = RunJournal::Open((dir.Path() / "quillon").string(), error);
    ASSERT_TRUE(journal.has_value()) << error;

    ASSERT_TRUE(journal->Write(kRecord, error)) << error;
    RunRecord next = kRecord; // the same try through the next adapter
    next.adapter = Ip("198.51.100.1");
    ASSERT_TRUE(journal->Write(next, error)) << error;
    RunRecord sideBySide = kRecord; // the same process, another device
    sideBySide.target = Ip("192.0.2.51");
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
               const std::string& network = CurrentNetworkStack().value_or("")) {
        std::string error;
        ASSERT_TRUE(m_journal->Write(
            {Ip(target), Ip("192.0.2.1"), process, network, Mac("00-11-22-33-44-55"), 3}, error))
            << error;
    }

    std::vector<std::string> TargetsRecorded() const {
        std::vector<std::string> targets;
        for (const RunRecord& record : m_journal->Records()) {
            targets.push_back(FormatIpv4(record.target));
        }
        std::sort(targets.begin(), targets.end());
        return targets;
    }

    TempDir m_dir;
    std::optional<RunJournal> m_journal;
};

// What the tables still hold of each target's try, as the test has it.
std::optional<LeftInTables> LeftOf(const RunRecord& record) {
    if (record.target == Ip("192.0.2.50")) {
        return LeftInTables{false, true}; // only the route
    }
    if (record.target == Ip("192.0.2.60")) {
        return LeftInTables{true, false}; // only the entry
    }
    if (record.target == Ip("192.0.2.120")) {
        return std::nullopt; // the tables cannot be read
    }
    return LeftInTables{}; // nothing of it: gone, or never the record's
}

// Each record is judged once: what an ended run left here is named once per target, what can
// never apply is dropped with one line, and the rest waits.
TEST_F(EndedRunsTest, NamesWhatEndedRunsLeftAndDropsWhatCanNeverApply) {
    ASSERT_TRUE(CurrentNetworkStack().has_value());
    const std::string thisStack = *CurrentNetworkStack();
    const bool boots = !CurrentBoot().empty();
    const ProcessStamp ended{EndedProcessId(), 0};
    Write("192.0.2.60", ended);
    Write("192.0.2.50", ended);
    Write("192.0.2.50", ended);
    Write("192.0.2.70", CurrentProcess());
    // Added in another network namespace of this boot, which this process's tools cannot reach.
    Write("192.0.2.80", ended, CurrentBoot() + "/1");
    // Left by an ended process, but tried by a running one right now: its entries are in use.
    Write("192.0.2.90", ended);
    Write("192.0.2.90", CurrentProcess());
    if (boots) {
        // Made before the computer last started: whatever it added went with the restart.
        Write("192.0.2.100", ended,
              "00000000-0000-0000-0000-000000000000/" + thisStack.substr(thisStack.find('/') + 1));
    }
    Write("192.0.2.110", ended); // nothing of it is in the tables
    Write("192.0.2.120", ended); // the tables cannot be read now
    m_dir.AddFile("quillon/run-5-192.0.2.55.record", "quillon run record 1\npid 5\n");

    const JournalReview review = m_journal->Review(LeftOf);
    EXPECT_EQ(review.targets, (std::vector<Ipv4>{Ip("192.0.2.50"), Ip("192.0.2.60")}));
    using Reason = DroppedRecord::Reason;
    std::vector<DroppedRecord> dropped{{Reason::NotARecord, "run-5-192.0.2.55.record"},
                                       {Reason::NothingLeft, "192.0.2.110"}};
    if (boots) {
        dropped.push_back({Reason::EarlierBoot, "192.0.2.100"});
    }
    const auto byName = [](const DroppedRecord& a, const DroppedRecord& b) {
        return a.name < b.name;
    };
    std::vector<DroppedRecord> said = review.dropped;
    std::sort(said.begin(), said.end(), byName);
    std::sort(dropped.begin(), dropped.end(), byName);
    EXPECT_EQ(said, dropped);

    // Said once: the dropped are gone, the rest is as it was.
    const JournalReview again = m_journal->Review(LeftOf);
    EXPECT_EQ(again.targets, review.targets);
    EXPECT_TRUE(again.dropped.empty());

    m_journal->ForgetEndedRunsFor(Ip("192.0.2.50"));
    EXPECT_EQ(m_journal->Review(LeftOf).targets, (std::vector<Ipv4>{Ip("192.0.2.60")}));
    // The running process's record is not forgotten with its target's.
    m_journal->ForgetEndedRunsFor(Ip("192.0.2.70"));
    EXPECT_EQ(TargetsRecorded(),
              (std::vector<std::string>{"192.0.2.120", "192.0.2.60", "192.0.2.70", "192.0.2.80",
                                        "192.0.2.90", "192.0.2.90"}));
}

// Only what matches the record in every point is the record's to remove.
TEST(JournalMatchTest, CountsOnlyTheMarkedEntryAndRouteTheRecordNames) {
    const Ipv4 target = *ParseIpv4("192.0.2.50");
    const MacAddress mac = *ParseMac("00-11-22-33-44-55");
    const MacAddress otherMac = *ParseMac("00-11-22-33-44-66");
    const TableEntry ours{target, 3, mac, true, true};
    const TableRoute ourRoute{target, 32, 3, true};
    struct Case {
        const char* name;
        std::vector<TableEntry> entries;
        std::vector<TableRoute> routes;
        LeftInTables left;
        unsigned recordedInterface = 3;
    };
    const std::vector<Case> cases{
        {"both left", {ours}, {ourRoute}, {true, true}},
        {"nothing", {}, {}, {}},
        {"an administrator's static entry", {{target, 3, mac, true, false}}, {}, {}},
        {"a marked entry for another device", {{target, 3, otherMac, true, true}}, {}, {}},
        {"a marked entry on another interface", {{target, 4, mac, true, true}}, {}, {}},
        {"a learnt entry", {{target, 3, mac, false, true}}, {}, {}},
        {"an unresolved entry", {{target, 3, std::nullopt, true, true}}, {}, {}},
        {"another address's entry", {{target + 1, 3, mac, true, true}}, {}, {}},
        {"another program's host route", {}, {{target, 32, 3, false}}, {}},
        {"a marked route on another interface", {}, {{target, 32, 4, true}}, {}},
        {"a marked route to the subnet", {}, {{target & 0xFFFFFF00u, 24, 3, true}}, {}},
        {"only the route", {{target, 3, otherMac, true, true}}, {ourRoute}, {false, true}},
        {"a record without its interface", {ours}, {ourRoute}, {}, 0},
    };
    for (const Case& c : cases) {
        RunRecord record = kRecord;
        record.interfaceIndex = c.recordedInterface;
        EXPECT_EQ(MatchLeftInTables(record, c.entries, c.routes), c.left) << c.name;
    }
}

// Where a killed run's entries may be, and what they are bound to: the adapters of ended runs'
// records for the target, in this network stack (not those of a running process or of another
// namespace), and their device's MAC when they agree on one.
TEST_F(EndedRunsTest, TellsWhatEndedRunsLeftForATarget) {
    const std::string here = CurrentNetworkStack().value_or("");
    const MacAddress device{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> runs; // adapter, MAC of ended runs
        std::vector<Ipv4> adapters;
        std::optional<MacAddress> mac;
    } cases[] = {
        {"one run", {{"198.51.100.1", "00-11-22-33-44-55"}}, {Ip("198.51.100.1")}, device},
        {"one device through two adapters",
         {{"198.51.100.1", "00-11-22-33-44-55"}, {"203.0.113.1", "00-11-22-33-44-55"}},
         {Ip("198.51.100.1"), Ip("203.0.113.1")},
         device},
        {"two devices",
         {{"198.51.100.1", "00-11-22-33-44-55"}, {"198.51.100.1", "00-11-22-33-44-66"}},
         {Ip("198.51.100.1")},
         std::nullopt},
        {"none", {}, {}, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string target = "192.0.2." + std::to_string(50 + n++);
        std::string error;
        for (const auto& [adapter, mac] : c.runs) {
            ASSERT_TRUE(m_journal->Write(
                {Ip(target), Ip(adapter), {EndedProcessId(), 0}, here, Mac(mac), 3}, error))
                << error;
        }
        // Neither a running process's record nor one of another namespace counts.
        Write(target, CurrentProcess());
        ASSERT_TRUE(m_journal->Write({Ip(target),
                                      Ip("192.0.2.254"),
                                      {EndedProcessId(), 0},
                                      "net:[1]",
                                      Mac("00-11-22-33-44-77"),
                                      3},
                                     error))
            << error;
        OwnEntries left = m_journal->LeftByEndedRunsFor(Ip(target));
        std::sort(left.adapters.begin(), left.adapters.end()); // in no particular order
        EXPECT_EQ(left.adapters, c.adapters) << c.name;
        EXPECT_EQ(left.mac, c.mac) << c.name;
    }
}

} // namespace
