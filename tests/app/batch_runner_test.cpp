#include "app/batch_runner.h"
#include "assign/progress.h"
#include "counted_interrupts.h"
#include "net/address_text.h"
#include "support/captured_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// One step of `device`'s run; a try goes through 192.0.2.1, a tool that cannot be run is `tool`.
ProgressEvent Step(ProgressKind kind, const BatchDevice& device, Tool tool = Tool::Arp) {
    ProgressEvent event;
    event.kind = kind;
    event.target = device.ip;
    event.adapter = *ParseIpv4("192.0.2.1");
    event.tool = tool;
    return event;
}

std::vector<BatchDevice> Devices(int count) {
    std::vector<BatchDevice> devices;
    for (int n = 1; n <= count; ++n) {
        BatchDevice device;
        device.line = n;
        device.mac = *ParseMac("02-51-00-00-00-" + std::string(n < 10 ? "0" : "") + std::to_string(n));
        device.ip = FromOctets({192, 0, 2, static_cast<std::uint8_t>(49 + n)});
        devices.push_back(device);
    }
    return devices;
}

// Runs that count how many are under way at once. Until `awaited` have been under way together,
// each waits for the others to come, however slowly the machine starts threads; the bound is
// only for a runner that never lets so many run, so that the test fails instead of hanging.
class CountingRuns {
public:
    explicit CountingRuns(int awaited = 1) : m_awaited(awaited) {}

    AssignmentResult operator()(const BatchDevice& device, ProgressSink& reporter) {
        reporter.OnProgress(Step(ProgressKind::Checking, device));
        {
            std::unique_lock lock(m_mutex);
            m_most = std::max(m_most, ++m_running);
            m_arrived.notify_all();
            m_arrived.wait_for(lock, std::chrono::seconds(60),
                               [this] { return m_most >= m_awaited; });
            --m_running;
            ++m_runs;
        }
        if (device.line % 4 == 0) {
            reporter.OnProgress(Step(ProgressKind::ToolCannotRun, device, Tool::Route));
            return AssignmentResult{AssignmentOutcome::Failed};
        }
        reporter.OnProgress(Step(ProgressKind::TryingAdapter, device));
        return AssignmentResult{AssignmentOutcome::Complete};
    }

    int Most() {
        const std::lock_guard lock(m_mutex);
        return m_most;
    }
    int Runs() {
        const std::lock_guard lock(m_mutex);
        return m_runs;
    }

private:
    const int m_awaited;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    int m_running = 0;
    int m_most = 0;
    int m_runs = 0;
};

struct JobsCase {
    int jobs;
    int expectedMost;
};

class BatchJobsTest : public testing::TestWithParam<JobsCase> {};

TEST_P(BatchJobsTest, RunsEachDeviceOnceAndNeverMoreThanTheJobsAtOnce) {
    CountingRuns runs(GetParam().expectedMost);
    CapturedStream out;
    CapturedStream err;
    const auto states = RunBatch(
        Devices(12), GetParam().jobs,
        [&](const BatchDevice& device, ProgressSink& reporter, const StopToken&) {
            return runs(device, reporter);
        },
        BatchOutput::Lines, out.File(), err.File());

    EXPECT_EQ(runs.Runs(), 12);
    EXPECT_EQ(runs.Most(), GetParam().expectedMost);
    ASSERT_EQ(states.size(), 12u);
    for (const BatchDeviceState& state : states) {
        EXPECT_EQ(state.phase, BatchPhase::Done);
        EXPECT_EQ(state.outcome,
                  state.device.line % 4 == 0 ? AssignmentOutcome::Failed : AssignmentOutcome::Complete);
    }
    const std::vector<std::string> lines = out.Lines();
    ASSERT_EQ(lines.size(), 12u + 1 + 3);
    EXPECT_EQ(lines[12], "9 of 12 set, 3 failed");
    EXPECT_EQ(err.Lines().size(), 3u);
    EXPECT_EQ(err.Lines().front().rfind("warning: 02-51-00-00-00-", 0), 0u) << err.Lines().front();
}

INSTANTIATE_TEST_SUITE_P(Jobs, BatchJobsTest,
                         testing::Values(JobsCase{1, 1}, JobsCase{3, 3}, JobsCase{20, 12},
                                         JobsCase{0, 12}));

struct WorkersCase {
    int jobs;
    std::size_t devices;
    int workers;
};

class BatchWorkersTest : public testing::TestWithParam<WorkersCase> {};

// --jobs where given, up to its limit; otherwise every device up to the default's limit; never
// more workers than devices.
TEST_P(BatchWorkersTest, RunsAsManyAsAskedOrEveryDeviceUpToTheLimits) {
    EXPECT_EQ(BatchWorkers(GetParam().jobs, GetParam().devices), GetParam().workers);
}

INSTANTIATE_TEST_SUITE_P(
    Workers, BatchWorkersTest,
    testing::Values(WorkersCase{0, 1, 1}, WorkersCase{0, 100, 100},
                    WorkersCase{0, kDefaultMostBatchJobs + 1, kDefaultMostBatchJobs},
                    WorkersCase{0, 100000, kDefaultMostBatchJobs}, WorkersCase{5, 100, 5},
                    WorkersCase{64, 200, 64}, WorkersCase{64, 10, 10},
                    WorkersCase{kMaxBatchJobs, 100000, kMaxBatchJobs},
                    WorkersCase{kMaxBatchJobs + 1, 100000, kMaxBatchJobs}, WorkersCase{0, 0, 1}));

TEST(BatchRunnerTest, JsonGivesOneObjectPerDeviceAndASummary) {
    CountingRuns runs;
    CapturedStream out;
    CapturedStream err;
    RunBatch(
        Devices(4), 2,
        [&](const BatchDevice& device, ProgressSink& reporter, const StopToken&) {
            return runs(device, reporter);
        },
        BatchOutput::Json, out.File(), err.File());
    const std::vector<std::string> lines = out.Lines();
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].rfind("{\"type\":\"device\",", 0), 0u) << lines[i];
    }
    EXPECT_EQ(lines[4].rfind("{\"type\":\"summary\",\"devices\":4,\"set\":3,\"failed\":1,"
                             "\"not_run\":0,\"unconfirmed\":0,\"seconds\":",
                             0),
              0u)
        << lines[4];
    EXPECT_NE(lines[4].find("\"exit_status\":1,"), std::string::npos) << lines[4];
}

// Counts arrivals down to zero and lets waiters through then, like std::latch, which loses
// wake-ups in the MinGW-w64 build of the standard library.
class Countdown final {
public:
    explicit Countdown(int count) : m_count(count) {}
    void Arrive() {
        const std::lock_guard lock(m_mutex);
        if (--m_count <= 0) {
            m_zero.notify_all();
        }
    }
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_zero.wait(lock, [this] { return m_count <= 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_zero;
    int m_count;
};

// Ctrl+C while two devices run: both finish, no other starts, and the request takes effect
// once the summary is out.
TEST(BatchRunnerTest, AnInterruptLetsTheRunningDevicesFinishAndStartsNoMore) {
    const CountedInterrupts interrupts;
    Countdown bothRunning(2);
    Countdown firstOver(1);
    CapturedStream out;
    CapturedStream err;
    const auto states = RunBatch(
        Devices(6), 2,
        [&](const BatchDevice& device, ProgressSink& reporter, const StopToken&) {
            if (device.line > 2) {
                ADD_FAILURE() << "device " << device.line << " started after the request";
                return AssignmentResult{AssignmentOutcome::Complete};
            }
            reporter.OnProgress(Step(ProgressKind::Checking, device));
            bothRunning.Arrive();
            bothRunning.Wait();
            // The first device asks to end and finishes; the second goes on only then, whoever
            // got here first, so that it looks once a device of the batch is over.
            if (device.line == 1) {
                interrupts.Raise();
            } else {
                firstOver.Wait();
            }
            EXPECT_EQ(interrupts.Delivered(), 0) << "the request must wait for the running devices";
            reporter.OnProgress(Step(ProgressKind::TryingAdapter, device));
            if (device.line == 1) {
                firstOver.Arrive();
            }
            return AssignmentResult{AssignmentOutcome::Complete};
        },
        BatchOutput::Lines, out.File(), err.File());
    EXPECT_EQ(interrupts.Delivered(), 1);

    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states[0].outcome, AssignmentOutcome::Complete);
    EXPECT_EQ(states[1].outcome, AssignmentOutcome::Complete);
    for (std::size_t i = 2; i < states.size(); ++i) {
        EXPECT_EQ(states[i].outcome, AssignmentOutcome::Stopped) << i;
        EXPECT_TRUE(states[i].lines.empty()) << i;
    }
    const std::vector<std::string> lines = out.Lines();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[6], "2 of 6 set, 0 failed, 4 not run");
    EXPECT_EQ(err.Lines(), (std::vector<std::string>{
                               "quillon-cli: stopping: the running devices finish and clean up; "
                               "no other starts"}));
}

} // namespace
