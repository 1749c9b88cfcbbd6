#pragma once

// While an instance lives, requests to end the process (Ctrl+C, a hang-up, a termination
// request) are held back, so that an assignment that has added an ARP entry and a host route
// always gets to remove them. A request that came in meanwhile takes effect, with the
// process's own handling of it, when the instance is destroyed. Signals the process ignores
// stay ignored. Instances may overlap, on one thread or several (a batch runs several
// assignments at once): the request then waits for the last of them.
class DeferredTermination final {
public:
    DeferredTermination();
    ~DeferredTermination();

    // True once a request to end has come in while an instance lives: work not yet begun
    // should not begin.
    static bool Requested();
    // The exit status the process ends with once such a request takes effect: 128 plus the
    // signal's number on Linux (130 for Ctrl+C), STATUS_CONTROL_C_EXIT on Windows; 0 while no
    // request came.
    static int RequestedExitStatus();
    DeferredTermination(const DeferredTermination&) = delete;
    DeferredTermination& operator=(const DeferredTermination&) = delete;
};
