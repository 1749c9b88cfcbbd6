#include "tools/tool_locator.h"

#include "base/status_sink.h"
#include "tools/tool_files.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

struct ToolCheck {
    Tool tool;
    std::string_view missingLine;
};

// In this order; the lines keep the names users know the tools by.
constexpr std::array<ToolCheck, 3> kToolChecks{{
    {Tool::Ping, "Ping.exe not found!"},
    {Tool::Arp, "Arp.exe not found!"},
    {Tool::Route, "Route.exe not found!"},
}};

// Any file-system entry of that name counts, a directory too.
bool IsPresent(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

bool LocateTools(const ToolDirectories& dirs, StatusSink& status, std::string& toolDir) {
    // The ping tool alone decides the directory; the others are then looked for there only.
    const std::string& chosen =
        IsPresent(ToolFilePath(dirs.windowsDir, Tool::Ping)) ? dirs.windowsDir : dirs.systemDir;

    bool allPresent = true;
    for (const ToolCheck& check : kToolChecks) {
        if (!IsPresent(ToolFilePath(chosen, check.tool))) {
            status.AddStatus(check.missingLine, false);
            allPresent = false;
        }
    }
    toolDir = chosen;
    return allPresent;
}
