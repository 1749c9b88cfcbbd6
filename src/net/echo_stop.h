#pragma once

#include <functional>

// Lets the caller of an echo series cut it short, for a series whose outcome no longer matters
// once the user asked to stop. While a scope is alive on a thread, a series sent from that
// thread sends no further echo and stops waiting for a reply as soon as the check says stop;
// the series then counts as unanswered. Series of other threads are not affected, so that a
// stop meant for runs still checking their address leaves runs in a try alone. The check must
// be safe to call at any time on the thread that opened the scope.
using EchoStopCheck = std::function<bool()>;

class EchoStopScope final {
public:
    explicit EchoStopScope(EchoStopCheck check);
    ~EchoStopScope();
    EchoStopScope(const EchoStopScope&) = delete;
    EchoStopScope& operator=(const EchoStopScope&) = delete;

private:
    EchoStopCheck m_check;
    const EchoStopCheck* m_previous;
};

// True when a scope is alive on this thread and its check says stop.
bool EchoStopRequested();

// True when a scope is alive on this thread: a wait for a reply then looks at the check now and
// then, since the signal behind a stop may interrupt another thread than this one.
bool EchoStopWatched();
