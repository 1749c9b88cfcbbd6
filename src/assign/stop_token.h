#pragma once

#include <atomic>

// A request to stop, shared by whoever may ask for it (the window's exit question, quillon-cli's
// handler of Ctrl+C and of termination signals) and the runs that carry it. A run that sees it
// ends at its next step: during the existence check at once, with nothing added; during a try
// once the try has removed its ARP entry and host route. A token is asked once and stays asked.
class StopToken final {
public:
    StopToken() = default;
    StopToken(const StopToken&) = delete;
    StopToken& operator=(const StopToken&) = delete;

    // What learns of the first request at once, in the asker's context: on POSIX a signal
    // handler, so it may only do what is safe there (write(2) a line, set a flag); on Windows
    // the console's handler thread.
    using Notice = void (*)() noexcept;
    // Set before the token is handed out: the notice is read, never guarded, by the asker.
    void SetNotice(Notice notice) noexcept { m_notice.store(notice); }

    // Asks every run carrying this token to stop. Safe from a signal handler and from any
    // thread: lock-free loads and one exchange. True for the first request only, which also
    // gives the notice, so that the asker learns at once that this one is what stops the runs.
    bool RequestStop() noexcept {
        if (m_requested.exchange(true)) {
            return false;
        }
        if (const Notice notice = m_notice.load()) {
            notice();
        }
        return true;
    }
    bool StopRequested() const noexcept { return m_requested.load(); }

private:
    std::atomic<bool> m_requested{false};
    std::atomic<Notice> m_notice{nullptr};
    static_assert(std::atomic<bool>::is_always_lock_free);
    static_assert(std::atomic<Notice>::is_always_lock_free);
};
