#pragma once

// While an instance lives, requests to end the process (Ctrl+C, a hang-up, a termination
// request) are held back, so that an assignment that has added an ARP entry and a host route
// always gets to remove them. A request that came in meanwhile takes effect, with the
// process's own handling of it, when the instance is destroyed. Signals the process ignores
// stay ignored.
class DeferredTermination final {
public:
    DeferredTermination();
    ~DeferredTermination();
    DeferredTermination(const DeferredTermination&) = delete;
    DeferredTermination& operator=(const DeferredTermination&) = delete;

    // True when a request has come in and is being held back, so that a run that has changed
    // nothing yet can stop at once. Safe to call at any time, from a signal's point of view too.
    static bool Requested();
};
