#include "app/batch_runner.h"

#include "app/batch_live_view.h"
#include "app/terminal.h"
#include "assign/deferred_termination.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// How often the live view redraws the running devices' times.
constexpr auto kLiveTick = std::chrono::milliseconds(100);
// The other outputs wait for news, looking up now and then all the same.
constexpr auto kQuietTick = std::chrono::seconds(1);

// The batch as it stands.
struct BatchStanding {
    std::vector<BatchDeviceState> states;
    std::vector<std::size_t> finishOrder; // indices of the devices done, in the order they ended
    bool over = false;                    // every worker has stopped
    bool stopping = false;                // the user asked the batch to end
};

// The states of all devices, written by the workers and read by the output side.
class BatchBoard final {
public:
    BatchBoard(const std::vector<BatchDevice>& devices, const StopToken& stop) : m_stop(stop) {
        for (const BatchDevice& device : devices) {
            m_snapshot.states.push_back(BatchDeviceState{});
            m_snapshot.states.back().device = device;
        }
    }

    // The next device to run, or nothing when all have been taken or the user asked to end.
    std::optional<std::size_t> Take() {
        const std::lock_guard lock(m_mutex);
        if (m_next >= m_snapshot.states.size() || m_stop.StopRequested()) {
            return std::nullopt;
        }
        BatchDeviceState& state = m_snapshot.states[m_next];
        state.phase = BatchPhase::Checking;
        state.started = BatchClock::now();
        Changed();
        return m_next++;
    }

    void Progress(std::size_t index, const ProgressEvent& event) {
        const std::lock_guard lock(m_mutex);
        m_snapshot.states[index].NoteProgress(event);
        Changed();
    }

    void Finish(std::size_t index, const AssignmentResult& result) {
        const std::lock_guard lock(m_mutex);
        BatchDeviceState& state = m_snapshot.states[index];
        state.phase = BatchPhase::Done;
        state.outcome = result.outcome;
        state.confirmation = result.confirmation;
        state.finished = BatchClock::now();
        m_snapshot.finishOrder.push_back(index);
        Changed();
    }

    void WorkerStarted() {
        const std::lock_guard lock(m_mutex);
        ++m_workers;
    }

    void WorkerStopped() {
        const std::lock_guard lock(m_mutex);
        --m_workers;
        Changed();
    }

    // Waits at most `tick` for a change, then calls `read` with the batch as it stands, while
    // no worker can change it (so `read` should be quick: it holds the workers' reports up).
    // Once every worker has stopped, the devices that never started are done too, as not run.
    template <typename Read> auto Wait(std::chrono::milliseconds tick, Read read) {
        std::unique_lock lock(m_mutex);
        m_changedSignal.wait_for(lock, tick, [&] { return m_changed; });
        m_changed = false;
        m_snapshot.stopping = m_stop.StopRequested();
        if (m_workers == 0 && !m_snapshot.over) {
            for (std::size_t i = 0; i < m_snapshot.states.size(); ++i) {
                if (m_snapshot.states[i].phase == BatchPhase::Waiting) {
                    m_snapshot.states[i].phase = BatchPhase::Done;
                    m_snapshot.finishOrder.push_back(i);
                }
            }
            m_snapshot.over = true;
        }
        return read(std::as_const(m_snapshot));
    }

private:
    void Changed() {
        m_changed = true;
        m_changedSignal.notify_one();
    }

    const StopToken& m_stop;
    std::mutex m_mutex;
    std::condition_variable m_changedSignal;
    BatchStanding m_snapshot;
    std::size_t m_next = 0;
    int m_workers = 0;
    bool m_changed = false;
};

// Where the run of one device reports its progress.
class BoardReporter final : public ProgressSink {
public:
    BoardReporter(BatchBoard& board, std::size_t index) : m_board(board), m_index(index) {}
    void OnProgress(const ProgressEvent& event) override { m_board.Progress(m_index, event); }

private:
    BatchBoard& m_board;
    std::size_t m_index;
};

void RunDevices(BatchBoard& board, const std::vector<BatchDevice>& devices, const DeviceRun& run,
                const StopToken& stop) {
    while (const std::optional<std::size_t> index = board.Take()) {
        BoardReporter reporter(board, *index);
        board.Finish(*index, run(devices[*index], reporter, stop));
    }
    board.WorkerStopped();
}

void Print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void PrintLine(std::FILE* stream, const std::string& line) {
    Print(stream, line + "\n");
}

// Text for standard output and standard error.
struct BatchText {
    std::string out;
    std::string err;
};

// The output side: what changed since the last call, as text. Only the devices that changed
// are looked at, so a long list costs no more per change than a short one.
class BatchPrinter final {
public:
    BatchPrinter(BatchOutput output, std::FILE* out, std::FILE* err)
        : m_output(output), m_out(out), m_err(err) {}

    BatchText News(const BatchStanding& standing) {
        BatchText text;
        if (m_output == BatchOutput::Live) {
            text.out = m_view.Update(standing.states, BatchClock::now(), m_size.columns,
                                     m_size.rows, standing.stopping && !standing.over);
            return text;
        }
        if (standing.stopping && !m_saidStopping) {
            text.err += std::string("quillon-cli: ") + kStoppingNote + "\n";
            m_saidStopping = true;
        }
        for (; m_shown < standing.finishOrder.size(); ++m_shown) {
            const BatchDeviceState& state = standing.states[standing.finishOrder[m_shown]];
            if (m_output == BatchOutput::Quiet && WasSet(state)) {
                continue;
            }
            text.out +=
                (m_output == BatchOutput::Json ? DeviceJson(state) : FinalLine(state)) + "\n";
            for (const std::string& warning : state.notes) {
                text.err += "warning: " + DeviceName(state.device) + ": " + warning + "\n";
            }
        }
        return text;
    }

    // Before each look at the batch: the terminal may have changed its size.
    void MeasureTerminal() {
        if (m_output == BatchOutput::Live) {
            m_size = TerminalSizeOf(m_out);
        }
    }

    void Write(const BatchText& text) const {
        if (!text.err.empty()) {
            Print(m_err, text.err);
        }
        if (!text.out.empty()) {
            Print(m_out, text.out);
        }
    }

    void ShowSummary(const std::vector<BatchDeviceState>& states, double seconds) {
        if (m_output == BatchOutput::Json) {
            PrintLine(m_out, SummaryJson(states, seconds, BatchExitStatus(states)));
            return;
        }
        for (const std::string& line : SummaryLines(states)) {
            PrintLine(m_out, line);
        }
    }

private:
    BatchOutput m_output;
    std::FILE* m_out;
    std::FILE* m_err;
    BatchLiveView m_view;
    std::size_t m_shown = 0; // devices of the finish order already shown
    bool m_saidStopping = false;
    TerminalSize m_size;
};

} // namespace

int BatchWorkers(int jobs, std::size_t deviceCount) {
    const std::size_t wanted =
        jobs > 0 ? static_cast<std::size_t>(std::min(jobs, kMaxBatchJobs))
                 : std::min(deviceCount, static_cast<std::size_t>(kDefaultMostBatchJobs));
    return static_cast<int>(std::max<std::size_t>(std::min(wanted, deviceCount), 1));
}

std::vector<BatchDeviceState> RunBatch(const std::vector<BatchDevice>& devices, int jobs,
                                       const DeviceRun& run, BatchOutput output, std::FILE* out,
                                       std::FILE* err) {
    const BatchClock::time_point start = BatchClock::now();
    // Ctrl+C, a hang-up or SIGTERM stop the batch from starting more devices and the running
    // ones at their next step; the process ends once those have removed what they added and
    // the summary is out.
    StopToken stop;
    const DeferredTermination deferTermination(&stop);
    BatchBoard board(devices, stop);
    BatchPrinter printer(output, out, err);

    const auto workers = static_cast<std::size_t>(BatchWorkers(jobs, devices.size()));
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t i = 0; i < workers && i < devices.size(); ++i) {
        board.WorkerStarted();
        try {
            threads.emplace_back(RunDevices, std::ref(board), std::cref(devices), std::cref(run),
                                 std::cref(stop));
        } catch (const std::system_error&) {
            board.WorkerStopped(); // the system is out of threads: fewer run at once
            break;
        }
    }
    if (threads.empty() && !devices.empty()) {
        board.WorkerStarted();
        RunDevices(board, devices, run, stop); // one at a time on this thread, shown at the end
    }

    const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(
        output == BatchOutput::Live ? kLiveTick : kQuietTick);
    bool over = false;
    while (!over) {
        printer.MeasureTerminal();
        printer.Write(board.Wait(tick, [&](const BatchStanding& standing) {
            over = standing.over;
            return printer.News(standing);
        }));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<BatchDeviceState> states =
        board.Wait(std::chrono::milliseconds(0),
                   [](const BatchStanding& standing) { return standing.states; });
    printer.ShowSummary(states, std::chrono::duration<double>(BatchClock::now() - start).count());
    return states;
}
