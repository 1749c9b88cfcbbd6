#include "assign/run_journal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

namespace {

// The kernel's name for the network namespace of a socket, which it never gives to another
// namespace while it runs. Linux 5.14 and later; an older kernel cannot name it.
#ifndef SO_NETNS_COOKIE
#define SO_NETNS_COOKIE 71
#endif

std::optional<std::uint64_t> NetworkNamespaceCookie() {
    // Any socket belongs to the namespace of the process that makes it.
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    std::uint64_t cookie = 0;
    socklen_t length = sizeof cookie;
    const bool named = getsockopt(fd, SOL_SOCKET, SO_NETNS_COOKIE, &cookie, &length) == 0 &&
                       length == sizeof cookie;
    close(fd);
    if (!named) {
        return std::nullopt;
    }
    return cookie;
}

} // namespace

std::optional<std::string> CurrentNetworkStack() {
    const std::string boot = CurrentBoot();
    const std::optional<std::uint64_t> cookie = NetworkNamespaceCookie();
    if (boot.empty() || !cookie) {
        return std::nullopt;
    }
    return boot + "/" + std::to_string(*cookie);
}

std::string_view BootOf(std::string_view network) {
    return network.substr(0, network.find('/'));
}

std::string CurrentBoot() {
    // A random UUID the kernel draws at each boot.
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string boot;
    if (!std::getline(file, boot) || boot.size() != 36 ||
        boot.find_first_not_of("0123456789abcdef-") != std::string::npos) {
        return {};
    }
    return boot;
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

std::string FallbackJournalDirectory() {
    // The home the system gives the user, not $HOME, which su and sudo may leave another's.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return FallbackJournalDirectoryUnder(found->pw_dir);
}

std::string FallbackJournalDirectoryUnder(const std::string& home) {
    // Where the XDG layout keeps state that outlives a session; made for the user alone where
    // it is missing. RunJournal::Open checks the last part.
    for (const char* part : {"/.local", "/.local/state"}) {
        if (mkdir((home + part).c_str(), 0700) != 0 && errno != EEXIST) {
            return {};
        }
    }
    return home + "/.local/state/quillon";
}
