#pragma once

#include "assign/batch_list.h"
#include "assign/batch_report.h"
#include "assign/batch_workers.h"
#include "net/address_text.h"

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CAssignDlg;
class CDeviceBatch;

// The device window's batch, toolkit-neutral: the devices picked in the device window (or a
// list imported in quillon-cli's --batch format) given their addresses at once through the
// engine's batch (RunBatchWorkers), each row showing its device's phase and outcome as they
// come, while the window keeps answering. The Qt and Win32 panels only lay it out and hand it
// their events.

// The batch's columns, in the order shown.
enum class BatchColumn { Mac, Address, Adapter, Status, Seconds };
inline constexpr std::size_t kBatchColumnCount = 5;
inline constexpr std::array<std::string_view, kBatchColumnCount> kBatchColumnTitles{
    "MAC", "Address", "Adapter", "Status", "Seconds"};

// The first line of an exported CSV file; one line per device follows, in list order: the
// MAC, the wanted address, the adapter it was set through (empty unless complete), the outcome
// as quillon-cli's JSON names it (OutcomeKey) and the seconds the run took.
inline constexpr std::string_view kBatchCsvHeader = "mac,ip,adapter,outcome,seconds";

// One row of the batch as the panel shows it: each cell's text.
using BatchRow = std::array<std::string, kBatchColumnCount>;

// A device the user picked in the device window: its MAC and its own address, if it has one.
struct BatchPick {
    MacAddress mac{};
    std::optional<Ipv4> address;
};

// The addresses a batch of `count` devices gets from `first` on: consecutive, leaving out
// those that end in .0 or .255 (as the window's suggestions do), never past 255.255.255.254;
// fewer than `count` when the addresses run out.
std::vector<Ipv4> ConsecutiveAddresses(Ipv4 first, std::size_t count);

// The engine as the batch needs it, behind one seam so that its tests run a fake.
class BatchSession {
public:
    virtual ~BatchSession() = default;
    // Why no batch can run now (start-up is not done or found something missing); empty when
    // one can.
    virtual std::string Unready() const = 0;
    // Adds to `list` a mistake for each device this computer cannot give its address to.
    virtual void Check(BatchList& list) const = 0;
    // The run of each device of `devices`, fixed when the batch starts: the adapter its line
    // names, or the adapters chosen now, the likeliest for its address first.
    virtual DeviceRun RunFor(const std::vector<BatchDevice>& devices) const = 0;
    // `batch` starts running (true) or has ended (false): the session must hold still
    // meanwhile, and whoever ends the session first ends the batch (CDeviceBatch::End).
    virtual void OnBatchRunning(bool running, CDeviceBatch& batch) = 0;
};

// The main dialog's session and its adapters as the Adapters submenu leaves them chosen.
class DialogBatchSession final : public BatchSession {
public:
    explicit DialogBatchSession(CAssignDlg& dialog) : m_dialog(dialog) {}
    std::string Unready() const override;
    void Check(BatchList& list) const override;
    DeviceRun RunFor(const std::vector<BatchDevice>& devices) const override;
    void OnBatchRunning(bool running, CDeviceBatch& batch) override;

private:
    CAssignDlg& m_dialog;
};

// What the batch asks of its panel.
class DeviceBatchWindow {
public:
    virtual ~DeviceBatchWindow() = default;
    // Every row afresh, replacing those shown.
    virtual void ShowBatchRows(std::span<const BatchRow> rows) = 0;
    // Row `index` changed.
    virtual void ShowBatchRow(std::size_t index, const BatchRow& row) = 0;
    // One line under the rows: how far the batch is, how it ended.
    virtual void ShowBatchState(std::string_view text) = 0;
    // Why the devices cannot run as they stand, every mistake at once, one a line.
    virtual void ShowBatchMistakes(std::span<const std::string> mistakes) = 0;
    // While a batch runs, Stop is enabled and Set all, Import and the first address are not.
    virtual void EnableBatchControls(bool running) = 0;
    // Has the window's own thread call CDeviceBatch::OnNews from its event queue. Called from
    // the workers; safe on any thread while the window exists.
    virtual void PostBatchNews() = 0;
};

class CDeviceBatch final : private BatchObserver {
public:
    // At most `jobs` devices run at a time; 0: as many as the engine runs by default
    // (BatchWorkers).
    CDeviceBatch(DeviceBatchWindow& window, BatchSession& session, int jobs = 0);
    // Ends a batch under way (End): each running device cleans up.
    ~CDeviceBatch() override;
    CDeviceBatch(const CDeviceBatch&) = delete;
    CDeviceBatch& operator=(const CDeviceBatch&) = delete;

    // The devices picked in the device window, in the order shown there; replaces an imported
    // list. Nothing while a batch runs.
    void SetPicks(std::vector<BatchPick> picks);
    // The first address field's text: blank gives each picked device its own address, else
    // the devices get consecutive addresses from it. The rows show the addresses it gives.
    void SetFirstAddress(std::string_view text);
    // Reads the list file `path` (quillon-cli --batch's format and limits) and shows its
    // devices instead of the picked ones; every mistake of the list is shown at once, and
    // nothing changes then. `shownName` names the file in the mistakes. False on mistakes.
    bool Import(const std::string& path, std::string_view shownName);
    // Set all: checks every device (a mistake of any shows them all, and nothing runs), then
    // runs them all on the engine's workers. Nothing while a batch runs.
    void SetAll();
    // Ends the batch cleanly: no further device starts, each running one stops at its next
    // step with what it added removed.
    void Stop();
    // On the window's thread, after PostBatchNews: shows the changes since, and the end.
    void OnNews();
    // Stops a batch under way as Stop does, waits for its workers to end and shows its end.
    void End();

    // The devices' outcomes as an exported CSV file holds them (kBatchCsvHeader), and as
    // quillon-cli --json writes them: one object per device, then one for the batch.
    std::string CsvText() const;
    std::string JsonText() const;
    // What an export to a file named `path` holds: JsonText when the name ends in ".json" (any
    // case), CsvText otherwise.
    std::string ExportText(const std::string& path) const;
    // Writes ExportText to `path`; the system's reason when the file cannot be written, empty
    // when it was.
    std::string Export(const std::string& path) const;

    bool Running() const { return m_running; }
    // A batch has ended since the devices were last changed: there are outcomes to export.
    bool HasOutcomes() const { return m_hasOutcomes; }
    std::span<const BatchRow> Rows() const { return m_rows; }
    std::span<const BatchDeviceState> States() const { return m_states; }

private:
    // What the workers hand the window: a device's new state, or the batch's end.
    struct News {
        std::size_t index = 0;
        BatchDeviceState state;
        bool over = false;
    };

    void OnDeviceChanged(std::size_t index, const BatchDeviceState& state) override;
    void Tell(News news);
    void Work(std::vector<BatchDevice> devices, DeviceRun run);
    // The devices to run as the picks, the first address or the imported list give them, with
    // every mistake in `mistakes`.
    std::vector<BatchDevice> Planned(std::vector<std::string>& mistakes) const;
    // The rows of the planned devices, waiting.
    void ShowPlan();
    BatchRow RowOf(const BatchDeviceState& state) const;
    void EndBatch();

    DeviceBatchWindow& m_window;
    BatchSession& m_session;
    int m_jobs;

    std::vector<BatchPick> m_picks;
    std::string m_firstAddress;
    std::optional<BatchList> m_imported;
    std::vector<BatchDeviceState> m_states; // the rows' devices, as the last batch left them
    std::vector<BatchRow> m_rows;
    bool m_running = false;
    bool m_hasOutcomes = false;
    BatchClock::time_point m_started{};
    double m_seconds = 0.0;

    std::unique_ptr<StopToken> m_stop;
    std::thread m_worker;
    std::mutex m_newsLock;
    std::deque<News> m_news; // guarded by m_newsLock
};
