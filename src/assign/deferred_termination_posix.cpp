#include "assign/deferred_termination.h"

#include "assign/deferred_termination_tokens.h"
#include "assign/stop_token.h"

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>

namespace {

constexpr std::array<int, 4> kTerminationSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The first signal that asked for the end. Set from the handler on whichever thread the signal
// reached and read from others, so a lock-free atomic: safe in a handler and between threads.
std::atomic<int> g_pending{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Instances alive, on any thread; the first takes the signals over, the last gives them back.
std::mutex g_mutex;
int g_instances = 0;

// What each signal did before the first instance took it over.
std::array<struct sigaction, kTerminationSignals.size()> g_previous{};
std::array<bool, kTerminationSignals.size()> g_taken{};

extern "C" void RememberTermination(int signal) {
    int none = 0;
    g_pending.compare_exchange_strong(none, signal);
    deferred_termination::AskTokens();
}

void TakeSignalsOver() {
    g_pending = 0;
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
        g_taken[i] = false;
        struct sigaction previous {};
        if (sigaction(kTerminationSignals[i], nullptr, &previous) != 0 ||
            previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction deferring {};
        deferring.sa_handler = RememberTermination;
        sigemptyset(&deferring.sa_mask);
        // Interrupted system calls resume, so a run's reads and waits are not cut short.
        deferring.sa_flags = SA_RESTART;
        if (sigaction(kTerminationSignals[i], &deferring, &g_previous[i]) == 0) {
            g_taken[i] = true;
        }
    }
}

void GiveSignalsBack() {
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
        if (g_taken[i]) {
            sigaction(kTerminationSignals[i], &g_previous[i], nullptr);
        }
    }
    const int pending = g_pending.exchange(0);
    if (pending != 0) {
        raise(pending);
    }
}

} // namespace

DeferredTermination::DeferredTermination(StopToken* stop) {
    const std::lock_guard lock(g_mutex);
    m_slot = deferred_termination::KeepToken(stop);
    if (g_instances++ == 0) {
        TakeSignalsOver();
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
        GiveSignalsBack();
    }
}

bool DeferredTermination::Requested() {
    return g_pending != 0;
}

int DeferredTermination::RequestedExitStatus() {
    const int signal = g_pending;
    return signal != 0 ? 128 + signal : 0;
}
