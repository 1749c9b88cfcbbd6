/*
 * Swaps the process's SIGINT action for a handler that counts, and puts the earlier action back on
 * destruction. A signal handler gets no object, hence the file-wide counter, zeroed before the
 * handler is installed.
 */
#include "counted_interrupts.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_delivered = 0;
struct sigaction g_previous {};

extern "C" void CountInterruptDelivery(int /*signal*/) {
    g_delivered = g_delivered + 1;
}

} // namespace

CountedInterrupts::CountedInterrupts() {
    g_delivered = 0;
    struct sigaction counting {};
    counting.sa_handler = CountInterruptDelivery;
    sigemptyset(&counting.sa_mask);
    sigaction(SIGINT, &counting, &g_previous);
}

CountedInterrupts::~CountedInterrupts() {
    sigaction(SIGINT, &g_previous, nullptr);
}

void CountedInterrupts::Raise() const {
    raise(SIGINT);
}

int CountedInterrupts::Delivered() const {
    return g_delivered;
}
