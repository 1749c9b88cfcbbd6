#include "assign/deferred_termination.h"
#include "assign/stop_token.h"
#include "support/signal_handler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <thread>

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

TEST(DeferredTermination, NothingHappensWithoutARequest) {
    const SignalHandler handler(SIGTERM, CountDelivery);
    g_delivered = 0;
    { const DeferredTermination defer; }
    raise(SIGTERM);
    EXPECT_EQ(g_delivered, 1) << "the previous handling is back";
}

// Several assignments at once, each holding the request back on a thread of its own: the
// process ends only after the last, whatever the order they end in.
TEST(DeferredTermination, OverlappingInstancesWaitForTheLast) {
    const SignalHandler handler(SIGINT, CountDelivery);
    g_delivered = 0;
    auto outer = std::make_unique<DeferredTermination>();
    EXPECT_FALSE(DeferredTermination::Requested());
    std::unique_ptr<DeferredTermination> inner;
    std::thread([&] { inner = std::make_unique<DeferredTermination>(); }).join();
    raise(SIGINT);
    EXPECT_TRUE(DeferredTermination::Requested());
    outer.reset(); // the first one made ends first
    EXPECT_EQ(g_delivered, 0);
    EXPECT_TRUE(DeferredTermination::Requested());
    std::thread([&] { inner.reset(); }).join();
    EXPECT_EQ(g_delivered, 1);
    EXPECT_FALSE(DeferredTermination::Requested());
}

// Each live instance's token is asked by the request, also one that begins after it came,
// and a token of an instance already gone is left alone.
TEST(DeferredTermination, TheRequestAsksTheTokensOfTheLiveInstances) {
    const SignalHandler handler(SIGTERM, CountDelivery);
    g_delivered = 0;
    StopToken gone;
    StopToken first;
    StopToken later;
    { const DeferredTermination ended(&gone); }
    {
        const DeferredTermination defer(&first);
        EXPECT_FALSE(first.StopRequested());
        raise(SIGTERM);
        EXPECT_TRUE(first.StopRequested());
        const DeferredTermination joining(&later);
        EXPECT_TRUE(later.StopRequested());
        EXPECT_EQ(g_delivered, 0);
    }
    EXPECT_FALSE(gone.StopRequested());
    EXPECT_EQ(g_delivered, 1);
}

} // namespace
