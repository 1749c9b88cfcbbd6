/*
 * Drives CDeviceBatch against a fake window and a fake session, checking address planning, runs,
 * stopping, closing, list import and export. A test gives the batch its picks, a first address or
 * a list file, and SetAll then either shows mistakes or starts the run. During a run the workers
 * only post that there is news. The batch takes it in when DeliverUntil calls OnNews on the test's
 * thread, so the rows and the state line move on only there. What the devices were really asked to
 * do is read from the session's counters and its ranFor list.
 */
#include "ui/device_batch.h"

#include "assign/progress.h"
#include "fake_batch_session.h"
#include "support/address_values.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>

namespace {

// The panel: records what it is shown, and lets the test hand the workers' news to the batch
// on this thread as the window's event queue would.
class FakeBatchWindow final : public DeviceBatchWindow {
public:
    void ShowBatchRows(std::span<const BatchRow> shown) override {
        // A span is only a view of the caller's rows, so they are copied to be looked at after the
        // call.
        rows.assign(shown.begin(), shown.end());
    }
    // A single row replaces one already shown; at() throws if the batch names a row that
    // ShowBatchRows never gave.
    void ShowBatchRow(std::size_t index, const BatchRow& row) override { rows.at(index) = row; }
    void ShowBatchState(std::string_view text) override { state = text; }
    void ShowBatchMistakes(std::span<const std::string> shown) override {
        mistakes.assign(shown.begin(), shown.end());
    }
    void EnableBatchControls(bool isRunning) override { running = isRunning; }
    // May be called from a worker's thread while the test waits in DeliverUntil, hence the lock.
    // It only counts and wakes, and leaves the batch alone.
    void PostBatchNews() override {
        const std::lock_guard lock(m_mutex);
        ++m_news;
        m_newsCame.notify_all();
    }

    // Hands news to `batch` until `done` holds.
    void DeliverUntil(CDeviceBatch& batch, const std::function<bool()>& done) {
        // The condition is tested before the first wait, so a run that has already reached it
        // needs no news. There is no time limit: if news stops coming before `done` holds, the
        // test hangs here.
        while (!done()) {
            {
                std::unique_lock lock(m_mutex);
                // Waiting on the count rather than on the wake-up alone means news posted before
                // this line is not missed, and a spurious wake-up goes back to waiting.
                m_newsCame.wait(lock, [this] { return m_news > 0; });
                // Several posts are folded into one OnNews: three posts before the wake-up give
                // one call, so OnNews has to take in everything that is waiting.
                m_news = 0;
            }
            // Called after the inner block has released the lock; PostBatchNews takes the same
            // mutex, so workers can go on posting while the batch works.
            batch.OnNews();
        }
    }

    std::vector<BatchRow> rows;
    std::string state;
    std::vector<std::string> mistakes;
    bool running = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_newsCame;
    // Posts not yet handed on; read and written only under m_mutex.
    int m_news = 0;
};

// The column's enumerator is the index into the row's cells. A row that is not there throws from
// at() instead of reading past the end.
std::string Cell(const FakeBatchWindow& window, std::size_t row, BatchColumn column) {
    return window.rows.at(row)[static_cast<std::size_t>(column)];
}

// The second pick has no address of its own, so this list can run only once a first address is
// given. The order matters too: the expected mistakes name rows by position, counted from 1.
const std::vector<BatchPick> kThreePicks{
    {Mac("02-00-00-00-00-01"), Ip("192.168.1.20")},
    {Mac("02-00-00-00-00-02"), std::nullopt},
    {Mac("02-00-00-00-00-03"), Ip("10.91.0.7")},
};

TEST(ConsecutiveAddresses, SkipDotZeroAndDot255AndStopAtTheEnd) {
    EXPECT_EQ(ConsecutiveAddresses(Ip("192.168.1.101"), 3),
              (std::vector<Ipv4>{Ip("192.168.1.101"), Ip("192.168.1.102"), Ip("192.168.1.103")}));
    EXPECT_EQ(ConsecutiveAddresses(Ip("10.0.0.254"), 3),
              (std::vector<Ipv4>{Ip("10.0.0.254"), Ip("10.0.1.1"), Ip("10.0.1.2")}));
    // The rule holds for the starting address as well: .255 is not handed out even when it was
    // asked for.
    EXPECT_EQ(ConsecutiveAddresses(Ip("10.0.0.255"), 1), (std::vector<Ipv4>{Ip("10.0.1.1")}));
    // Five are asked for and two come back: the list ends short at the top of the address space
    // and does not wrap round to 0.0.0.0. A caller has to compare the size with what it asked for.
    EXPECT_EQ(ConsecutiveAddresses(Ip("255.255.255.253"), 5),
              (std::vector<Ipv4>{Ip("255.255.255.253"), Ip("255.255.255.254")}));
}

// What the picks and the first address field give, and what Set all then says.
struct PlanCase {
    // Also becomes the test's name suffix, so it must be unique and hold only characters
    // GoogleTest accepts in a name.
    const char* name;
    std::string firstAddress;
    std::set<Ipv4> refused;
    std::string unready;
    std::vector<std::string> addresses; // the rows' addresses before the run
    std::vector<std::string> mistakes;  // what Set all shows, in order; empty: it runs
};

// GoogleTest prints a parameter with this operator, so a failure names its case instead of dumping
// the struct's bytes.
std::ostream& operator<<(std::ostream& out, const PlanCase& c) {
    return out << c.name;
}

class DeviceBatchPlan : public testing::TestWithParam<PlanCase> {};

TEST_P(DeviceBatchPlan, GivesTheAddressesOrSaysEveryMistakeAtOnce) {
    const PlanCase& c = GetParam();
    FakeBatchWindow window;
    FakeBatchSession session;
    session.refused = c.refused;
    session.unready = c.unready;
    CDeviceBatch batch(window, session);
    batch.SetPicks(kThreePicks);
    batch.SetFirstAddress(c.firstAddress);

    // The rows are read before SetAll, since the planned addresses must already show while the
    // user types.
    std::vector<std::string> shown;
    for (std::size_t row = 0; row < window.rows.size(); ++row) {
        shown.push_back(Cell(window, row, BatchColumn::Address));
        EXPECT_EQ(Cell(window, row, BatchColumn::Status), "waiting");
    }
    EXPECT_EQ(shown, c.addresses);

    batch.SetAll();
    EXPECT_EQ(window.mistakes, c.mistakes);
    // One mistake is enough to hold back the whole batch: no device may have been begun, not even
    // those whose rows were in order.
    if (!c.mistakes.empty()) {
        EXPECT_FALSE(batch.Running());
        EXPECT_EQ(session.begun, 0);
        return;
    }
    window.DeliverUntil(batch, [&] { return !batch.Running(); });
    // An ASSERT, because the loop below indexes ranFor by row and must not run past its end. The
    // comparison is by position, so ranFor has to follow the order of the rows.
    ASSERT_EQ(session.ranFor.size(), c.addresses.size());
    for (std::size_t i = 0; i < c.addresses.size(); ++i) {
        EXPECT_EQ(FormatIpv4(session.ranFor[i].ip), c.addresses[i]);
        EXPECT_EQ(session.ranFor[i].mac, kThreePicks[i].mac);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceBatchPlan,
    testing::Values(
        PlanCase{"ConsecutiveFromTheFirst",
                 "10.91.0.101",
                 {},
                 "",
                 {"10.91.0.101", "10.91.0.102", "10.91.0.103"},
                 {}},
        PlanCase{"FirstAddressWithBlanks",
                 "  10.91.0.254 ",
                 {},
                 "",
                 {"10.91.0.254", "10.91.1.1", "10.91.1.2"},
                 {}},
        PlanCase{"OwnAddressesNeedOneEach",
                 "",
                 {},
                 "",
                 {"192.168.1.20", "none", "10.91.0.7"},
                 {"row 2: 02-00-00-00-00-02 has no address: give a first address"}},
        PlanCase{"OwnAddressesMistakesInRowOrder",
                 "",
                 {Ip("192.168.1.20")},
                 "",
                 {"192.168.1.20", "none", "10.91.0.7"},
                 {"row 1: no device can hold that address: refused",
                  "row 2: 02-00-00-00-00-02 has no address: give a first address"}},
        PlanCase{"FirstAddressWithAControlCharacter",
                 "10.91.0.1\x1b[2J",
                 {},
                 "",
                 {"192.168.1.20", "none", "10.91.0.7"},
                 {"'10.91.0.1\\x1b[2J' is not an IPv4 address: four decimal parts of 0 to 255 "
                  "expected"}},
        PlanCase{"FirstAddressNotAnAddress",
                 "10.91.0",
                 {},
                 "",
                 {"192.168.1.20", "none", "10.91.0.7"},
                 {"'10.91.0' is not an IPv4 address: four decimal parts of 0 to 255 expected"}},
        PlanCase{"EveryAddressNoDeviceCanHold",
                 "10.91.0.101",
                 {Ip("10.91.0.101"), Ip("10.91.0.103")},
                 "",
                 {"10.91.0.101", "10.91.0.102", "10.91.0.103"},
                 {"row 1: no device can hold that address: refused",
                  "row 3: no device can hold that address: refused"}},
        PlanCase{"SessionNotReady",
                 "10.91.0.101",
                 {},
                 "not ready",
                 {"10.91.0.101", "10.91.0.102", "10.91.0.103"},
                 {"not ready"}},
        PlanCase{"AddressesRunOut",
                 "255.255.255.253",
                 {},
                 "",
                 {"255.255.255.253", "255.255.255.254", "none"},
                 {"there are not 3 addresses from 255.255.255.253 on"}}),
    [](const testing::TestParamInfo<PlanCase>& param) { return std::string(param.param.name); });

TEST(DeviceBatch, RowsShowEachOutcomeAndTheSessionHoldsStillMeanwhile) {
    FakeBatchWindow window;
    FakeBatchSession session;
    // Only the middle device fails, which shows that a failure does not keep the others from
    // completing.
    session.outcomes[Mac("02-00-00-00-00-02")] = AssignmentOutcome::AddressInUse;
    CDeviceBatch batch(window, session);
    batch.SetPicks(kThreePicks);
    batch.SetFirstAddress("10.91.0.101");
    batch.SetAll();
    EXPECT_TRUE(window.running);
    // One hold covers the whole batch, not one per device, and it is there as soon as SetAll
    // returns, before any news is delivered.
    EXPECT_EQ(session.holding, 1);
    // Nothing changes the devices while they run.
    batch.SetFirstAddress("10.0.0.1");
    batch.SetPicks({});
    window.DeliverUntil(batch, [&] { return !batch.Running(); });

    EXPECT_FALSE(window.running);
    EXPECT_EQ(session.holding, 0);
    EXPECT_EQ(Cell(window, 0, BatchColumn::Status), "complete through 10.91.0.1");
    EXPECT_EQ(Cell(window, 0, BatchColumn::Adapter), "10.91.0.1");
    EXPECT_EQ(Cell(window, 1, BatchColumn::Status), "failed: address already in use");
    EXPECT_EQ(Cell(window, 2, BatchColumn::Address), "10.91.0.103");
    // The time taken differs from run to run, so only its presence is checked.
    EXPECT_FALSE(Cell(window, 2, BatchColumn::Seconds).empty());
    EXPECT_EQ(window.state, "2 of 3 set, 1 failed");
    EXPECT_TRUE(batch.HasOutcomes());
}

TEST(DeviceBatch, StopEndsTheRunningDeviceAndStartsNoOther) {
    FakeBatchWindow window;
    FakeBatchSession session;
    // Keeps the first device under way until Stop, so the run cannot finish before the test
    // interrupts it.
    session.holdUntilStopped.insert(Mac("02-00-00-00-00-01"));
    CDeviceBatch batch(window, session, 1); // one at a time: the others wait their turn
    batch.SetPicks(kThreePicks);
    batch.SetFirstAddress("10.91.0.101");
    batch.SetAll();
    // Stop must meet a device that is already running. Without this wait it could come before the
    // first one begins, and the count of one begun device below would not be certain.
    window.DeliverUntil(batch, [&] { return Cell(window, 0, BatchColumn::Status) == "checking"; });
    batch.Stop();
    // Checked before any further news is delivered: Stop itself changes the state line, and the
    // run ends only later.
    EXPECT_NE(window.state.find("stopping"), std::string::npos) << window.state;
    window.DeliverUntil(batch, [&] { return !batch.Running(); });

    EXPECT_EQ(session.begun, 1);
    EXPECT_EQ(session.ended, 1);
    EXPECT_EQ(Cell(window, 1, BatchColumn::Status), "not run: interrupted");
    EXPECT_EQ(Cell(window, 2, BatchColumn::Status), "not run: interrupted");
    // The interrupted device counts as failed and the two never started as not run, so 0 + 1 + 2
    // accounts for all three.
    EXPECT_EQ(window.state, "0 of 3 set, 1 failed, 2 not run");
    EXPECT_EQ(session.holding, 0);
}

TEST(DeviceBatch, ClosingDuringARunStopsItAndWaits) {
    FakeBatchWindow window;
    FakeBatchSession session;
    // These two end only when stopped, so leaving the block below without a stop would never
    // finish. The window and session are declared outside it because the workers use them until
    // the batch is gone.
    session.holdUntilStopped = {Mac("02-00-00-00-00-01"), Mac("02-00-00-00-00-03")};
    {
        CDeviceBatch batch(window, session);
        batch.SetPicks(kThreePicks);
        batch.SetFirstAddress("10.91.0.101");
        batch.SetAll();
        // All three must have begun while the first is still held, so this also relies on the
        // default limit letting more than one device run at a time.
        window.DeliverUntil(batch, [&] { return session.begun == 3; });
    }
    // Read straight after the destructor, with no more news delivered: closing has to wait for the
    // workers, not merely ask them to stop.
    EXPECT_EQ(session.ended, 3);
}

// A list in quillon-cli --batch's format: its devices replace the picks, and every mistake of
// it is shown at once.
struct ImportCase {
    const char* name;
    std::string list;
    // After a list with mistakes these are the earlier picks' addresses, since nothing of such a
    // list is taken, not even its good lines.
    std::vector<std::string> addresses; // the rows after the import
    std::vector<std::string> mistakes;
};

std::ostream& operator<<(std::ostream& out, const ImportCase& c) {
    return out << c.name;
}

class DeviceBatchImport : public testing::TestWithParam<ImportCase> {};

TEST_P(DeviceBatchImport, ReplacesThePicksOrShowsEveryMistake) {
    const ImportCase& c = GetParam();
    FakeBatchWindow window;
    FakeBatchSession session;
    // Makes the third line of the EveryMistakeAtOnce list fail on its address, next to a bad MAC
    // and a repeated one.
    session.refused = {Ip("10.91.0.255")};
    CDeviceBatch batch(window, session);
    batch.SetPicks(kThreePicks);
    // Set beforehand to tell the two outcomes apart: a refused list leaves .101 to .103 showing,
    // while an accepted one shows its own addresses, which this first address must not override.
    batch.SetFirstAddress("10.91.0.101");
    const TempDir dir;
    dir.AddFile("list.csv", c.list);

    // The first argument is the path that is read, the second the name that messages use, as in
    // "list.csv:2".
    EXPECT_EQ(batch.Import((dir.Path() / "list.csv").string(), "list.csv"), c.mistakes.empty());
    EXPECT_EQ(window.mistakes, c.mistakes);
    std::vector<std::string> shown;
    for (std::size_t row = 0; row < window.rows.size(); ++row) {
        shown.push_back(Cell(window, row, BatchColumn::Address));
    }
    EXPECT_EQ(shown, c.addresses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceBatchImport,
    testing::Values(ImportCase{"ListWithHeaderAndAdapter",
                               "mac,ip,adapter\n02-00-00-00-00-0a,10.91.0.50,10.91.0.1\n"
                               "02-00-00-00-00-0b,10.91.0.51\n",
                               {"10.91.0.50", "10.91.0.51"},
                               {}},
                    ImportCase{"EveryMistakeAtOnce",
                               "02-00-00-00-00-0a,10.91.0.50\nnot-a-mac,10.91.0.51\n"
                               "02-00-00-00-00-0c,10.91.0.255\n02-00-00-00-00-0a,10.91.0.52\n",
                               {"10.91.0.101", "10.91.0.102", "10.91.0.103"},
                               {"list.csv:2: 'not-a-mac' is not a MAC address: 0A-1B-2C-3D-4E-5F, "
                                "0a:1b:2c:3d:4e:5f, 0a1b.2c3d.4e5f or 0a1b2c3d4e5f expected",
                                "list.csv:3: no device can hold that address: refused",
                                "list.csv:4: MAC 02-00-00-00-00-0A is already on line 1"}},
                    ImportCase{"EmptyList",
                               "# nothing\n",
                               {"10.91.0.101", "10.91.0.102", "10.91.0.103"},
                               {"list.csv: the list names no device (one 'mac,ip' a line)"}}),
    [](const testing::TestParamInfo<ImportCase>& param) { return std::string(param.param.name); });

TEST(DeviceBatch, ImportOfAFileThatCannotBeReadSaysWhy) {
    FakeBatchWindow window;
    FakeBatchSession session;
    CDeviceBatch batch(window, session);
    const TempDir dir;
    EXPECT_FALSE(batch.Import((dir.Path() / "missing.csv").string(), "missing.csv"));
    EXPECT_EQ(window.mistakes,
              std::vector<std::string>{"cannot read missing.csv: No such file or directory"});
    // The folder exists and still cannot be imported. Its message replaces the earlier one instead
    // of being added to it.
    EXPECT_FALSE(batch.Import(dir.Path().string(), "a folder"));
    EXPECT_EQ(window.mistakes,
              std::vector<std::string>{"cannot read a folder: not a regular file or a pipe"});
}

TEST(DeviceBatch, ImportedDevicesRunWithTheirListLines) {
    FakeBatchWindow window;
    FakeBatchSession session;
    CDeviceBatch batch(window, session);
    const TempDir dir;
    dir.AddFile("list.csv", "# rack 4\n02-00-00-00-00-0a,10.91.0.50,10.91.0.1\n");
    ASSERT_TRUE(batch.Import((dir.Path() / "list.csv").string(), "list.csv"));
    batch.SetAll();
    window.DeliverUntil(batch, [&] { return !batch.Running(); });
    ASSERT_EQ(session.ranFor.size(), 1U);
    EXPECT_EQ(session.ranFor[0].line, 2);
    EXPECT_EQ(session.ranFor[0].adapter, Ip("10.91.0.1"));
    EXPECT_NE(batch.JsonText().find("\"line\":2,"), std::string::npos) << batch.JsonText();
}

// Reads in binary so that the bytes reach SplitLines as they were written, without any newline
// translation.
std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream reader(path, std::ios::binary);
    std::ostringstream text;
    text << reader.rdbuf();
    return SplitLines(text.str());
}

TEST(DeviceBatch, ExportWritesTheOutcomesAsCsvOrAsQuillonCliJson) {
    FakeBatchWindow window;
    FakeBatchSession session;
    // With no adapter to name for a failed device, its CSV line must keep the empty field, or the
    // columns after it would shift.
    session.outcomes[Mac("02-00-00-00-00-02")] = AssignmentOutcome::Failed;
    CDeviceBatch batch(window, session);
    batch.SetPicks(kThreePicks);
    batch.SetFirstAddress("10.91.0.101");
    batch.SetAll();
    window.DeliverUntil(batch, [&] { return !batch.Running(); });

    const TempDir dir;
    const std::string csvPath = (dir.Path() / "outcomes.csv").string();
    // Export returns the reason it failed, so an empty text means the file was written.
    ASSERT_EQ(batch.Export(csvPath), "");
    const std::vector<std::string> csv = LinesOf(csvPath);
    ASSERT_EQ(csv.size(), 4U);
    EXPECT_EQ(csv[0], "mac,ip,adapter,outcome,seconds");
    // rfind from position 0 finds the text only at the very start, which makes it a prefix test;
    // the seconds that follow vary and are left out.
    EXPECT_EQ(csv[1].rfind("02-00-00-00-00-01,10.91.0.101,10.91.0.1,complete,", 0), 0U) << csv[1];
    EXPECT_EQ(csv[2].rfind("02-00-00-00-00-02,10.91.0.102,,failed,", 0), 0U) << csv[2];
    EXPECT_EQ(csv[3].rfind("02-00-00-00-00-03,10.91.0.103,10.91.0.1,complete,", 0), 0U) << csv[3];

    // The extension picks the format, and the capitals check that its case does not matter.
    const std::string jsonPath = (dir.Path() / "outcomes.JSON").string();
    ASSERT_EQ(batch.Export(jsonPath), "");
    const std::vector<std::string> json = LinesOf(jsonPath);
    ASSERT_EQ(json.size(), 4U);
    for (std::size_t i = 0; i < 3; ++i) {
        // Each line must equal what DeviceJson makes of the same state, so the export cannot drift
        // from that format. The fourth line is the summary, where one failure among three gives
        // exit status 1.
        EXPECT_EQ(json[i], DeviceJson(batch.States()[i]));
    }
    EXPECT_EQ(json[3].rfind("{\"type\":\"summary\",\"devices\":3,\"set\":2,\"failed\":1,", 0), 0U)
        << json[3];
    EXPECT_NE(json[3].find("\"exit_status\":1,"), std::string::npos) << json[3];

    EXPECT_NE(batch.Export((dir.Path() / "no-such-folder" / "x.csv").string()), "");
}

} // namespace
