// The route tool's command line: the input is its arguments, separated by NUL bytes.
#include "tools/helpers/route_command.h"

#include "command_words.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> given = CommandWords(data, size);
    const std::vector<std::string_view> words(given.begin(), given.end());
    RouteCommand command;
    std::string problem;
    const bool accepted = ParseRouteCommand(words, command, problem);
    // A refusal says why, unless there were no words at all, and an acceptance never does.
    if (accepted ? !problem.empty() : problem.empty() && !words.empty()) {
        __builtin_trap();
    }
    // An accepted route has no destination bits outside its mask, and a metric in range.
    if (accepted) {
        const Ipv4 mask = PrefixMask(command.prefixLength);
        if ((command.destination & ~mask) != 0 || command.metric > kMostMetric) {
            __builtin_trap();
        }
    }
    return 0;
}
