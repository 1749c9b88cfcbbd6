#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The words of a command line as the command-line targets take them: separated by NUL bytes,
// none at all for an empty input.
inline std::vector<std::string> CommandWords(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    if (size > 0) {
        words.emplace_back();
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += static_cast<char>(data[i]);
        }
    }
    return words;
}
