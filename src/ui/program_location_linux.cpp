#include "ui/program_location.h"

#include <cerrno>
#include <climits>
#include <string_view>

#include <unistd.h>

namespace {

constexpr std::string_view kFallbackTitle = "quillon";

// Full path of the running executable; empty when /proc is not mounted or the link is unreadable.
std::string ExecutablePath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // A result that fills the buffer may have been cut short: treat it as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) {
        return {};
    }
    return std::string(path, static_cast<std::size_t>(length));
}

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

} // namespace

std::string ExecutableDirectory() {
    const std::string path = ExecutablePath();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return path.substr(0, slash);
}

std::string ApplicationTitle() {
    const std::string path = ExecutablePath();
    std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name.empty() ? std::string(kFallbackTitle) : name;
}

std::string HelpPagePath() {
    const std::string fileName = ApplicationTitle() + ".html";
    const std::string beside = ExecutableDirectory() + "/../" QUILLON_DATA_SUBDIR "/" + fileName;
    if (!ExecutableDirectory().empty() && Exists(beside)) {
        return beside;
    }
    return QUILLON_SYSTEM_DATA_DIR "/" + fileName;
}
