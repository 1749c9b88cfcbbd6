// The arp tool's command line: the input is its arguments, separated by NUL bytes.
#include "tools/helpers/arp_command.h"

#include "command_words.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> given = CommandWords(data, size);
    const std::vector<std::string_view> words(given.begin(), given.end());
    ArpCommand command;
    std::string problem;
    const bool accepted = ParseArpCommand(words, command, problem);
    // A refusal says why, unless there were no words at all, and an acceptance never does.
    if (accepted ? !problem.empty() : problem.empty() && !words.empty()) {
        __builtin_trap();
    }
    return 0;
}
