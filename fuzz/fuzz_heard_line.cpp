// The lines of the listen tool as quillon-cli reads them: whatever a tool that misbehaves, or a
// file put in its place, might write.
#include "net/heard_line.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::optional<HeardLine> heard = ParseHeardLine(line);
    if (!heard) {
        return 0;
    }
    // What was read is written as one line of printable ASCII that reads back the same.
    const std::string text = HeardLineText(*heard);
    for (const char c : text) {
        if (c < ' ' || c > '~') {
            __builtin_trap();
        }
    }
    const std::optional<HeardLine> again = ParseHeardLine(text);
    if (!again || HeardLineText(*again) != text) {
        __builtin_trap();
    }
    return 0;
}
