#include "assign/deferred_termination_tokens.h"

#include "assign/stop_token.h"

#include <array>
#include <atomic>
#include <thread>

namespace deferred_termination {

namespace {

// One slot per live instance with a token: a window's run, a command line's run or batch, and
// the tests' overlapping instances need a handful. Lock-free, since the handler reads them.
constexpr std::size_t kTokenSlots = 16;
std::array<std::atomic<StopToken*>, kTokenSlots> g_tokens{};
// Handlers walking the slots right now: a token is not let go while one might still ask it.
std::atomic<int> g_asking{0};
static_assert(std::atomic<StopToken*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

int KeepToken(StopToken* stop) {
    if (stop == nullptr) {
        return -1;
    }
    for (std::size_t slot = 0; slot < g_tokens.size(); ++slot) {
        StopToken* none = nullptr;
        if (g_tokens[slot].compare_exchange_strong(none, stop)) {
            return static_cast<int>(slot);
        }
    }
    return -1;
}

void DropToken(int slot) {
    if (slot < 0) {
        return;
    }
    g_tokens[static_cast<std::size_t>(slot)].store(nullptr);
    // A handler that read the slot before it was emptied is done with it within a few loads.
    while (g_asking.load() != 0) {
        std::this_thread::yield();
    }
}

void AskTokens() {
    ++g_asking;
    for (std::atomic<StopToken*>& slot : g_tokens) {
        if (StopToken* stop = slot.load()) {
            stop->RequestStop();
        }
    }
    --g_asking;
}

} // namespace deferred_termination
