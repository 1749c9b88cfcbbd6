#pragma once

#include <string>
#include <string_view>
#include <vector>

// `text` as a JSON string, quotes included: the quote, the backslash and control characters
// escaped, and any byte sequence that is not UTF-8 replaced by U+FFFD, so that the result is
// always valid JSON whatever a status line or a tool's message held.
std::string JsonString(std::string_view text);

// One JSON object on one line, members in the order they are added. Keys are fixed names of
// this program and are written as given.
class JsonObject final {
public:
    JsonObject& Add(std::string_view key, std::string_view value);
    JsonObject& Add(std::string_view key, const char* value) {
        return Add(key, std::string_view(value));
    }
    JsonObject& Add(std::string_view key, long long value);
    JsonObject& Add(std::string_view key, int value) {
        return Add(key, static_cast<long long>(value));
    }
    JsonObject& Add(std::string_view key, bool value);
    // A number with `decimals` digits after the point, whatever the locale.
    JsonObject& AddFixed(std::string_view key, double value, int decimals);
    JsonObject& AddNull(std::string_view key);
    JsonObject& Add(std::string_view key, const std::vector<std::string>& values);
    // `json` must already be JSON text, such as another object's Text().
    JsonObject& AddRaw(std::string_view key, std::string_view json);

    std::string Text() const { return m_members.empty() ? "{}" : m_members + "}"; }

private:
    void Key(std::string_view key);

    std::string m_members; // "{" and the members so far, without the closing brace
};
