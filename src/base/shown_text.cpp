#include "base/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// One byte as an escape.
std::string Escaped(unsigned char byte) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    return escaped;
}

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point, or 0
// when it is not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < least || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

// C1 controls and the characters that change the direction or order in which text is shown.
bool IsHiddenControl(std::uint32_t codePoint) {
    return codePoint <= 0x9F || codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F ||
           (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

} // namespace

std::string ShownText(std::string_view text, std::size_t limit) {
    std::string shown;
    std::size_t characters = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::string piece;
        std::size_t width = 1; // characters as shown
        std::size_t used = 1;  // bytes of `text`
        std::uint32_t codePoint = 0;
        if (byte >= 0x20 && byte < 0x7F) {
            piece = std::string(1, static_cast<char>(byte));
        } else if (const std::size_t length = Utf8Sequence(text.substr(at), codePoint);
                   length > 0 && !IsHiddenControl(codePoint)) {
            piece = std::string(text.substr(at, length));
            used = length;
        } else {
            piece = Escaped(byte);
            width = piece.size();
        }
        if (characters + width > limit) {
            return shown + "...";
        }
        shown += piece;
        characters += width;
        at += used;
    }
    return shown;
}
