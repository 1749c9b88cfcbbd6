#include "assign/deferred_termination.h"

#include "assign/deferred_termination_tokens.h"
#include "assign/stop_token.h"

#include "assign/deferred_termination_win.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace {

// Instances alive, on any thread; the first installs the handler, the last removes it. The
// handler runs on a thread of the system's own, so what it reads is atomic or a kernel object.
std::mutex g_mutex;
int g_instances = 0;
std::atomic<bool> g_holding{false};
// Ctrl+C or Ctrl+Break came in while holding.
std::atomic<bool> g_interrupted{false};
// Signalled while no instance lives; a closing console waits for it.
HANDLE g_released = nullptr;

// The status a run interrupted by Ctrl+C or Ctrl+Break ends with: what a POSIX shell reports for
// a program that Ctrl+C ended (128 plus SIGINT's number), so that a script sees the same on
// every system. The system's own STATUS_CONTROL_C_EXIT would be a negative ERRORLEVEL.
constexpr int kInterruptedExit = 128 + SIGINT;

void EndAsInterrupted() {
    ExitProcess(kInterruptedExit);
}
std::atomic<InterruptEnd> g_interruptEnd{&EndAsInterrupted};

void HoldBack() {
    if (g_released == nullptr) {
        g_released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } else {
        ResetEvent(g_released);
    }
    g_interrupted = false;
    g_holding = true;
    // Without a console (the window) there is nothing to hold back here: the window refuses
    // to end the session while a run is under way.
    SetConsoleCtrlHandler(HoldBackConsoleEvent, TRUE);
}

void LetGo() {
    g_holding = false;
    if (g_released != nullptr) {
        SetEvent(g_released);
    }
    SetConsoleCtrlHandler(HoldBackConsoleEvent, FALSE);
    // Ctrl+C and Ctrl+Break end a console program; they do so now.
    // A process that ignores Ctrl+C never gets here: the system does not report it then.
    if (g_interrupted.exchange(false)) {
        g_interruptEnd.load()();
    }
}

} // namespace

BOOL WINAPI HoldBackConsoleEvent(DWORD event) {
    if (!g_holding) {
        return FALSE; // the next handler, in the end the system's, does what it always does
    }
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_interrupted = true;
        deferred_termination::AskTokens();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this handler returns (or when the system stops waiting for
        // it): return only once every run has removed what it added. Later work is not begun.
        g_interrupted = true;
        deferred_termination::AskTokens();
        if (g_released != nullptr) {
            WaitForSingleObject(g_released, INFINITE);
        }
        return FALSE;
    default:
        return FALSE;
    }
}

InterruptEnd SetInterruptEnd(InterruptEnd end) {
    return g_interruptEnd.exchange(end);
}

DeferredTermination::DeferredTermination(StopToken* stop) {
    const std::lock_guard lock(g_mutex);
    m_slot = deferred_termination::KeepToken(stop);
    if (g_instances++ == 0) {
        HoldBack();
    }
    // A request that came while an earlier instance lived stops this one's runs too.
    if (stop != nullptr && Requested()) {
        stop->RequestStop();
    }
}

DeferredTermination::~DeferredTermination() {
    const std::lock_guard lock(g_mutex);
    deferred_termination::DropToken(m_slot);
    if (--g_instances == 0) {
        LetGo();
    }
}

bool DeferredTermination::Requested() {
    return g_interrupted;
}

int DeferredTermination::RequestedExitStatus() {
    return g_interrupted ? kInterruptedExit : 0;
}
