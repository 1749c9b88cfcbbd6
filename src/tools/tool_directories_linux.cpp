#include "tools/tool_locator.h"

#include "tools/tool_trust.h"

#include <filesystem>
#include <system_error>

ToolDirectories DefaultToolDirectories() {
    ToolDirectories dirs;
    dirs.systemDir = QUILLON_SYSTEM_TOOL_DIR;
    dirs.fullerWithoutPing = true;
    // A tool that others can replace would run their program with root's rights.
    if (RunningAsRoot()) {
        dirs.refusal = ChangeableByOthers;
    }

    // The kernel's link names the running executable with every symbolic link resolved, so
    // "../" below it is the real installation (or build) tree.
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) {
        dirs.windowsDir = dirs.systemDir;
        return dirs;
    }
    std::filesystem::path beside =
        (executable.parent_path() / ".." / QUILLON_TOOL_SUBDIR).lexically_normal();
    if (!beside.has_filename() && beside.has_relative_path()) {
        beside = beside.parent_path(); // no separator at the end
    }
    dirs.windowsDir = beside.string();
    return dirs;
}
