#include "tools/arp_route_commands.h"

#include "base/shown_text.h"
#include "tools/tool_exit.h"
#include "tools/tool_files.h"
#include "tools/tool_runner.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// The tool's arguments, one a word.
std::vector<std::string> Words(std::initializer_list<std::string_view> words) {
    return std::vector<std::string>(words.begin(), words.end());
}

// The first line of the tool's output, without its line end, safe to show.
std::string FirstLine(const std::string& output) {
    const std::size_t end = output.find_first_of("\r\n");
    return ShownText(std::string_view(output).substr(0, end), kShownToolLineLimit);
}

// The command line as quillon-cli -v shows it: the tool's path and its arguments, one blank
// between each.
std::string CommandLine(const std::string& path, const std::vector<std::string>& args) {
    std::string line = path;
    for (const std::string& arg : args) {
        line += ' ';
        line += arg;
    }
    return ShownText(line, kShownToolLineLimit);
}

ToolRun RunTool(ToolRunner& runner, std::string path, std::vector<std::string> args) {
    ToolRun run;
    run.commandLine = CommandLine(path, args);
    runner.m_toolPath = std::move(path);
    runner.m_toolArgs = std::move(args);
    if (runner.Run() != 0) {
        run.problem = runner.m_runProblem.empty() ? "cannot be run" : runner.m_runProblem;
        return run;
    }
    run.started = true;
    run.said = FirstLine(runner.m_toolOutput);
    if (runner.m_exitStatus == kToolExitLeftAlone) {
        run.notice = FirstLine(runner.m_toolOutput);
    } else if (runner.m_exitStatus != 0 && runner.m_exitStatus != kToolExitNothingToDelete) {
        run.problem = FirstLine(runner.m_toolOutput);
        if (run.problem.empty()) {
            run.problem = runner.m_exitStatus < 0
                              ? std::string("ended by a signal")
                              : "failed with exit status " + std::to_string(runner.m_exitStatus);
        }
    }
    return run;
}

} // namespace

ToolRun RunArp(ToolRunner& runner, const std::string& toolDir, std::string_view mac,
               std::string_view ip, std::string_view adapter, bool add) {
    std::vector<std::string> args = add ? Words({"-s", ip, mac, adapter}) : Words({"-d", ip});
    return RunTool(runner, ToolFilePath(toolDir, Tool::Arp), std::move(args));
}

ToolRun RunRoute(ToolRunner& runner, const std::string& toolDir, std::string_view ip,
                 std::string_view adapter, bool add) {
    std::vector<std::string> args =
        add ? Words({"add", ip, "mask", "255.255.255.255", adapter}) : Words({"delete", ip});
    return RunTool(runner, ToolFilePath(toolDir, Tool::Route), std::move(args));
}
