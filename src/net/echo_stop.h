#pragma once

// Lets the caller of an echo series cut it short, for a series whose outcome no longer matters
// once the user asked to stop. While a scope is alive, the series sends no further echo and
// stops waiting for a reply as soon as its check says stop; the series then counts as
// unanswered. The check must be safe to call at any time; a signal that interrupts the wait is
// noticed at once.
using EchoStopCheck = bool (*)();

class EchoStopScope final {
public:
    explicit EchoStopScope(EchoStopCheck check);
    ~EchoStopScope();
    EchoStopScope(const EchoStopScope&) = delete;
    EchoStopScope& operator=(const EchoStopScope&) = delete;

private:
    EchoStopCheck m_previous;
};

// True when a scope is alive and its check says stop.
bool EchoStopRequested();
