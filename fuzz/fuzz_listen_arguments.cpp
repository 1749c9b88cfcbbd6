// The listen tool's command line, which any member of the tools' group may write: the input is
// its arguments, separated by NUL bytes.
#include "tools/helpers/listen_arguments.h"

#include "command_words.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A name the kernel could hold and the tool would not take for an option.
bool PlainInterfaceName(const std::string& name) {
    return !name.empty() && name.size() < 16 && name[0] != '-' && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte <= ' ' || byte > '~' || c == '/' || c == ':';
           });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> words = CommandWords(data, size);
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    std::string problem;
    const std::optional<ListenArguments> parsed = ParseListenArguments(argv, problem);
    if (!parsed) {
        // A refusal always says why, on one line.
        if (problem.empty() || problem.find('\n') != std::string::npos) {
            __builtin_trap();
        }
        return 0;
    }
    // What it accepts: a time within its range and 1 to 16 distinct plain interface names.
    const std::vector<std::string>& names = parsed->interfaces;
    if (parsed->seconds == 0 || parsed->seconds > kMostListenSeconds || names.empty() ||
        names.size() > kMostListenInterfaces ||
        !std::all_of(names.begin(), names.end(), PlainInterfaceName)) {
        __builtin_trap();
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        __builtin_trap();
    }
    return 0;
}
