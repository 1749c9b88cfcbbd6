/*
 * Swaps a signal's handler with sigaction and restores the previous one on destruction, so nested
 * instances for one signal must end in reverse order.
 */
#pragma once

#include <csignal>

// Installs `handler` for `signal` for the lifetime of the instance.
class SignalHandler final {
public:
    SignalHandler(int signal, void (*handler)(int)) : m_signal(signal) {
        // The flags stay zero, without SA_RESTART, so a blocking call can return with EINTR.
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(m_signal, &action, &m_previous);
    }
    ~SignalHandler() { sigaction(m_signal, &m_previous, nullptr); }
    SignalHandler(const SignalHandler&) = delete;
    SignalHandler& operator=(const SignalHandler&) = delete;

private:
    int m_signal;
    struct sigaction m_previous {};
};
