/*
 * Chooses the one directory the tools are taken from and reports the tools that cannot be used
 * there. LocateTools picks between the two candidate directories, then walks kToolChecks, whose
 * entries also supply the names and status lines for the lookup functions. Tools are never mixed
 * from both directories.
 */
#include "tools/tool_locator.h"

#include "base/status_sink.h"
#include "tools/tool_files.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

struct ToolCheck {
    Tool tool;
    std::string_view name;
    std::string_view missingLine;
};

// In this order; the lines keep the names users know the tools by.
constexpr std::array<ToolCheck, 3> kToolChecks{{
    {Tool::Ping, "ping", "Ping.exe not found!"},
    {Tool::Arp, "arp", "Arp.exe not found!"},
    {Tool::Route, "route", "Route.exe not found!"},
}};

// Any file-system entry of that name counts, a directory too.
bool IsPresent(const std::string& path) {
    std::error_code error;
    // A path that cannot be examined counts as absent, since this overload returns false on an
    // error instead of throwing.
    return std::filesystem::exists(path, error);
}

// Every tool has its check.
const ToolCheck& CheckOf(Tool tool) {
    // The result is dereferenced without a test for end(), so a new Tool value needs its entry in
    // kToolChecks.
    return *std::find_if(kToolChecks.begin(), kToolChecks.end(),
                         [tool](const ToolCheck& check) { return check.tool == tool; });
}

int OthersPresent(const std::string& dir) {
    return (IsPresent(ToolFilePath(dir, Tool::Arp)) ? 1 : 0) +
           (IsPresent(ToolFilePath(dir, Tool::Route)) ? 1 : 0);
}

} // namespace

std::string_view ToolName(Tool tool) {
    return CheckOf(tool).name;
}

std::string_view MissingToolLine(Tool tool) {
    return CheckOf(tool).missingLine;
}

bool LocateTools(const ToolDirectories& dirs, StatusSink& status, std::string& toolDir) {
    // The ping tool alone decides the directory; the others are then looked for there only.
    const std::string* chosen = &dirs.systemDir;
    // Ping in windowsDir settles it. With fullerWithoutPing set and no ping in either, the
    // directory holding more of arp and route wins, and a tie goes to windowsDir: 1 against 1
    // picks it, 0 against 1 does not.
    if (IsPresent(ToolFilePath(dirs.windowsDir, Tool::Ping))) {
        chosen = &dirs.windowsDir;
    } else if (dirs.fullerWithoutPing && !IsPresent(ToolFilePath(dirs.systemDir, Tool::Ping)) &&
               OthersPresent(dirs.windowsDir) >= OthersPresent(dirs.systemDir)) {
        chosen = &dirs.windowsDir;
    }

    bool allPresent = true;
    // The loop goes on after a failure, so one call reports each missing or refused tool.
    for (const ToolCheck& check : kToolChecks) {
        const std::string path = ToolFilePath(*chosen, check.tool);
        if (!IsPresent(path)) {
            status.AddStatus(check.missingLine, false);
            allPresent = false;
        } else if (const std::string refusal = dirs.refusal ? dirs.refusal(path) : std::string();
                   !refusal.empty()) {
            status.AddStatus(check.missingLine, false);
            status.AddStatus("    - root does not run tools that others can change: " + refusal,
                             false);
            allPresent = false;
        }
    }
    // Set even when the result is false, so the caller learns which directory was examined.
    toolDir = *chosen;
    return allPresent;
}
