/*
 * Plans a batch of devices and their addresses, runs it on worker threads and keeps a table of
 * rows in step with it. The plan comes from an imported list or from the picked devices, with
 * consecutive addresses if a first address was typed. SetAll checks the plan, fixes how each
 * device will be run and starts a thread. The workers touch neither the rows nor the states: they
 * queue news under a lock and wake the window, whose thread applies it in OnNews. The queued end
 * of the batch leads to EndBatch, which joins the thread and leaves the states ready for export.
 */
#include "ui/device_batch.h"

#include "assign/address_suggestion.h"
#include "assign/batch_device.h"
#include "base/json_text.h"
#include "base/shown_text.h"
#include "net/local_addresses.h"
#include "ui/assign_dlg.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>
#include <utility>

namespace {

constexpr std::string_view kUnready =
    "The devices cannot be set: the main window's start-up found no adapter or no tools, or "
    "the tools cannot change the tables (its list says why).";

// Blank until the device is done, and blank for a stopped one too, so a number appears only beside
// an outcome that was reached. One decimal is enough for the table; CsvText writes three.
std::string SecondsCell(const BatchDeviceState& state) {
    if (state.phase != BatchPhase::Done || state.outcome == AssignmentOutcome::Stopped) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", state.Seconds(state.finished));
    return text;
}

// The three phases before Done return their own text. Done leaves the switch, and the outcome is
// then worded by OutcomeText.
std::string StatusCell(const BatchDeviceState& state) {
    switch (state.phase) {
    case BatchPhase::Waiting:
        return "waiting";
    case BatchPhase::Checking:
        return "checking";
    case BatchPhase::Trying:
        // back() needs a non-empty list, so a state in the Trying phase must already hold the
        // adapter being tried.
        return "trying adapter " + FormatIpv4(state.adaptersTried.back());
    case BatchPhase::Done:
        break;
    }
    return OutcomeText(state);
}

// The adapter a device was set through, as the JSON's "adapter" names it.
std::string AdapterSetThrough(const BatchDeviceState& state) {
    // The last adapter tried counts as the one that worked, and only for a complete outcome. After
    // any other outcome the list holds adapters that did not lead to success, so the result is
    // empty.
    return state.outcome == AssignmentOutcome::Complete && !state.adaptersTried.empty()
               ? FormatIpv4(state.adaptersTried.back())
               : std::string();
}

bool EndsWithJson(const std::string& path) {
    constexpr std::string_view kJson = ".json";
    // The size test comes first because path.end() minus five would otherwise point before the
    // start of a short name such as "a.js".
    return path.size() >= kJson.size() &&
           std::equal(kJson.begin(), kJson.end(), path.end() - kJson.size(), [](char a, char b) {
               // Only the path's side is lowered, since kJson is lower case already: "Result.JSON"
               // matches. The cast is needed because std::tolower is undefined for negative char
               // values.
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// The computer's checks of `list`, every mistake then in line order among the list's own.
void CheckInLineOrder(const BatchSession& session, BatchList& list) {
    session.Check(list);
    // The session adds its mistakes after those already in the list, so the two groups have to be
    // merged by line. The stable sort keeps several mistakes of one line in the order they were
    // found.
    std::stable_sort(
        list.errors.begin(), list.errors.end(),
        [](const BatchListError& a, const BatchListError& b) { return a.line < b.line; });
}

} // namespace

std::vector<Ipv4> ConsecutiveAddresses(Ipv4 first, std::size_t count) {
    std::vector<Ipv4> addresses;
    addresses.reserve(count);
    for (std::uint64_t address = first; addresses.size() < count && address < 0xFFFFFFFFU;
         ++address) {
        if (!EndsLikeNetworkOrBroadcast(static_cast<Ipv4>(address))) {
            addresses.push_back(static_cast<Ipv4>(address));
        }
    }
    return addresses;
}

// Two conditions must hold: the session is ready and the tools can change the tables. Either one
// failing gives the same text, which sends the user to the main window's list for the cause.
std::string DialogBatchSession::Unready() const {
    const SessionReadiness& readiness = m_dialog.Session().Readiness();
    return readiness.Ready() && readiness.toolsCanChange ? std::string() : std::string(kUnready);
}

void DialogBatchSession::Check(BatchList& list) const {
    RefuseWhatThisComputerCannotDo(list, m_dialog.Session());
}

// The returned callable owns its map of adapters but holds the dialog's session by reference, so
// the session must outlive each call of it.
DeviceRun DialogBatchSession::RunFor(const std::vector<BatchDevice>& devices) const {
    // The adapters are fixed here, on the window's thread: the user may change the choice in
    // the Adapters submenu while the batch runs, and only this thread may read it.
    // A batch names each MAC once.
    std::map<MacAddress, std::vector<Ipv4>> adapters;
    for (const BatchDevice& device : devices) {
        // An adapter named for the device becomes a list of one, so no other adapter is put in the
        // request. Without one, ForRun picks from the current choice, up to kMaxLocalAddresses
        // entries.
        adapters[device.mac] = device.adapter
                                   ? std::vector<Ipv4>{*device.adapter}
                                   : m_dialog.Adapters().ForRun(
                                         device.ip, static_cast<std::size_t>(kMaxLocalAddresses));
    }
    const AssignmentSession& session = m_dialog.Session();
    return [&session, adapters = std::move(adapters)](
               const BatchDevice& device, ProgressSink& progress, const StopToken& stop) {
        AssignmentRequest request;
        request.mac = device.mac;
        request.target = device.ip;
        // The captured map is const inside the lambda and is read without a lock. at() finds an
        // entry for each device RunFor was given and throws for a MAC that was not among them.
        request.adapters = adapters.at(device.mac);
        // The request borrows the token by pointer, so the token has to live until Assign returns.
        request.stop = &stop;
        return session.Assign(request, progress);
    };
}

void DialogBatchSession::OnBatchRunning(bool running, CDeviceBatch& batch) {
    // The dialog receives a callback that ends this batch. It captures the batch by reference, so
    // it must not be called once the batch is destroyed.
    m_dialog.OnBatchRunning(running, [&batch] { batch.End(); });
}

CDeviceBatch::CDeviceBatch(DeviceBatchWindow& window, BatchSession& session, int jobs)
    : m_window(window), m_session(session), m_jobs(jobs) {}

// Destroying a std::thread that is still joinable terminates the program, so the batch is ended
// first. End reports through the window and the session, and both must therefore still exist here.
CDeviceBatch::~CDeviceBatch() {
    End();
}

// The order matters: ask for the stop, wait for the thread, then take in the news. After the join
// the end is already in the queue, so OnNews reaches EndBatch and m_running is false on return.
// This blocks the calling thread for as long as the running devices need to stop.
void CDeviceBatch::End() {
    if (!m_running) {
        return;
    }
    m_stop->RequestStop();
    if (m_worker.joinable()) {
        m_worker.join();
    }
    OnNews(); // the workers' last news, and the end
}

void CDeviceBatch::SetPicks(std::vector<BatchPick> picks) {
    if (m_running) {
        return;
    }
    m_picks = std::move(picks);
    // An import takes precedence over picks in both Planned and ShowPlan, so it has to be dropped
    // for the new picks to count.
    m_imported.reset();
    ShowPlan();
}

void CDeviceBatch::SetFirstAddress(std::string_view text) {
    if (m_running) {
        return;
    }
    const std::size_t start = text.find_first_not_of(" \t");
    m_firstAddress =
        start == std::string_view::npos
            ? std::string()
            : std::string(text.substr(start, text.find_last_not_of(" \t") - start + 1));
    // An imported list brings its own addresses, so its rows stay as they are. The text is still
    // kept, and applies once SetPicks has replaced the list.
    if (!m_imported) {
        ShowPlan();
    }
}

bool CDeviceBatch::Import(const std::string& path, std::string_view shownName) {
    if (m_running) {
        return false;
    }
    std::string error;
    const std::optional<std::string> text = ReadBatchListFile(path, error);
    std::vector<std::string> mistakes;
    if (!text) {
        mistakes.push_back("cannot read " + std::string(shownName) + ": " + error);
        m_window.ShowBatchMistakes(mistakes);
        return false;
    }
    BatchList list = ParseBatchList(*text);
    CheckInLineOrder(m_session, list);
    for (const BatchListError& mistake : list.errors) {
        mistakes.push_back(std::string(shownName) + ":" +
                           (mistake.line > 0 ? std::to_string(mistake.line) + ":" : "") + " " +
                           mistake.message);
    }
    if (!mistakes.empty()) {
        m_window.ShowBatchMistakes(mistakes);
        return false;
    }
    // The list is stored only after it has passed without mistakes, so a failed import leaves the
    // earlier plan and its rows standing. The picks are kept as well but are ignored while a list
    // is held.
    m_imported = std::move(list);
    ShowPlan();
    return true;
}

// An imported list is returned as Import accepted it. Picks are paired with addresses and checked
// here, on each call. The caller must look at `mistakes` before using the result, since devices
// may be returned alongside mistakes.
std::vector<BatchDevice> CDeviceBatch::Planned(std::vector<std::string>& mistakes) const {
    if (m_imported) {
        return m_imported->devices;
    }
    if (m_picks.empty()) {
        return {};
    }
    // The picks meet a list's checks: one MAC or address twice, an address no device can hold.
    std::vector<std::optional<Ipv4>> addresses;
    const std::string& first = m_firstAddress;
    const bool fromFirst = !first.empty();
    if (fromFirst) {
        const std::optional<Ipv4> start = ParseIpv4(first);
        if (!start) {
            // Typed text, made safe to show as all outside text is.
            mistakes.push_back("'" + ShownText(first) +
                               "' is not an IPv4 address: four decimal parts of 0 to 255 "
                               "expected");
            return {};
        }
        const std::vector<Ipv4> given = ConsecutiveAddresses(*start, m_picks.size());
        addresses.assign(given.begin(), given.end());
        // A short result is reported once for the whole batch. The rows left without an address
        // are then skipped below without a mistake of their own.
        if (given.size() < m_picks.size()) {
            mistakes.push_back("there are not " + std::to_string(m_picks.size()) +
                               " addresses from " + FormatIpv4(*start) + " on");
        }
    } else {
        for (const BatchPick& pick : m_picks) {
            addresses.push_back(pick.address);
        }
    }
    // Each device's line is its row; a row without an address is left out.
    std::vector<BatchDevice> devices;
    std::vector<BatchListError> rowMistakes;
    for (std::size_t i = 0; i < m_picks.size(); ++i) {
        const int row = static_cast<int>(i + 1);
        // The index test is needed because `addresses` is shorter than the picks when the
        // consecutive addresses ran out.
        if (i < addresses.size() && addresses[i]) {
            devices.push_back({row, m_picks[i].mac, *addresses[i], std::nullopt});
        } else {
            if (!fromFirst) {
                rowMistakes.push_back(
                    {row, MacText(m_picks[i].mac) + " has no address: give a first address"});
            }
        }
    }
    BatchList list = CheckBatchDevices(devices);
    CheckInLineOrder(m_session, list);
    for (BatchListError& mistake : list.errors) {
        rowMistakes.push_back(std::move(mistake));
    }
    // Rows without an address were noted before the list's own mistakes, so the two are put back
    // into row order here.
    std::stable_sort(
        rowMistakes.begin(), rowMistakes.end(),
        [](const BatchListError& a, const BatchListError& b) { return a.line < b.line; });
    for (const BatchListError& mistake : rowMistakes) {
        mistakes.push_back("row " + std::to_string(mistake.line) + ": " + mistake.message);
    }
    return list.devices;
}

// Shows a plan without judging it; the mistakes wait for SetAll. The states no longer come from a
// run, so m_hasOutcomes is cleared first.
void CDeviceBatch::ShowPlan() {
    m_hasOutcomes = false;
    m_states.clear();
    if (m_imported) {
        for (const BatchDevice& device : m_imported->devices) {
            m_states.push_back(BatchDeviceState{});
            m_states.back().device = device;
        }
    } else {
        const std::optional<Ipv4> first = ParseIpv4(m_firstAddress);
        const std::vector<Ipv4> given =
            first ? ConsecutiveAddresses(*first, m_picks.size()) : std::vector<Ipv4>();
        for (std::size_t i = 0; i < m_picks.size(); ++i) {
            m_states.push_back(BatchDeviceState{});
            m_states.back().device.mac = m_picks[i].mac;
            // Zero stands for no address, and RowOf shows it as "none". If the typed first address
            // does not parse, the rows show each pick's own address, while SetAll will refuse the
            // text.
            m_states.back().device.ip =
                first ? (i < given.size() ? given[i] : 0) : m_picks[i].address.value_or(0);
        }
    }
    m_rows.clear();
    for (const BatchDeviceState& state : m_states) {
        m_rows.push_back(RowOf(state));
    }
    m_window.ShowBatchRows(m_rows);
    m_window.ShowBatchState(std::to_string(m_rows.size()) +
                            (m_rows.size() == 1 ? " device" : " devices"));
}

BatchRow CDeviceBatch::RowOf(const BatchDeviceState& state) const {
    BatchRow row;
    row[static_cast<std::size_t>(BatchColumn::Mac)] = MacText(state.device.mac);
    row[static_cast<std::size_t>(BatchColumn::Address)] =
        state.device.ip != 0 ? FormatIpv4(state.device.ip) : std::string("none");
    // The cell shows the adapter tried last. Before any try it shows the one the list names for
    // the device, and it is blank if there is none.
    row[static_cast<std::size_t>(BatchColumn::Adapter)] =
        state.adaptersTried.empty()
            ? (state.device.adapter ? FormatIpv4(*state.device.adapter) : std::string())
            : FormatIpv4(state.adaptersTried.back());
    row[static_cast<std::size_t>(BatchColumn::Status)] = StatusCell(state);
    row[static_cast<std::size_t>(BatchColumn::Seconds)] = SecondsCell(state);
    return row;
}

void CDeviceBatch::SetAll() {
    if (m_running) {
        return;
    }
    std::vector<std::string> mistakes;
    // An unready session does not end the checks: the plan's mistakes are added too, so the user
    // sees all of them in one go.
    if (std::string unready = m_session.Unready(); !unready.empty()) {
        mistakes.push_back(std::move(unready));
    }
    std::vector<BatchDevice> devices = Planned(mistakes);
    if (mistakes.empty() && devices.empty()) {
        mistakes.emplace_back("no device to set: select devices in the device window or import "
                              "a list");
    }
    if (!mistakes.empty()) {
        m_window.ShowBatchMistakes(mistakes);
        return;
    }
    // States, rows and the devices handed to the workers share one order, which lets the index in
    // each piece of news address all three.
    m_states.assign(devices.size(), BatchDeviceState{});
    m_rows.clear();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        m_states[i].device = devices[i];
        m_rows.push_back(RowOf(m_states[i]));
    }
    m_window.ShowBatchRows(m_rows);
    m_window.ShowBatchState(ProgressLine(m_states));

    DeviceRun run = m_session.RunFor(devices);
    // Each batch has its own token, so a stop asked of the last batch cannot reach this one.
    m_stop = std::make_unique<StopToken>();
    m_running = true;
    m_hasOutcomes = false;
    m_started = BatchClock::now();
    m_session.OnBatchRunning(true, *this);
    m_window.EnableBatchControls(true);
    try {
        m_worker = std::thread(&CDeviceBatch::Work, this, std::move(devices), std::move(run));
    } catch (const std::system_error&) {
        // The system is out of threads: the batch runs on this thread, shown as it ends.
        Work(std::move(devices), std::move(run));
        OnNews();
    }
}

// The end is queued after RunBatchWorkers has returned. The queue is first in, first out, so
// OnNews applies the device states queued earlier before it ends the batch.
void CDeviceBatch::Work(std::vector<BatchDevice> devices, DeviceRun run) {
    RunBatchWorkers(devices, m_jobs, run, *m_stop, *this);
    Tell(News{.index = 0, .state = {}, .over = true});
}

// Asks for the stop and returns without waiting, so the window keeps answering. The rows and the
// end still arrive through OnNews.
void CDeviceBatch::Stop() {
    if (m_running && m_stop && m_stop->RequestStop()) {
        m_window.ShowBatchState(ProgressLine(m_states) + "; " + kStoppingNote);
    }
}

void CDeviceBatch::OnDeviceChanged(std::size_t index, const BatchDeviceState& state) {
    Tell(News{.index = index, .state = state, .over = false});
}

// The window is woken after the lock is released, so OnNews can take the lock at once.
void CDeviceBatch::Tell(News news) {
    {
        const std::lock_guard lock(m_newsLock);
        m_news.push_back(std::move(news));
    }
    m_window.PostBatchNews();
}

// Takes one piece at a time and holds the lock only for that, so workers can queue more while a
// row is drawn. One call empties the queue; a later wake-up that finds nothing is harmless.
void CDeviceBatch::OnNews() {
    for (;;) {
        std::optional<News> news;
        {
            const std::lock_guard lock(m_newsLock);
            if (m_news.empty()) {
                break;
            }
            news = std::move(m_news.front());
            m_news.pop_front();
        }
        if (news->over) {
            EndBatch();
            continue;
        }
        if (news->index < m_states.size()) {
            m_states[news->index] = std::move(news->state);
            m_rows[news->index] = RowOf(m_states[news->index]);
            m_window.ShowBatchRow(news->index, m_rows[news->index]);
        }
    }
    // When the end was among the news, EndBatch has already shown the summary, and a progress line
    // must not replace it.
    if (m_running) {
        std::string state = ProgressLine(m_states);
        if (m_stop && m_stop->StopRequested()) {
            state += std::string("; ") + kStoppingNote;
        }
        m_window.ShowBatchState(state);
    }
}

void CDeviceBatch::EndBatch() {
    // The batch's thread told its end last: it has returned, or is about to.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    // Time from the start of the batch until the window took in its end, not the sum of the
    // devices' times. JsonText reports it.
    m_seconds = std::chrono::duration<double>(BatchClock::now() - m_started).count();
    // Cleared before the session and the window are told, so that a call of End or Running from
    // either of them already finds the batch over.
    m_running = false;
    m_hasOutcomes = true;
    m_session.OnBatchRunning(false, *this);
    m_window.EnableBatchControls(false);
    m_window.ShowBatchState(SummaryLines(m_states).front());
}

// Each state gives one line, whatever its outcome. A device that was not completed has an empty
// adapter field, which leaves two commas side by side and keeps the later columns in place.
std::string CDeviceBatch::CsvText() const {
    std::string text = std::string(kBatchCsvHeader) + "\n";
    for (const BatchDeviceState& state : m_states) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", state.Seconds(state.finished));
        text += MacText(state.device.mac) + "," + FormatIpv4(state.device.ip) + "," +
                AdapterSetThrough(state) + "," + std::string(OutcomeKey(state.outcome)) + "," +
                seconds + "\n";
    }
    return text;
}

std::string CDeviceBatch::JsonText() const {
    std::string text;
    for (const BatchDeviceState& state : m_states) {
        text += DeviceJson(state) + "\n";
    }
    return text + SummaryJson(m_states, m_seconds, BatchExitStatus(m_states)) + "\n";
}

std::string CDeviceBatch::ExportText(const std::string& path) const {
    return EndsWithJson(path) ? JsonText() : CsvText();
}

std::string CDeviceBatch::Export(const std::string& path) const {
    const std::string text = ExportText(path);
    // Binary mode keeps each line end a single "\n" on Windows too. Opening empties an existing
    // file of that name.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return std::strerror(errno);
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // errno is saved here because fclose may overwrite it before the failed write is reported.
    const int writeError = errno;
    // fclose writes out what is still buffered, so a full disk may show up only here. It is called
    // first in the condition, so the file is closed even after a failed write.
    if (std::fclose(file) != 0 || !written) {
        return std::strerror(written ? errno : writeError);
    }
    return {};
}
