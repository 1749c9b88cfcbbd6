// Outside text as messages show it: nothing that a terminal takes for a command may pass, and
// the result stays short.
#include "base/shown_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string shown = ShownText(text);
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            __builtin_trap();
        }
    }
    // 64 characters of up to four bytes each, and the "..." of a cut.
    if (shown.size() > kShownTextLimit * 4 + 3) {
        __builtin_trap();
    }
    return 0;
}
