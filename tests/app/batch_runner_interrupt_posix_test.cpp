// Ctrl+C during a batch on Linux and the other POSIX systems: the request waits for the
// running devices.
#include "app/batch_runner.h"
#include "batch_devices.h"
#include "support/captured_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <latch>
#include <thread>

namespace {

// The type the language lets a signal handler write; the running devices and the test read it.
volatile std::sig_atomic_t g_interrupts = 0;

extern "C" void CountInterrupt(int /*signal*/) {
    g_interrupts = g_interrupts + 1;
}

// Ctrl+C while two devices run: both finish, no other starts, and the request takes effect
// once the summary is out.
TEST(BatchRunnerTest, AnInterruptLetsTheRunningDevicesFinishAndStartsNoMore) {
    // Kept so that the handler found here can be put back after the batch. The counting one must
    // be in place before RunBatch, as SIGINT would by default end the test process.
    struct sigaction previous {};
    struct sigaction counting {};
    counting.sa_handler = CountInterrupt;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &counting, &previous), 0);
    g_interrupts = 0;

    // Holds each of the two devices until the other is under way too, so the signal comes while
    // both run.
    std::latch bothRunning(2);
    CapturedStream out;
    CapturedStream err;
    const auto states = RunBatch(
        BatchDevices(6), 2,
        [&](const BatchDevice& device, DeviceReporter& reporter) {
            reporter.StatusLine("Checking for an existing IP at: " + device.ipText);
            bothRunning.count_down();
            bothRunning.wait();
            // Only one device raises the signal, which is why exactly one delivery is expected
            // after the batch.
            if (device.line == 1) {
                raise(SIGINT);
            }
            // Leaves time for a request let through too early to show up in the count checked
            // next.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(g_interrupts, 0) << "the request must wait for the running devices";
            reporter.StatusLine("Using Ethernet adapter: 192.0.2.1");
            return BatchOutcome::Complete;
        },
        BatchOutput::Lines, out.File(), err.File());
    EXPECT_EQ(g_interrupts, 1);
    sigaction(SIGINT, &previous, nullptr);

    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states[0].outcome, BatchOutcome::Complete);
    EXPECT_EQ(states[1].outcome, BatchOutcome::Complete);
    // Devices 3 to 6 were still queued when the signal came, so they must have neither a result
    // nor any output.
    for (std::size_t i = 2; i < states.size(); ++i) {
        EXPECT_EQ(states[i].outcome, BatchOutcome::NotRun) << i;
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
