/*
 * Turns the words of the command line into a ListenArguments in one pass from left to right,
 * stopping at the first word that does not fit. Options and interface names may be mixed in any
 * order. Whether an interface exists is not looked at here, only the form of its name.
 */
#include "tools/helpers/listen_arguments.h"

#include "base/shown_text.h"

#include <algorithm>
#include <string_view>

namespace {

// What the kernel takes as an interface's name: 1 to 15 bytes, no "/", blank or colon.
bool InterfaceName(std::string_view name) {
    // Refusing the empty name here is also what lets the parser read word[0] after this test.
    return !name.empty() && name.size() < 16 && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte <= ' ' || byte > '~' || c == '/' || c == ':';
           });
}

} // namespace

std::optional<ListenArguments> ParseListenArguments(std::span<const char* const> words,
                                                    std::string& problem) {
    ListenArguments arguments;
    bool secondsGiven = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == "--seconds" || word == "--probe") {
            if (i + 1 >= words.size()) {
                problem = std::string(word) + " needs a value";
                return std::nullopt;
            }
            // The value is consumed whatever it looks like: in "--seconds --no-sweep" the second
            // word is taken as the number and refused.
            const std::string_view value = words[++i];
            if (word == "--seconds") {
                const auto seconds = ParseNumber(value, 1, kMostListenSeconds);
                // The default of 10 seconds cannot be told from a given 10, hence the separate
                // flag; for the probe, the optional itself shows a repeat.
                if (!seconds || secondsGiven) {
                    // The limit is spelled out in the text, so it must change together with
                    // kMostListenSeconds.
                    problem = "--seconds takes one number from 1 to 86400";
                    return std::nullopt;
                }
                secondsGiven = true;
                arguments.seconds = *seconds;
            } else {
                const auto address = ParseIpv4(value);
                if (!address || arguments.probe) {
                    problem = "--probe takes one IPv4 address";
                    return std::nullopt;
                }
                arguments.probe = address;
            }
        } else if (word == "--no-sweep") {
            arguments.sweep = false;
        } else if (InterfaceName(word) && word[0] != '-') {
            if (std::find(arguments.interfaces.begin(), arguments.interfaces.end(), word) !=
                arguments.interfaces.end()) {
                problem = "interface " + std::string(word) + " is named twice";
                return std::nullopt;
            }
            arguments.interfaces.emplace_back(word);
        } else {
            problem = "not an option or interface name: " + ShownText(word);
            return std::nullopt;
        }
    }
    // Counted after the loop, so a bad word is reported before a wrong number of names.
    if (arguments.interfaces.empty() || arguments.interfaces.size() > kMostListenInterfaces) {
        problem = "name 1 to 16 interfaces";
        return std::nullopt;
    }
    return arguments;
}
