#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The command line of the ping tool: ping [-n count] [-w timeout-ms] [-i ttl] [-l size] <host>
struct PingArguments {
    std::string host;
    std::uint32_t count = 4;
    std::uint32_t timeoutMs = 4000;
    std::uint8_t ttl = 128;
    std::int32_t dataSize = 32;
};

// Nothing when the words are not a valid command line.
std::optional<PingArguments> ParsePingArguments(std::span<const char* const> words);

inline constexpr const char* kPingUsage =
    "Usage: ping [-n count] [-w timeout] [-i TTL] [-l size] target_name\n"
    "\n"
    "Options:\n"
    "    -n count       Number of echo requests to send (1 to 4294967295, default 4).\n"
    "    -w timeout     Timeout in milliseconds to wait for each reply (1 to 4294967295,\n"
    "                   default 4000).\n"
    "    -i TTL         Time To Live (1 to 255, default 128).\n"
    "    -l size        Send buffer size (0 to 65500, default 32).\n";
