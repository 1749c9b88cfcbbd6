#pragma once

#include <functional>
#include <string>
#include <vector>

// A network namespace made for one test and removed with it. Names are unique per process
// and per instance, so tests may run in parallel.
class TestNetns final {
public:
    // Creates the namespace and brings its loopback up. Check Ok() before using it.
    explicit TestNetns(const std::string& tag);
    ~TestNetns();
    TestNetns(const TestNetns&) = delete;
    TestNetns& operator=(const TestNetns&) = delete;

    bool Ok() const { return m_ok; }
    const std::string& Name() const { return m_name; }

    // Runs `ip -n <name> <args>`; true on exit status 0. Output goes to the test's log.
    bool Ip(const std::string& args) const;
    // Runs a shell command line inside the namespace (`ip netns exec`); returns its exit status.
    int Exec(const std::string& command) const;
    // Like Exec, also capturing standard output.
    int ExecCapture(const std::string& command, std::string& output) const;

    // Runs `fn` on a thread that has entered the namespace; sockets it opens and processes it
    // forks belong to the namespace. Returns false when the namespace could not be entered.
    bool RunInside(const std::function<void()>& fn) const;

    // A unique interface name of at most 15 characters, e.g. for veth ends.
    std::string IfName(const std::string& stem) const;

private:
    std::string m_name;
    bool m_ok = false;
};

// Runs a shell command; returns its exit status, capturing standard output when asked.
int RunShell(const std::string& command, std::string* output = nullptr);

// Empty when the process may change network namespaces; otherwise why not, for GTEST_SKIP.
std::string NetnsUnavailableReason();

#define QUILLON_REQUIRE_NETNS()                                                                    \
    do {                                                                                           \
        const std::string quillonNetnsReason = NetnsUnavailableReason();                           \
        if (!quillonNetnsReason.empty()) {                                                         \
            GTEST_SKIP() << quillonNetnsReason;                                                    \
        }                                                                                          \
    } while (false)
