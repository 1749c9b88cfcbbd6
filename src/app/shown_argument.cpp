/*
 * Builds the shown text one whole piece at a time, so the limit never splits an escape.
 */
#include "app/shown_argument.h"

#include <cstdio>

namespace {

// One byte as shown.
std::string ShownByte(unsigned char byte) {
    if (byte == '\\') {
        return "\\\\";
    }
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string(1, static_cast<char>(byte));
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    return escaped;
}

} // namespace

std::string ShownArgument(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const std::string piece = ShownByte(static_cast<unsigned char>(c));
        // With 62 characters shown, a four-character escape would make 66, past 64, so those 62
        // and the dots are returned.
        if (shown.size() + piece.size() > kShownArgumentLimit) {
            return shown + "...";
        }
        shown += piece;
    }
    return shown;
}
