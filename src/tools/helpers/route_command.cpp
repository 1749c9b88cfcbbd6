/*
 * Turns the words of a route command line into a RouteCommand without touching the kernel.
 * ParseRouteCommand picks the form by its first word and checks the word count before it indexes
 * further words. The helpers then fill the command from left to right and put the first fault
 * found into `problem`. On false the command may be half filled, so it must not be carried out.
 */
#include "tools/helpers/route_command.h"

#include <algorithm>

namespace {

// The command words and keywords, in any case as on Windows.
bool IsWord(std::string_view text, std::string_view word) {
    // Only `text` is lowered, so `word` must be given in lower case. The size test comes first
    // because std::equal would otherwise read past the end of a shorter `word`.
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

bool ParseAddress(std::string_view text, std::string_view role, Ipv4& address,
                  std::string& problem) {
    const std::optional<Ipv4> parsed = ParseIpv4(text);
    if (!parsed) {
        problem = "Bad " + std::string(role) + ": " + std::string(text);
        return false;
    }
    address = *parsed;
    return true;
}

// "mask <netmask>" at words[at]; the destination may have no bits outside it.
bool ParseMask(const std::vector<std::string_view>& words, std::size_t at, RouteCommand& command,
               std::string& problem) {
    // The caller must have made sure that words[at + 1] exists and must have parsed the
    // destination, which is tested against the mask below.
    if (!IsWord(words[at], "mask")) {
        problem = "Expected \"mask\" instead of: " + std::string(words[at]);
        return false;
    }
    Ipv4 mask = 0;
    if (!ParseAddress(words[at + 1], "netmask", mask, problem)) {
        return false;
    }
    const std::optional<int> prefixLength = MaskPrefixLength(mask);
    if (!prefixLength) {
        problem = "Bad netmask (its ones must be contiguous): " + std::string(words[at + 1]);
        return false;
    }
    if ((command.destination & ~mask) != 0) {
        problem = "Bad destination: " + FormatIpv4(command.destination) +
                  " has bits outside the netmask " + FormatIpv4(mask);
        return false;
    }
    command.prefixLength = *prefixLength;
    return true;
}

} // namespace

bool ParseRouteCommand(const std::vector<std::string_view>& words, RouteCommand& command,
                       std::string& problem) {
    using Action = RouteCommand::Action;
    if (words.empty()) {
        return false;
    }
    const std::string_view verb = words[0];
    if (IsWord(verb, "print")) {
        command.action = Action::Print;
        if (words.size() != 1) {
            problem = "Too many arguments.";
            return false;
        }
        return true;
    }
    if (IsWord(verb, "add")) {
        command.action = Action::Add;
        if (words.size() != 5 && words.size() != 7) {
            problem = "Expected: add <destination> mask <netmask> <gateway> [metric <metric>]";
            return false;
        }
        if (!ParseAddress(words[1], "destination", command.destination, problem) ||
            !ParseMask(words, 2, command, problem) ||
            !ParseAddress(words[4], "gateway", command.gateway, problem)) {
            return false;
        }
        if (words.size() == 7) {
            const std::optional<std::uint32_t> metric = ParseNumber(words[6], 1, kMostMetric);
            // 0 is out of range, which leaves command.metric == 0 free to mean that no metric was
            // given.
            if (!IsWord(words[5], "metric") || !metric) {
                problem = "Bad metric: " + std::string(words[5]) + " " + std::string(words[6]);
                return false;
            }
            command.metric = *metric;
        }
        // Whether the gateway is one of this computer's addresses is not known here; CheckScope
        // looks that up.
        command.assignmentForm = command.prefixLength == 32 && words.size() == 5;
        return true;
    }
    if (IsWord(verb, "delete")) {
        command.action = Action::Delete;
        if (words.size() != 2 && words.size() != 4) {
            problem = "Expected: delete <destination> [mask <netmask>]";
            return false;
        }
        command.assignmentForm = words.size() == 2;
        return ParseAddress(words[1], "destination", command.destination, problem) &&
               (words.size() == 2 || ParseMask(words, 2, command, problem));
    }
    problem = "Unknown command: " + std::string(verb);
    return false;
}
