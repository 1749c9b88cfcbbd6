// quillon-cli's command line: the input is its arguments, separated by NUL bytes.
#include "app/cli_arguments.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    std::string error;
    const std::optional<CliArguments> parsed = ParseCliArguments(args, error);
    // A refusal always says why, and an acceptance never does.
    if (parsed.has_value() == !error.empty()) {
        __builtin_trap();
    }
    return 0;
}
