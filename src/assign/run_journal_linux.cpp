#include "assign/run_journal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace {

struct ProcessState {
    char state = '?';
    std::uint64_t started = 0; // clock ticks since boot
};

// The state and start time of `pid` from /proc; nothing when it cannot be read.
std::optional<ProcessState> ReadProcessState(std::int64_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) {
        return std::nullopt;
    }
    // The command name in parentheses may hold blanks and parentheses itself; the fields
    // after its last ")" are the state (field 3) up to the start time (field 22).
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(close + 1));
    ProcessState result;
    fields >> result.state;
    std::string skipped;
    for (int field = 4; field < 22 && fields >> skipped; ++field) {
    }
    if (!(fields >> result.started)) {
        return std::nullopt;
    }
    return result;
}

} // namespace

ProcessStamp CurrentProcess() {
    const std::int64_t pid = getpid();
    const std::optional<ProcessState> state = ReadProcessState(pid);
    return {pid, state ? state->started : 0};
}

bool IsProcessRunning(const ProcessStamp& process) {
    if (process.pid <= 0 || process.pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    if (kill(static_cast<pid_t>(process.pid), 0) != 0 && errno == ESRCH) {
        return false;
    }
    const std::optional<ProcessState> state = ReadProcessState(process.pid);
    if (!state) {
        return true; // it exists but cannot be looked at: it may be the one
    }
    // A killed process whose parent has not collected it yet holds its id but runs no more.
    if (state->state == 'Z' || state->state == 'X') {
        return false;
    }
    return process.started == 0 || state->started == process.started;
}

std::string CurrentNetworkStack() {
    // The namespace's identity as the kernel names it, e.g. "net:[4026531840]".
    char link[64] = {};
    const ssize_t length = readlink("/proc/self/ns/net", link, sizeof link - 1);
    return length > 0 ? std::string(link, static_cast<std::size_t>(length)) : std::string();
}

std::string JournalDirectoryFor(bool privileged, const char* userDirectory) {
    if (privileged) {
        return "/run/quillon";
    }
    // The user's runtime directory goes with the login session, like /run with the boot.
    if (userDirectory == nullptr || userDirectory[0] != '/') {
        return {};
    }
    return std::string(userDirectory) + "/quillon";
}

std::string DefaultJournalDirectory() {
    return JournalDirectoryFor(geteuid() == 0, std::getenv("XDG_RUNTIME_DIR"));
}
