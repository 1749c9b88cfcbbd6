// Ctrl+C during a batch on Windows: the console control handler swallows it until the running
// devices have finished, then the process ends as the system would have ended it. Wine cannot
// raise console events, so the test hands the handler the event itself.
#include "app/batch_runner.h"
#include "assign/deferred_termination_win.h"
#include "batch_devices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <latch>
#include <thread>

namespace {

// Ctrl+C while two devices run: both finish, no other starts, and the process ends with the
// Ctrl+C status once the summary is out. (GoogleTest's regular expressions on Windows do not
// span lines: the summary line alone is matched.)
TEST(BatchRunnerWin, AnInterruptLetsTheRunningDevicesFinishAndStartsNoMore) {
    EXPECT_EXIT(
        {
            std::latch bothRunning(2);
            RunBatch(
                BatchDevices(6), 2,
                [&](const BatchDevice& device, DeviceReporter& reporter) {
                    if (device.line > 2) {
                        ExitProcess(3); // started after the request
                    }
                    reporter.StatusLine("Checking for an existing IP at: " + device.ipText);
                    bothRunning.count_down();
                    bothRunning.wait();
                    if (device.line == 1 && !HoldBackConsoleEvent(CTRL_C_EVENT)) {
                        ExitProcess(1); // not held back
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    reporter.StatusLine("Using Ethernet adapter: 192.0.2.1");
                    return BatchOutcome::Complete;
                },
                BatchOutput::Lines, stderr, stderr);
            ExitProcess(2); // not ended once the batch was over
        },
        testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)),
        "2 of 6 set, 0 failed, 4 not run");
}

} // namespace
