/*
 * Builds JSON text by appending to strings. JsonString walks its input one sequence at a time:
 * Utf8SequenceLength judges the front of the text, and the loop then copies, escapes or replaces
 * it. JsonObject's adders go through Key, which writes the separator and the name, then append the
 * value and return the object so that calls chain. Text closes the brace on a copy, so members can
 * still be added after it.
 */
#include "base/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Length of the well-formed UTF-8 sequence at the start of `text` (Unicode's table of
// well-formed byte sequences: no overlong forms, no surrogates, nothing above U+10FFFF);
// 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte without a size check, so `text` must not be empty; JsonString's loop
    // condition sees to that.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF; // bounds of the second byte
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 would be an overlong form, so after E0 the second byte starts at A0; ED A0 80
        // would be the surrogate U+D800, so after ED it ends at 9F.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Below F0 90 the value would fit in three bytes; F4 8F BF BF is U+10FFFF, the last code
        // point.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test comes first, so that byte(1) and the loop below stay inside `text`.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    json.reserve(text.size() + 2);
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            // Only one byte is dropped, so reading resumes at the very next one: E2 82 followed by
            // "A" gives two replacements and then the "A".
            json += kReplacement;
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\r') {
            json += "\\r";
        } else if (c == '\t') {
            json += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return json + "\"";
}

void JsonObject::Key(std::string_view key) {
    // An empty string means no member yet, so the first key opens the object and later ones put a
    // comma before themselves.
    m_members += m_members.empty() ? "{" : ",";
    m_members += '"';
    m_members.append(key);
    m_members += "\":";
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view value) {
    Key(key);
    m_members += JsonString(value);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, long long value) {
    Key(key);
    m_members += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, bool value) {
    Key(key);
    m_members += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::AddFixed(std::string_view key, double value, int decimals) {
    if (!std::isfinite(value)) {
        return AddNull(key); // JSON has no infinity and no NaN
    }
    Key(key);
    char digits[64];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    // A number too long for the buffer, such as 1e70 with its 71 digits, becomes null, so the key
    // still has a value.
    if (error != std::errc{}) {
        m_members += "null";
    } else {
        m_members.append(digits, end);
    }
    return *this;
}

JsonObject& JsonObject::AddNull(std::string_view key) {
    Key(key);
    m_members += "null";
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<std::string>& values) {
    Key(key);
    m_members += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            m_members += ',';
        }
        m_members += JsonString(values[i]);
    }
    m_members += ']';
    return *this;
}

JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view json) {
    Key(key);
    m_members.append(json);
    return *this;
}
