// Holding back the end of a console program on Windows, through the console control handler
// itself: Wine cannot raise console events, so the tests hand the handler the events.
#include "assign/deferred_termination.h"
#include "assign/deferred_termination_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(DeferredTerminationWin, LeavesEveryEventToTheSystemWithoutARun) {
    for (const DWORD event :
         {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}, DWORD{CTRL_CLOSE_EVENT}}) {
        EXPECT_FALSE(HoldBackConsoleEvent(event)) << "event " << event;
    }
}

TEST(DeferredTerminationWin, SwallowsCtrlCDuringARunAndEndsTheProcessAfterIt) {
    EXPECT_EXIT(
        {
            {
                const DeferredTermination defer;
                if (!HoldBackConsoleEvent(CTRL_C_EVENT)) {
                    ExitProcess(1); // not held back
                }
                // Still running: the run gets to remove what it added.
            }
            ExitProcess(2); // not ended when the run was over
        },
        testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");
}

TEST(DeferredTerminationWin, ARunWithoutARequestEndsNormally) {
    { const DeferredTermination defer; }
    EXPECT_FALSE(HoldBackConsoleEvent(CTRL_C_EVENT));
}

TEST(DeferredTerminationWin, ClosingTheConsoleWaitsForTheEndOfTheRun) {
    std::atomic<bool> returned{false};
    std::thread closing;
    {
        const DeferredTermination defer;
        // The system calls the handler on a thread of its own.
        closing = std::thread([&] {
            EXPECT_FALSE(HoldBackConsoleEvent(CTRL_CLOSE_EVENT)); // then the system ends it
            returned = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(returned) << "the handler let the process end during the run";
    }
    closing.join();
    EXPECT_TRUE(returned);
}

} // namespace
