#include "tools/arp_route_commands.h"

#include "tools/tool_files.h"
#include "tools/tool_runner.h"

#include <initializer_list>
#include <utility>

namespace {

// Joins the words with single blanks, as the tools' command lines are written.
std::string Words(std::initializer_list<std::string_view> words) {
    std::string text;
    for (const std::string_view word : words) {
        if (!text.empty()) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

// Runs the tool; true when it could be run, whatever it then said.
bool RunTool(ToolRunner& runner, std::string path, std::string args) {
    runner.m_toolPath = std::move(path);
    runner.m_toolArgs = std::move(args);
    return runner.Run() == 0;
}

} // namespace

bool RunArp(ToolRunner& runner, const std::string& toolDir, std::string_view mac,
            std::string_view ip, std::string_view adapter, bool add) {
    std::string args = add ? Words({"-s", ip, mac, adapter}) : Words({"-d", ip});
    return RunTool(runner, ToolFilePath(toolDir, Tool::Arp), std::move(args));
}

bool RunRoute(ToolRunner& runner, const std::string& toolDir, std::string_view ip,
              std::string_view adapter, bool add) {
    std::string args =
        add ? Words({"add", ip, "mask", "255.255.255.255", adapter}) : Words({"delete", ip});
    return RunTool(runner, ToolFilePath(toolDir, Tool::Route), std::move(args));
}
