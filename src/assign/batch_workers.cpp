#include "assign/batch_workers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The states of all devices, written by the workers under one lock, each change told to the
// observer under that lock so that it sees the changes one at a time and in order.
class BatchBoard final {
public:
    BatchBoard(const std::vector<BatchDevice>& devices, const StopToken& stop,
               BatchObserver& observer)
        : m_stop(stop), m_observer(observer) {
        m_states.reserve(devices.size());
        for (const BatchDevice& device : devices) {
            m_states.push_back(BatchDeviceState{});
            m_states.back().device = device;
        }
    }

    // The next device to run, or nothing when all have been taken or a stop was asked.
    std::optional<std::size_t> Take() {
        const std::lock_guard lock(m_mutex);
        if (m_next >= m_states.size() || m_stop.StopRequested()) {
            return std::nullopt;
        }
        BatchDeviceState& state = m_states[m_next];
        state.phase = BatchPhase::Checking;
        state.started = BatchClock::now();
        Changed(m_next);
        return m_next++;
    }

    void Progress(std::size_t index, const ProgressEvent& event) {
        const std::lock_guard lock(m_mutex);
        m_states[index].NoteProgress(event);
        Changed(index);
    }

    void Finish(std::size_t index, const AssignmentResult& result) {
        const std::lock_guard lock(m_mutex);
        BatchDeviceState& state = m_states[index];
        state.phase = BatchPhase::Done;
        state.outcome = result.outcome;
        state.confirmation = result.confirmation;
        state.finished = BatchClock::now();
        Changed(index);
    }

    void WorkerStarted() {
        const std::lock_guard lock(m_mutex);
        ++m_workers;
    }

    void WorkerStopped() {
        const std::lock_guard lock(m_mutex);
        --m_workers;
        m_changed = true;
        m_changedSignal.notify_one();
    }

    // Waits at most `tick` for a change. Once every worker has stopped, the devices that never
    // started are done too, as not run, and the batch is over. Returns whether it is.
    bool Wait(std::chrono::milliseconds tick, bool& stopping) {
        std::unique_lock lock(m_mutex);
        m_changedSignal.wait_for(lock, tick, [&] { return m_changed; });
        m_changed = false;
        stopping = m_stop.StopRequested();
        if (m_workers == 0 && !m_over) {
            for (std::size_t i = 0; i < m_states.size(); ++i) {
                if (m_states[i].phase == BatchPhase::Waiting) {
                    m_states[i].phase = BatchPhase::Done;
                    m_observer.OnDeviceChanged(i, m_states[i]);
                }
            }
            m_over = true;
        }
        return m_over;
    }

    // Once the batch is over.
    std::vector<BatchDeviceState> States() {
        const std::lock_guard lock(m_mutex);
        return m_states;
    }

private:
    void Changed(std::size_t index) {
        m_observer.OnDeviceChanged(index, m_states[index]);
        m_changed = true;
        m_changedSignal.notify_one();
    }

    const StopToken& m_stop;
    BatchObserver& m_observer;
    std::mutex m_mutex;
    std::condition_variable m_changedSignal;
    std::vector<BatchDeviceState> m_states;
    std::size_t m_next = 0;
    int m_workers = 0;
    bool m_changed = false;
    bool m_over = false;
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

} // namespace

int BatchWorkers(int jobs, std::size_t deviceCount) {
    const std::size_t wanted =
        jobs > 0 ? static_cast<std::size_t>(std::min(jobs, kMaxBatchJobs))
                 : std::min(deviceCount, static_cast<std::size_t>(kDefaultMostBatchJobs));
    return static_cast<int>(std::max<std::size_t>(std::min(wanted, deviceCount), 1));
}

std::vector<BatchDeviceState> RunBatchWorkers(const std::vector<BatchDevice>& devices, int jobs,
                                              const DeviceRun& run, const StopToken& stop,
                                              BatchObserver& observer) {
    BatchBoard board(devices, stop, observer);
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
        RunDevices(board, devices, run, stop); // one at a time on this thread
    }

    bool over = false;
    while (!over) {
        bool stopping = false;
        over = board.Wait(observer.WaitingTick(), stopping);
        observer.OnWaiting(stopping, over);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return board.States();
}
