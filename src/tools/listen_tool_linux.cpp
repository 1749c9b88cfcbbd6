/*
 * Finds the listen tool, explains why it could not hear, and runs it as a child process with its
 * output on a pipe. In a ListenRun, Start sets the process ID and the pipe's reading end,
 * ReadLines cuts the arriving bytes into lines across calls, and Finish ends the child and
 * collects its status. ReadLines closes the pipe when the output ends, and Finish relies on that
 * to tell whether the child still has to be killed.
 */
#include "tools/listen_tool.h"

#include "tools/file_capability_linux.h"
#include "tools/spawn_close_from_posix.h"
#include "tools/tool_locator.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

constexpr const char* kToolName = "listen";
// How long the tool may take to write its last lines once asked to end.
constexpr std::chrono::seconds kMostEnding{3};

} // namespace

std::string ListenToolPath() {
    const ToolDirectories dirs = DefaultToolDirectories();
    for (const std::string& dir : {dirs.windowsDir, dirs.systemDir}) {
        // Only existence is tested, not the right to run it, so that ListenToolCannotHear can
        // later name the reason for a file that is present but barred.
        const std::string path = dir + "/" + kToolName;
        if (!dir.empty() && access(path.c_str(), F_OK) == 0 &&
            (!dirs.refusal || dirs.refusal(path).empty())) {
            return path;
        }
    }
    return {};
}

std::string ListenToolCannotHear(const std::string& path) {
    if (path.empty()) {
        return "the listen tool is not installed";
    }
    // access() judges with the real user and groups, as the kernel's exec does.
    if (access(path.c_str(), X_OK) != 0) {
        return errno == EACCES ? "only root and the members of the tools' group may run " + path
                               : path + ": " + std::strerror(errno);
    }
    // Root needs no capability on the file, so the checks below concern other users only.
    if (geteuid() == 0) {
        return {};
    }
    if (!FileCarriesCapability(path, CAP_NET_RAW)) {
        return path + " lacks the capability cap_net_raw";
    }
    // Under no_new_privs, exec ignores the capabilities a file carries.
    if (prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1) {
        return "this program runs with no_new_privs, which keeps " + path + " from its capability";
    }
    // A file's capability is granted at exec only if the bounding set contains it; the call
    // answers 1 when it does and 0 when not.
    if (prctl(PR_CAPBSET_READ, CAP_NET_RAW, 0, 0, 0) == 0) {
        return "CAP_NET_RAW is outside this program's capability bounding set";
    }
    return {};
}

std::string UnheardDevicesNote(const std::string& why) {
    return "devices without an address can be heard only by root and the members of the "
           "group " QUILLON_TOOLS_GROUP " (" +
           why + ")";
}

ListenRun::~ListenRun() {
    if (m_pid > 0) {
        std::vector<std::string> rest;
        // With a limit of 0 a line is dropped at its next character, so the remaining output is
        // drained without piling up.
        Finish(0, rest);
    }
    if (m_output >= 0) {
        close(m_output);
    }
}

std::string ListenRun::Start(const std::string& path, const std::vector<std::string>& arguments) {
    int ends[2];
    // Both ends close on exec; the child keeps only the copy that dup2 makes as its standard
    // output, which does not inherit that flag.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return std::strerror(errno);
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        close(ends[0]);
        close(ends[1]);
        return "out of memory";
    }
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // Standard output to the pipe, no standard input, standard error shared, nothing else.
    int error = posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    if (error == 0) {
        error = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // The actions run in the order added, so this one must follow the dup2: closing from 3 up any
    // earlier would take the pipe's end away before it was copied.
    if (error == 0 && !AddCloseFromAction(actions, STDERR_FILENO + 1)) {
        error = ENOSYS;
    }
    pid_t pid = -1;
    if (error == 0) {
        error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the writing end, reading would never report the end of the output.
    close(ends[1]);
    if (error != 0) {
        close(ends[0]);
        return std::strerror(error);
    }
    m_pid = pid;
    m_output = ends[0];
    return {};
}

bool ListenRun::ReadLines(std::chrono::milliseconds wait, std::size_t longest,
                          std::vector<std::string>& lines) {
    if (m_output < 0) {
        return false;
    }
    pollfd ready{m_output, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(wait.count()));
    if (polled < 0) {
        return errno == EINTR; // a signal: the caller looks at why and comes back
    }
    // Silence within `wait` is not the end: true with no new lines means to ask again.
    if (polled == 0) {
        return true;
    }
    char buffer[8192];
    const ssize_t got = read(m_output, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
        return true;
    }
    if (got <= 0) {
        close(m_output); // ended, or unreadable: either way nothing more comes
        m_output = -1;
        return false;
    }
    // With `longest` 5, the bytes "abc\nabcdefg\nde" hand over "abc", drop the second line at its
    // "f" and count it once, and keep "de" in m_pending for the next call.
    for (ssize_t i = 0; i < got; ++i) {
        if (buffer[i] == '\n') {
            if (!m_skipping) {
                lines.push_back(std::move(m_pending));
            }
            // Also needed after the move above, which leaves the string's content unspecified.
            m_pending.clear();
            m_skipping = false;
        } else if (!m_skipping) {
            m_pending += buffer[i];
            if (m_pending.size() > longest) {
                m_pending.clear();
                m_skipping = true;
                ++m_overlong;
            }
        }
    }
    return true;
}

int ListenRun::Finish(std::size_t longest, std::vector<std::string>& lines) {
    if (m_pid <= 0) {
        return -1;
    }
    kill(m_pid, SIGTERM); // it may have ended already: its output then ends at once
    const auto until = std::chrono::steady_clock::now() + kMostEnding;
    // Short waits let the deadline be checked about every 100 ms, and reading on keeps the child
    // from blocking on a full pipe while it writes its last lines.
    while (std::chrono::steady_clock::now() < until &&
           ReadLines(std::chrono::milliseconds(100), longest, lines)) {
    }
    // ReadLines closes the pipe at the end of the output, so one still open means the deadline
    // passed or polling failed.
    if (m_output >= 0) {
        kill(m_pid, SIGKILL); // it stopped answering
    }
    int status = 0;
    pid_t waited;
    // Collects the child so that no zombie remains; a signal arriving meanwhile only repeats the
    // wait.
    do {
        waited = waitpid(m_pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A second Finish, or the destructor, then returns at once instead of signalling a process ID
    // the system may have reused.
    m_pid = -1;
    return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
