#pragma once

class StopToken;

// While an instance lives, requests to end the process (Ctrl+C, a hang-up, a termination
// request) are held back, so that an assignment that has added an ARP entry and a host route
// always gets to remove them. Such a request asks the instance's stop token, at once, from the
// handler, so that the runs carrying it stop at their next step (see AssignmentRequest), and
// takes effect, with the process's own handling of it, when the last instance is destroyed.
// Signals the process ignores stay ignored. Instances may overlap, on one thread or several:
// the request then asks every live instance's token and waits for the last of them.
// A front end holds one around its runs: the engine installs no handler of its own.
class DeferredTermination final {
public:
    // `stop`, when given, must outlive the instance.
    explicit DeferredTermination(StopToken* stop = nullptr);
    ~DeferredTermination();

    // True once a request to end has come in while an instance lives: work not yet begun
    // should not begin.
    static bool Requested();
    // The exit status the process ends with once such a request takes effect: 128 plus the
    // signal's number on Linux (130 for Ctrl+C), 130 for Ctrl+C and Ctrl+Break on Windows; 0
    // while no request came.
    static int RequestedExitStatus();
    DeferredTermination(const DeferredTermination&) = delete;
    DeferredTermination& operator=(const DeferredTermination&) = delete;

private:
    int m_slot = -1; // where `stop` is kept for the handler; -1: nowhere
};
