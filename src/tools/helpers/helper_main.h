#pragma once

// The life of a table helper's process, which arp and route share: the words after the
// program's name are parsed into a command (words that make none: the usage on standard error
// and kExitUsage); a caller limited to an assignment's commands has the command checked
// first; then the command is carried out. Returns the process's exit status.
#include "net/netlink_socket_linux.h"
#include "tools/helpers/tool_report.h"
#include "tools/helpers/tool_scope.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

template <typename Command>
int RunTableHelper(int argc, char** argv, std::string_view usage,
                   bool (*parse)(const std::vector<std::string_view>&, Command&, std::string&),
                   int (*checkScope)(NetlinkSocket&, const Command&),
                   int (*carryOut)(NetlinkSocket&, const Command&)) {
    const std::vector<std::string_view> words(argv + std::min(argc, 1), argv + argc);
    Command command;
    std::string problem;
    if (!parse(words, command, problem)) {
        return ReportUsage(problem, usage);
    }
    NetlinkSocket socket;
    if (LimitedToAssignment()) {
        if (const int status = checkScope(socket, command); status != kExitDone) {
            return status;
        }
    }
    return carryOut(socket, command);
}
