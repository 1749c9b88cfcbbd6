#include "tools/helpers/ping_arguments.h"

#include "net/echo_probe.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

// A whole word of decimal digits within [minimum, maximum].
std::optional<std::uint32_t> ParseNumber(const char* word, std::uint32_t minimum,
                                         std::uint32_t maximum) {
    const char* end = word + std::strlen(word);
    std::uint32_t value = 0;
    const auto [stop, error] = std::from_chars(word, end, value);
    if (error != std::errc{} || stop != end || word == end || value < minimum || value > maximum) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<PingArguments> ParsePingArguments(std::span<const char* const> words) {
    PingArguments arguments;
    bool haveHost = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const char* word = words[i];
        if (word[0] != '-') {
            if (haveHost || word[0] == '\0') {
                return std::nullopt;
            }
            arguments.host = word;
            haveHost = true;
            continue;
        }
        if (std::strlen(word) != 2 || i + 1 >= words.size()) {
            return std::nullopt;
        }
        const char* value = words[++i];
        std::optional<std::uint32_t> number;
        switch (word[1]) {
        case 'n':
            number = ParseNumber(value, 1, (std::numeric_limits<std::uint32_t>::max)());
            arguments.count = number.value_or(0);
            break;
        case 'w':
            // No wait at all would report every echo as timed out without looking for it.
            number = ParseNumber(value, 1, (std::numeric_limits<std::uint32_t>::max)());
            arguments.timeoutMs = number.value_or(0);
            break;
        case 'i':
            number = ParseNumber(value, 1, 255);
            arguments.ttl = static_cast<std::uint8_t>(number.value_or(0));
            break;
        case 'l':
            number = ParseNumber(value, 0, kMaxEchoDataSize);
            arguments.dataSize = static_cast<std::int32_t>(number.value_or(0));
            break;
        default:
            return std::nullopt;
        }
        if (!number) {
            return std::nullopt;
        }
    }
    if (!haveHost) {
        return std::nullopt;
    }
    return arguments;
}
