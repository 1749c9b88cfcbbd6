/*
 * Writes the command lines of the arp and route tools, runs them through a ToolRunner and turns
 * the result into a ToolRun. RunArp and RunRoute differ in their words and their tool; both hand
 * over to RunTool, which sets the runner's path and arguments, calls Run, and reads its output and
 * exit status afterwards. The runner belongs to the caller and still holds that exit status when
 * the ToolRun comes back.
 */
#include "tools/arp_route_commands.h"

#include "base/shown_text.h"
#include "net/neighbour_table.h"
#include "tools/tool_exit.h"
#include "tools/tool_files.h"
#include "tools/tool_runner.h"

#include <utility>
#include <vector>

namespace {

// The first line of the tool's output, without its line end, safe to show.
std::string FirstLine(const std::string& output) {
    // Without a line end, find_first_of gives npos and substr then takes the whole output; empty
    // output gives an empty line.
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
    // Must come before the moves below, which empty `path` and `args`.
    run.commandLine = CommandLine(path, args);
    runner.m_toolPath = std::move(path);
    runner.m_toolArgs = std::move(args);
    // On this way out `started` stays false and `said` empty, but the command line is already
    // filled in.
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
        // A tool that failed silently still needs a non-empty problem, since empty means success:
        // status 3 gives "failed with exit status 3", a negative one "ended by a signal".
        if (run.problem.empty()) {
            run.problem = runner.m_exitStatus < 0
                              ? std::string("ended by a signal")
                              : "failed with exit status " + std::to_string(runner.m_exitStatus);
        }
    }
    return run;
}

} // namespace

// The tools' syntax: addresses in dotted decimal, the MAC as upper-case groups joined by "-".
ToolRun RunArp(ToolRunner& runner, const std::string& toolDir, const MacAddress& mac, Ipv4 ip,
               Ipv4 adapter, bool add) {
    std::vector<std::string> args =
        add ? std::vector<std::string>{"-s", FormatIpv4(ip), MacText(mac), FormatIpv4(adapter)}
            : std::vector<std::string>{"-d", FormatIpv4(ip)};
    return RunTool(runner, ToolFilePath(toolDir, Tool::Arp), std::move(args));
}

ToolRun RunRoute(ToolRunner& runner, const std::string& toolDir, Ipv4 ip, Ipv4 adapter, bool add) {
    std::vector<std::string> args =
        add ? std::vector<std::string>{"add", FormatIpv4(ip), "mask", "255.255.255.255",
                                       FormatIpv4(adapter)}
            : std::vector<std::string>{"delete", FormatIpv4(ip)};
    return RunTool(runner, ToolFilePath(toolDir, Tool::Route), std::move(args));
}
