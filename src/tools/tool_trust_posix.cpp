#include "tools/tool_trust.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why users other than root can change the entry `path` itself; empty when they cannot.
std::string EntryChangeableByOthers(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return path.string() + " cannot be examined: " + std::strerror(errno);
    }
    // A symbolic link cannot be changed, only replaced through its directory, which is judged
    // on its own; what it leads to is judged in the resolved path.
    if (S_ISLNK(info.st_mode)) {
        return {};
    }
    if (info.st_uid != 0) {
        return path.string() + " belongs to user " + std::to_string(info.st_uid);
    }
    // In a sticky directory such as /tmp others may add entries but not rename or remove
    // root's, and what lies below is judged on its own.
    const bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    if ((info.st_mode & S_IWOTH) != 0 && !sticky) {
        return path.string() + " is writable by every user";
    }
    if ((info.st_mode & S_IWGRP) != 0 && !sticky) {
        return path.string() + " is writable by group " + std::to_string(info.st_gid);
    }
    return {};
}

// Checks `path` and every directory above it, the root last.
std::string ChainChangeableByOthers(const std::filesystem::path& path) {
    for (std::filesystem::path entry = path;; entry = entry.parent_path()) {
        if (std::string reason = EntryChangeableByOthers(entry); !reason.empty()) {
            return reason;
        }
        if (entry == entry.root_path() || !entry.has_relative_path()) {
            return {};
        }
    }
}

} // namespace

std::string ChangeableByOthers(const std::string& path) {
    std::error_code error;
    const std::filesystem::path named = std::filesystem::absolute(path, error).lexically_normal();
    if (error) {
        return path + " cannot be examined: " + error.message();
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return path + " cannot be resolved: " + std::strerror(errno);
    }
    std::string reason = ChainChangeableByOthers(named);
    if (reason.empty()) {
        reason = ChainChangeableByOthers(resolved.get());
    }
    return reason;
}

bool RunningAsRoot() {
    return geteuid() == 0 || getuid() == 0;
}
