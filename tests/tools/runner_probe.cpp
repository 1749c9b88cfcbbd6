// A child for the runner's tests: does what its first argument asks and nothing else.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            std::_Exit(100);
        }
        done += static_cast<std::size_t>(n);
    }
}

// "bytes <count> <piece>": count bytes of a known pattern, in writes of piece bytes with a
// pause between them, so that the reader sees them in several reads.
void WriteBytes(std::size_t count, std::size_t piece) {
    std::string pattern;
    for (std::size_t i = 0; i < count; ++i) {
        pattern += static_cast<char>('a' + i % 26);
    }
    for (std::size_t at = 0; at < count; at += piece) {
        WriteAll(STDOUT_FILENO, pattern.substr(at, piece));
        usleep(1000);
    }
}

// The open descriptors other than the one listing them, and what standard input is.
void DescribeDescriptors() {
    char input[256] = {};
    if (readlink("/proc/self/fd/0", input, sizeof input - 1) < 0) {
        std::strcpy(input, "none");
    }
    std::string text = std::string("stdin=") + input + "\nfds=";
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        std::_Exit(101);
    }
    const int listing = dirfd(dir);
    bool first = true;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == listing) {
            continue;
        }
        text += (first ? "" : ",") + std::string(entry->d_name);
        first = false;
    }
    closedir(dir);
    WriteAll(STDOUT_FILENO, text + "\n");
}

void SleepMilliseconds(const char* text) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(text, nullptr, 10)));
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "args") {
        for (int i = 0; i < argc; ++i) {
            WriteAll(STDOUT_FILENO, std::string("[") + argv[i] + "]\n");
        }
    } else if (mode == "bytes" && argc == 4) {
        WriteBytes(std::strtoul(argv[2], nullptr, 10), std::strtoul(argv[3], nullptr, 10));
    } else if (mode == "both") {
        WriteAll(STDOUT_FILENO, "out-1\n");
        usleep(2000);
        WriteAll(STDERR_FILENO, "err-2\n");
        usleep(2000);
        WriteAll(STDOUT_FILENO, "out-3\n");
    } else if (mode == "exit" && argc == 3) {
        return std::atoi(argv[2]);
    } else if (mode == "crash") {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::abort();
    } else if (mode == "fds") {
        DescribeDescriptors();
    } else if (mode == "sleep" && argc == 3) {
        // A tool that hangs with its output open.
        WriteAll(STDOUT_FILENO, "sleeping\n");
        SleepMilliseconds(argv[2]);
    } else if (mode == "linger" && argc == 3) {
        // A tool that closes its output and goes on running.
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        SleepMilliseconds(argv[2]);
    } else if (mode == "heir" && argc == 3) {
        // A tool that ends at once, leaving a process of its group that holds the output.
        const pid_t heir = fork();
        if (heir < 0) {
            return 102;
        }
        if (heir == 0) {
            SleepMilliseconds(argv[2]);
            std::_Exit(0);
        }
        WriteAll(STDOUT_FILENO, std::to_string(heir) + "\n");
    } else if (mode != "silent") {
        return 64;
    }
    return 0;
}
