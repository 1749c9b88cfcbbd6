#pragma once

// Ctrl+C raised in this process as the system delivers it (SIGINT; on Windows the console
// control event), with what the process would do once a run lets the request through (end)
// replaced by a count, so that a test can see when it took effect. One instance at a time.
class CountedInterrupts final {
public:
    CountedInterrupts();
    ~CountedInterrupts();
    CountedInterrupts(const CountedInterrupts&) = delete;
    CountedInterrupts& operator=(const CountedInterrupts&) = delete;

    // Ctrl+C, now, on the calling thread.
    void Raise() const;
    // How often a Ctrl+C took effect.
    int Delivered() const;
};
