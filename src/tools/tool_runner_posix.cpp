#include "tools/tool_runner.h"

#include "tools/spawn_close_from_posix.h"
#include "tools/tool_run_steps.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace tool_run;

// After SIGKILL a process ends as soon as it leaves the kernel; one that does not within this
// time is stuck there and is left unreaped rather than hanging the run.
constexpr std::chrono::milliseconds kKillGrace{1000};

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0, as poll wants them.
int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60 * 60 * 1000));
}

// Closes `fd`, retrying nothing: on Linux the descriptor is released even when close is
// interrupted, and closing it again could hit a descriptor another thread has just opened.
bool CloseDescriptor(int fd) {
    return close(fd) == 0 || errno == EINTR;
}

// Reaps `pid` once it has ended, waiting at most until `deadline`, and gives its exit status:
// -1 when it was ended by a signal, 0 when someone else (SIGCHLD ignored) already reaped it
// (ECHILD). Nothing when it has not ended by then.
std::optional<int> ReapChildBy(pid_t pid, Clock::time_point deadline) {
    // Tools end right after closing their output, so short pauses first, longer ones later.
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (reaped < 0 && errno == ECHILD) {
            return 0;
        }
        if (reaped < 0 && errno != EINTR) {
            return std::nullopt;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return std::nullopt;
        }
        const auto nap = std::min<Clock::duration>(pause, left);
        const timespec wait{
            0,
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(nap).count())};
        nanosleep(&wait, nullptr); // an interruption only shortens the pause
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(50));
    }
}

// Ends the tool's process group (the tool and whatever it started there) and reaps the tool.
void EndToolGroup(pid_t pid) {
    kill(-pid, SIGKILL);
    ReapChildBy(pid, Clock::now() + kKillGrace);
}

// Reaps `pid`, ending its group when it has not ended by `deadline`. Its exit status when it
// ended by itself in time.
std::optional<int> ReapChild(pid_t pid, Clock::time_point deadline) {
    std::optional<int> status = ReapChildBy(pid, deadline);
    if (!status) {
        EndToolGroup(pid);
    }
    return status;
}

// The argument vector: the path itself, then the arguments. The tool is started directly
// from it, so no shell ever interprets them.
std::vector<std::string> ArgumentVector(const std::string& path,
                                        const std::vector<std::string>& args) {
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// posix_spawn's file actions and attributes, released however a run ends.
class SpawnSetup final {
public:
    SpawnSetup() {
        m_actionsOk = posix_spawn_file_actions_init(&m_actions) == 0;
        m_attrOk = posix_spawnattr_init(&m_attr) == 0;
    }
    ~SpawnSetup() {
        if (m_actionsOk) {
            posix_spawn_file_actions_destroy(&m_actions);
        }
        if (m_attrOk) {
            posix_spawnattr_destroy(&m_attr);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The write end becomes the child's standard output and standard error.
    bool RedirectOutput(int writeEnd) {
        return m_actionsOk &&
               posix_spawn_file_actions_adddup2(&m_actions, writeEnd, STDOUT_FILENO) == 0 &&
               posix_spawn_file_actions_adddup2(&m_actions, writeEnd, STDERR_FILENO) == 0;
    }

    // No standard input, nothing beyond the three standard descriptors (even descriptors
    // other threads opened without close-on-exec), default signal handling, nothing blocked,
    // and a process group of its own: Ctrl+C at the terminal must not kill the tool that is
    // removing an ARP entry or a route while the program finishes its run.
    bool IsolateChild() {
        if (!m_actionsOk || !m_attrOk ||
            posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) !=
                0 ||
            !AddCloseFromAction(m_actions, STDERR_FILENO + 1)) {
            return false;
        }
        sigset_t defaults;
        sigset_t noneBlocked;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigemptyset(&noneBlocked);
        const short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP;
        return posix_spawnattr_setsigdefault(&m_attr, &defaults) == 0 &&
               posix_spawnattr_setsigmask(&m_attr, &noneBlocked) == 0 &&
               posix_spawnattr_setpgroup(&m_attr, 0) == 0 &&
               posix_spawnattr_setflags(&m_attr, flags) == 0;
    }

    // 0 or the error; glibc reports a failed exec here too.
    int Spawn(pid_t& pid, const std::vector<std::string>& words) {
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (const std::string& word : words) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        return posix_spawn(&pid, argv[0], &m_actions, &m_attr, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t m_actions{};
    posix_spawnattr_t m_attr{};
    bool m_actionsOk = false;
    bool m_attrOk = false;
};

enum class ReadEnd { Done, Failed, TimedOut };

// Reads `fd` to its end, keeping what fits in `output`, until `deadline` at the latest.
ReadEnd ReadToEnd(int fd, std::string& output, Clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, MillisecondsUntil(deadline));
        if (polled < 0) {
            if (errno == EINTR) {
                continue; // a signal held back for the run; the deadline still stands
            }
            return ReadEnd::Failed;
        }
        if (polled == 0) {
            return ReadEnd::TimedOut;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadEnd::Failed;
        }
        if (n == 0) {
            return ReadEnd::Done; // every write end is closed: the tool and its heirs are done
        }
        KeepOutput(output, buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

int ToolRunner::Run() {
    m_exitStatus = 0;
    m_runProblem.clear();
    // Any file-system entry counts as present, a directory too; starting it fails later.
    struct stat info {};
    if (stat(m_toolPath.c_str(), &info) != 0) {
        m_runProblem = std::strerror(errno);
        return kNothingAtPath;
    }

    // Both ends close-on-exec: the child gets the write end only as its output, through dup2.
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        m_runProblem = std::strerror(errno);
        return kPipeFailed;
    }
    const int readEnd = ends[0];
    const int writeEnd = ends[1];

    SpawnSetup setup;
    if (!setup.RedirectOutput(writeEnd)) {
        CloseDescriptor(readEnd);
        CloseDescriptor(writeEnd);
        return kChildOutputFailed;
    }

    m_toolOutput.clear();

    pid_t pid = -1;
    const int spawnError =
        setup.IsolateChild() ? setup.Spawn(pid, ArgumentVector(m_toolPath, m_toolArgs)) : EINVAL;
    if (spawnError != 0) {
        // EACCES: this user may not run the tool (not in its group, or not executable).
        m_runProblem = std::strerror(spawnError);
        CloseDescriptor(readEnd);
        CloseDescriptor(writeEnd);
        return kStartFailed;
    }

    const Clock::time_point deadline = Clock::now() + m_timeLimit;

    // From here only the child holds a write end, so reading ends when it is done.
    if (!CloseDescriptor(writeEnd)) {
        m_runProblem = std::strerror(errno);
        CloseDescriptor(readEnd);
        ReapChild(pid, deadline);
        return kCloseWriteEndFailed;
    }

    const ReadEnd reading = ReadToEnd(readEnd, m_toolOutput, deadline);
    const int readError = errno;
    // Closing the read end first lets a child still writing end on a broken pipe.
    CloseDescriptor(readEnd);
    if (reading == ReadEnd::TimedOut) {
        EndToolGroup(pid);
        m_runProblem = TimeLimitProblem(m_timeLimit);
        return kTimeLimitExceeded;
    }
    // A tool may close its output and go on running: the limit covers its end too.
    const std::optional<int> status = ReapChild(pid, deadline);
    if (!status) {
        m_runProblem = TimeLimitProblem(m_timeLimit);
        return kTimeLimitExceeded;
    }
    m_exitStatus = *status;
    if (reading == ReadEnd::Failed) {
        m_runProblem = std::strerror(readError);
        return kReadFailed;
    }
    return kRunOk;
}
