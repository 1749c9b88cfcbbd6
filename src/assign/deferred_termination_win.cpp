#include "assign/deferred_termination.h"

#include "assign/deferred_termination_win.h"

#include <atomic>

namespace {

// Set while an instance lives. Console control handlers run on a thread of their own, so
// everything they share with the instance is atomic or a kernel object.
std::atomic<bool> g_holding{false};
// Ctrl+C or Ctrl+Break came in while holding.
std::atomic<bool> g_interrupted{false};
// Signalled when the instance ends; a closing console waits for it.
HANDLE g_released = nullptr;

} // namespace

BOOL WINAPI HoldBackConsoleEvent(DWORD event) {
    if (!g_holding.load()) {
        return FALSE; // the next handler, in the end the system's, does what it always does
    }
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_interrupted.store(true);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this handler returns (or when the system stops waiting for
        // it): return only once the run has removed what it added.
        if (g_released != nullptr) {
            WaitForSingleObject(g_released, INFINITE);
        }
        return FALSE;
    default:
        return FALSE;
    }
}

DeferredTermination::DeferredTermination() {
    if (g_released == nullptr) {
        g_released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } else {
        ResetEvent(g_released);
    }
    g_interrupted.store(false);
    g_holding.store(true);
    // Without a console (the window) there is nothing to hold back here: the window refuses
    // to end the session while a run is under way.
    SetConsoleCtrlHandler(HoldBackConsoleEvent, TRUE);
}

DeferredTermination::~DeferredTermination() {
    g_holding.store(false);
    if (g_released != nullptr) {
        SetEvent(g_released);
    }
    SetConsoleCtrlHandler(HoldBackConsoleEvent, FALSE);
    // Ctrl+C and Ctrl+Break end a console program; they do so now, as the system would have.
    // A process that ignores Ctrl+C never gets here: the system does not report it then.
    if (g_interrupted.exchange(false)) {
        ExitProcess(STATUS_CONTROL_C_EXIT);
    }
}
