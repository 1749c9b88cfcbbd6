#include "tools/tool_runner.h"

#include "tools/spawn_close_from_posix.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Result codes of Run, one per step that can fail. The pipe is made close-on-exec in one call
// and the child gets its single write end as both output descriptors, so the codes for the
// extra handle copies (-3, -4, -8) and the thread handle (-6) have no step here.
constexpr int kRunOk = 0;
constexpr int kNothingAtPath = -30;
constexpr int kPipeFailed = -1;
constexpr int kOutputRedirectFailed = -2;
constexpr int kStartFailed = -5;
constexpr int kCloseWriteEndFailed = -7;
constexpr int kReadFailed = -9;

constexpr std::size_t kOutputLimit = 1023;

// Closes `fd`, retrying nothing: on Linux the descriptor is released even when close is
// interrupted, and closing it again could hit a descriptor another thread has just opened.
bool CloseDescriptor(int fd) {
    return close(fd) == 0 || errno == EINTR;
}

// Reaps `pid`, so no zombie outlives the run. ECHILD means someone else (SIGCHLD ignored)
// already did.
void ReapChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The argument vector: the path itself, then the words of the argument text. The tool is
// started directly from it, so no shell ever interprets the text.
std::vector<std::string> SplitArguments(const std::string& path, const std::string& args) {
    std::vector<std::string> words{path};
    std::size_t pos = 0;
    while ((pos = args.find_first_not_of(" \t", pos)) != std::string::npos) {
        const std::size_t end = args.find_first_of(" \t", pos);
        words.push_back(args.substr(pos, end - pos));
        pos = end;
    }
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

// Reads `fd` to its end, keeping what fits in `output`. False when a read fails.
bool ReadToEnd(int fd, std::string& output) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return true; // every write end is closed: the tool and its heirs are done
        }
        const std::size_t room = kOutputLimit - output.size();
        output.append(buffer, std::min(static_cast<std::size_t>(n), room));
    }
}

} // namespace

int ToolRunner::Run() {
    // Any file-system entry counts as present, a directory too; starting it fails later.
    struct stat info {};
    if (stat(m_toolPath.c_str(), &info) != 0) {
        return kNothingAtPath;
    }

    // Both ends close-on-exec: the child gets the write end only as its output, through dup2.
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return kPipeFailed;
    }
    const int readEnd = ends[0];
    const int writeEnd = ends[1];

    SpawnSetup setup;
    if (!setup.RedirectOutput(writeEnd)) {
        CloseDescriptor(readEnd);
        CloseDescriptor(writeEnd);
        return kOutputRedirectFailed;
    }

    m_toolOutput.clear();

    pid_t pid = -1;
    if (!setup.IsolateChild() || setup.Spawn(pid, SplitArguments(m_toolPath, m_toolArgs)) != 0) {
        CloseDescriptor(readEnd);
        CloseDescriptor(writeEnd);
        return kStartFailed;
    }

    // From here only the child holds a write end, so reading ends when it is done.
    if (!CloseDescriptor(writeEnd)) {
        CloseDescriptor(readEnd);
        ReapChild(pid);
        return kCloseWriteEndFailed;
    }

    const bool readToEnd = ReadToEnd(readEnd, m_toolOutput);
    // Closing the read end first lets a child still writing end on a broken pipe.
    CloseDescriptor(readEnd);
    ReapChild(pid);
    return readToEnd ? kRunOk : kReadFailed;
}
