/*
 * Runs four devices through RunBatchWorkers with a lambda as the work for each, and checks what
 * the observer was told against the states returned. The lambda reports one adapter try through
 * its progress sink and completes; the batch turns that into phase changes, which the observer
 * stores per device index. One case asks the stop token beforehand, so that no work should start.
 */
#include "assign/batch_workers.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <ostream>
#include <thread>

namespace {

std::vector<BatchDevice> Devices(int count) {
    std::vector<BatchDevice> devices;
    for (int n = 1; n <= count; ++n) {
        BatchDevice device;
        device.line = n;
        // The digit is appended to a fixed 0, so the last octet is well formed for counts up to 9.
        // Device 4 gets 02-51-00-00-00-04 and 192.0.2.53.
        device.mac = *ParseMac("02-51-00-00-00-0" + std::to_string(n));
        device.ip = FromOctets({192, 0, 2, static_cast<std::uint8_t>(49 + n)});
        devices.push_back(device);
    }
    return devices;
}

// Records each device's phases as the observer is told them, and which threads told them.
class RecordingObserver final : public BatchObserver {
public:
    // Takes no lock of its own and relies on the batch to make these calls one at a time. The flag
    // is set on entry and cleared on exit, so a call that overlaps another can find it set.
    void OnDeviceChanged(std::size_t index, const BatchDeviceState& state) override {
        // The batch's lock is held: no second call may overlap this one.
        EXPECT_FALSE(m_inCall);
        m_inCall = true;
        phases[index].push_back(state.phase);
        if (state.phase == BatchPhase::Done) {
            outcomes[index] = state.outcome;
        }
        m_inCall = false;
    }
    void OnWaiting(bool /*stopping*/, bool over) override {
        const std::lock_guard lock(m_mutex);
        waitingCalls += 1;
        overSeen = overSeen || over;
        waitingThread = std::this_thread::get_id();
    }

    std::map<std::size_t, std::vector<BatchPhase>> phases;
    std::map<std::size_t, AssignmentOutcome> outcomes;
    int waitingCalls = 0;
    bool overSeen = false;
    std::thread::id waitingThread;

private:
    bool m_inCall = false;
    std::mutex m_mutex;
};

struct WorkersCase {
    const char* name;
    int jobs;
    bool stopFirst; // the token asked before the batch starts
    std::vector<BatchPhase> phasesOfEach;
    AssignmentOutcome outcome;
};

std::ostream& operator<<(std::ostream& out, const WorkersCase& c) {
    return out << c.name;
}

class BatchWorkersObserver : public testing::TestWithParam<WorkersCase> {};

TEST_P(BatchWorkersObserver, HearsEveryChangeOfEveryDeviceInOrderAndTheEnd) {
    const WorkersCase& c = GetParam();
    StopToken stop;
    if (c.stopFirst) {
        stop.RequestStop();
    }
    RecordingObserver observer;
    const DeviceRun run = [](const BatchDevice& device, ProgressSink& progress,
                             const StopToken& /*stop*/) {
        ProgressEvent trying;
        trying.kind = ProgressKind::TryingAdapter;
        trying.target = device.ip;
        trying.adapter = FromOctets({192, 0, 2, 1});
        // This event is what moves a device from Checking to Trying; without it the expected
        // middle phase would be missing.
        progress.OnProgress(trying);
        return AssignmentResult{AssignmentOutcome::Complete};
    };
    const std::vector<BatchDeviceState> states =
        RunBatchWorkers(Devices(4), c.jobs, run, stop, observer);

    ASSERT_EQ(states.size(), 4U);
    for (std::size_t i = 0; i < states.size(); ++i) {
        // Indexing the map adds an empty entry for a device that was not reported, so that case
        // fails the comparison instead of crashing.
        EXPECT_EQ(observer.phases[i], c.phasesOfEach) << i;
        EXPECT_EQ(observer.outcomes[i], c.outcome) << i;
        EXPECT_EQ(states[i].phase, BatchPhase::Done);
        EXPECT_EQ(states[i].outcome, c.outcome);
    }
    EXPECT_TRUE(observer.overSeen);
    // The observer keeps the thread of the last waiting call, which must be the one that called
    // RunBatchWorkers, not a worker.
    EXPECT_EQ(observer.waitingThread, std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchWorkersObserver,
    testing::Values(
        WorkersCase{"OneAtATime",
                    1,
                    false,
                    {BatchPhase::Checking, BatchPhase::Trying, BatchPhase::Done},
                    AssignmentOutcome::Complete},
        WorkersCase{"AllAtOnce",
                    0,
                    false,
                    {BatchPhase::Checking, BatchPhase::Trying, BatchPhase::Done},
                    AssignmentOutcome::Complete},
        WorkersCase{
            "StoppedBeforeAnyStarts", 2, true, {BatchPhase::Done}, AssignmentOutcome::Stopped}),
    [](const testing::TestParamInfo<WorkersCase>& param) { return std::string(param.param.name); });

} // namespace
