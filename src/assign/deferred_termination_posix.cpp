#include "assign/deferred_termination.h"

#include <array>
#include <csignal>

namespace {

constexpr std::array<int, 4> kTerminationSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Set from the handler, so only an atomic flag: the first signal that asked for the end.
volatile std::sig_atomic_t g_pending = 0;

// What each signal did before the instance took it over; one instance at a time.
std::array<struct sigaction, kTerminationSignals.size()> g_previous{};
std::array<bool, kTerminationSignals.size()> g_taken{};

extern "C" void RememberTermination(int signal) {
    if (g_pending == 0) {
        g_pending = signal;
    }
}

} // namespace

DeferredTermination::DeferredTermination() {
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

bool DeferredTermination::Requested() {
    return g_pending != 0;
}

DeferredTermination::~DeferredTermination() {
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
        if (g_taken[i]) {
            sigaction(kTerminationSignals[i], &g_previous[i], nullptr);
        }
    }
    const int pending = g_pending;
    g_pending = 0;
    if (pending != 0) {
        raise(pending);
    }
}
