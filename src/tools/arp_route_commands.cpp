#include "tools/arp_route_commands.h"

#include "base/message_box.h"
#include "base/string_table.h"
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

// Runs the tool; only a tool that cannot be run is reported, never what it says.
void RunTool(ToolRunner& runner, std::string path, std::string args, MessageBoxes& boxes,
             int failureString, BoxStyle failureStyle) {
    runner.m_toolPath = std::move(path);
    runner.m_toolArgs = std::move(args);
    if (runner.Run() != 0) {
        ShowStringBox(boxes, failureString, failureStyle);
    }
}

} // namespace

void RunArp(ToolRunner& runner, const std::string& toolDir, MessageBoxes& boxes,
            std::string_view mac, std::string_view ip, std::string_view adapter, bool add) {
    std::string args = add ? Words({"-s", ip, mac, adapter}) : Words({"-d", ip});
    RunTool(runner, ToolFilePath(toolDir, Tool::Arp), std::move(args), boxes, IDS_CANT_RUN_ARP,
            kWarningBox);
}

void RunRoute(ToolRunner& runner, const std::string& toolDir, MessageBoxes& boxes,
              std::string_view ip, std::string_view adapter, bool add) {
    std::string args =
        add ? Words({"add", ip, "mask", "255.255.255.255", adapter}) : Words({"delete", ip});
    RunTool(runner, ToolFilePath(toolDir, Tool::Route), std::move(args), boxes, IDS_CANT_RUN_ROUTE,
            kPlainBox);
}
