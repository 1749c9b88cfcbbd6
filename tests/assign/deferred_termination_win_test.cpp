// Holding back the end of a console program on Windows, through the console control handler
// itself: Wine cannot raise console events, so the tests hand the handler the events.
#include "assign/deferred_termination.h"
#include "assign/deferred_termination_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// What an interrupted run ends with, as on Linux, where the shell reports 128 + SIGINT.
const int kCtrlCExit = 130;

TEST(DeferredTerminationWin, LeavesEveryEventToTheSystemWithoutARun) {
    for (const DWORD event :
         {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}, DWORD{CTRL_CLOSE_EVENT}}) {
        EXPECT_FALSE(HoldBackConsoleEvent(event)) << "event " << event;
    }
    EXPECT_FALSE(DeferredTermination::Requested());
}

TEST(DeferredTerminationWin, SwallowsCtrlCDuringARunAndEndsTheProcessAfterIt) {
    EXPECT_EXIT(
        {
            {
                const DeferredTermination defer;
                if (!HoldBackConsoleEvent(CTRL_C_EVENT) || !DeferredTermination::Requested()) {
                    ExitProcess(1); // not held back, or not told
                }
                if (DeferredTermination::RequestedExitStatus() != kCtrlCExit) {
                    ExitProcess(3); // a batch's summary would name another status
                }
                // Still running: the run gets to remove what it added.
            }
            ExitProcess(2); // not ended when the run was over
        },
        testing::ExitedWithCode(kCtrlCExit), "");
}

TEST(DeferredTerminationWin, OverlappingRunsEndTheProcessAfterTheLastOne) {
    EXPECT_EXIT(
        {
            auto first = std::make_unique<DeferredTermination>();
            {
                const DeferredTermination second;
                HoldBackConsoleEvent(CTRL_BREAK_EVENT);
                first.reset();
                std::fputs("alive after the first run\n", stderr);
                std::fflush(stderr);
            }
            ExitProcess(2);
        },
        testing::ExitedWithCode(kCtrlCExit), "alive after the first run");
}

TEST(DeferredTerminationWin, ARunWithoutARequestEndsNormally) {
    { const DeferredTermination defer; }
    EXPECT_FALSE(DeferredTermination::Requested());
    EXPECT_FALSE(HoldBackConsoleEvent(CTRL_C_EVENT));
}

TEST(DeferredTerminationWin, ClosingTheConsoleWaitsForTheEndOfTheRun) {
    EXPECT_EXIT(
        {
            std::atomic<bool> returned{false};
            std::thread closing;
            {
                const DeferredTermination defer;
                // The system calls the handler on a thread of its own.
                closing = std::thread([&] {
                    HoldBackConsoleEvent(CTRL_CLOSE_EVENT);
                    returned = true;
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (returned || !DeferredTermination::Requested()) {
                    ExitProcess(1); // let the process end during the run
                }
            } // the run is over: the process ends here
            closing.join();
            ExitProcess(2);
        },
        testing::ExitedWithCode(kCtrlCExit), "");
}

} // namespace
