#include "counted_interrupts.h"

#include "assign/deferred_termination_win.h"

#include <atomic>

namespace {

std::atomic<int> g_delivered{0};
InterruptEnd g_previous = nullptr;

void CountDelivery() {
    ++g_delivered;
}

} // namespace

CountedInterrupts::CountedInterrupts() {
    g_delivered = 0;
    g_previous = SetInterruptEnd(&CountDelivery);
}

CountedInterrupts::~CountedInterrupts() {
    SetInterruptEnd(g_previous);
}

void CountedInterrupts::Raise() const {
    // Wine cannot raise console events: the handler gets the event as the system would hand it
    // over. Not held back, it would have ended the process at once.
    if (!HoldBackConsoleEvent(CTRL_C_EVENT)) {
        CountDelivery();
    }
}

int CountedInterrupts::Delivered() const {
    return g_delivered;
}
