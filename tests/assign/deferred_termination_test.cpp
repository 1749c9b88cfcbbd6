#include "assign/deferred_termination.h"
#include "support/signal_handler.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_delivered = 0;

extern "C" void CountDelivery(int /*signal*/) {
    g_delivered = g_delivered + 1;
}

TEST(DeferredTermination, HoldsTheRequestBackUntilTheEnd) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        const SignalHandler handler(signal, CountDelivery);
        g_delivered = 0;
        {
            const DeferredTermination defer;
            raise(signal);
            raise(signal);
            EXPECT_EQ(g_delivered, 0) << "signal " << signal;
        }
        EXPECT_EQ(g_delivered, 1) << "signal " << signal;
    }
}

TEST(DeferredTermination, TellsWhetherARequestIsHeldBack) {
    const SignalHandler handler(SIGINT, CountDelivery);
    {
        const DeferredTermination defer;
        EXPECT_FALSE(DeferredTermination::Requested());
        raise(SIGINT);
        EXPECT_TRUE(DeferredTermination::Requested());
    }
    EXPECT_FALSE(DeferredTermination::Requested());
}

TEST(DeferredTermination, NothingHappensWithoutARequest) {
    const SignalHandler handler(SIGTERM, CountDelivery);
    g_delivered = 0;
    { const DeferredTermination defer; }
    raise(SIGTERM);
    EXPECT_EQ(g_delivered, 1) << "the previous handling is back";
}

} // namespace
