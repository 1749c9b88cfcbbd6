/*
 * Creates Linux network namespaces through the ip command, runs shell commands or C++ code inside
 * them and removes them again. The commands go through RunShell, which reports an exit status. A
 * TestNetns keeps only its name and a success flag; its methods reach the namespace by that name.
 */
#include "support/netns.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> g_instance{0};

// One shell word holding `text` literally, single quotes included.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Closes the quoted part, adds an escaped quote and opens a new part: it's becomes
            // 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

} // namespace

int RunShell(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[4096];
    std::size_t n = 0;
    // Reads to the end even when nobody wants the output: closing the pipe early could end the
    // command with SIGPIPE and lose its real status.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (output != nullptr) {
            output->append(buffer, n);
        }
    }
    const int status = pclose(pipe);
    // A command ended by a signal also gives -1, which no exit status can equal.
    if (status == -1 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::string NetnsUnavailableReason() {
    if (geteuid() != 0) {
        return "needs root (CAP_SYS_ADMIN and CAP_NET_ADMIN) to create network namespaces";
    }
    if (RunShell("command -v ip >/dev/null 2>&1") != 0) {
        return "needs the ip command of iproute2";
    }
    return {};
}

TestNetns::TestNetns(const std::string& tag) {
    // The process id separates test programs running at once, the counter the instances within
    // one.
    m_name = "qtest-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(g_instance++);
    m_ok = RunShell("ip netns add " + m_name + " 2>&1") == 0 && Ip("link set lo up");
}

TestNetns::~TestNetns() {
    // Killing what a test left running inside keeps `ip netns del` from leaving a busy mount.
    RunShell("ip netns pids " + m_name + " 2>/dev/null | xargs -r kill -9 2>/dev/null");
    RunShell("ip netns del " + m_name + " 2>/dev/null");
}

bool TestNetns::Ip(const std::string& args) const {
    return RunShell("ip -n " + m_name + " " + args + " 2>&1") == 0;
}

int TestNetns::Exec(const std::string& command) const {
    return RunShell("ip netns exec " + m_name + " sh -c " + ShellQuote(command));
}

int TestNetns::ExecCapture(const std::string& command, std::string& output) const {
    return RunShell("ip netns exec " + m_name + " sh -c " + ShellQuote(command), &output);
}

// The worker is joined before returning, so what `fn` refers to stays alive. `fn` must not throw:
// an exception leaving a std::thread ends the program.
bool TestNetns::RunInside(const std::function<void()>& fn) const {
    bool entered = false;
    std::thread worker([&] {
        const std::string path = "/run/netns/" + m_name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // setns changes only this thread, which ends with the call.
        entered = setns(fd, CLONE_NEWNET) == 0;
        close(fd);
        if (entered) {
            fn();
        }
    });
    worker.join();
    return entered;
}

std::string TestNetns::IfName(const std::string& stem) const {
    static std::atomic<int> counter{0};
    // At most 4 + 5 + 1 + 3 = 13 characters, within the 15 that Linux allows. Stem "ql" in process
    // 123456 gives "ql23456x0" on the first call.
    std::string name = stem.substr(0, 4) + std::to_string(getpid() % 100000) + "x" +
                       std::to_string(counter++ % 1000);
    return name.substr(0, 15);
}
