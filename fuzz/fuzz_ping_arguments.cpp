// The ping tool's command line: the input is its arguments, separated by NUL bytes.
#include "net/echo_probe.h"
#include "tools/helpers/ping_arguments.h"

#include "command_words.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> words = CommandWords(data, size);
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    const std::optional<PingArguments> parsed = ParsePingArguments(argv);
    // What it accepts is a host and every number within its range.
    if (parsed && (parsed->host.empty() || parsed->host[0] == '-' || parsed->count == 0 ||
                   parsed->timeoutMs == 0 || parsed->ttl == 0 || parsed->dataSize < 0 ||
                   parsed->dataSize > kMaxEchoDataSize)) {
        __builtin_trap();
    }
    return 0;
}
