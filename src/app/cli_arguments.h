#pragma once

#include "assign/mac_address.h"
#include "net/address_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How much quillon-cli says: -q only the outcome and errors; -v also each tool's command line
// and what the kernel answered.
enum class CliVerbosity { Quiet, Normal, Verbose };

// How long --discover listens after its sweep, unless told, and at most.
inline constexpr int kDefaultDiscoverSeconds = 10;
inline constexpr std::uint32_t kMaxDiscoverSeconds = 600;

// What the command line of quillon-cli asks for.
struct CliArguments {
    enum class Action { Assign, Discover, Help, Version };
    Action action = Action::Assign;
    MacAddress mac{};           // the device's hardware address, a valid one (IsValidMac)
    Ipv4 ip = 0;                // the wanted address
    std::vector<Ipv4> adapters; // adapter addresses to try, in order; empty: all
    std::string batchFile;      // --batch: the list of devices ("-": standard input)
    int jobs = 0;      // --jobs: devices of a batch run at the same time; 0: BatchWorkers's default
    bool json = false; // --json: results as JSON objects, one a line
    int seconds = kDefaultDiscoverSeconds; // --seconds: how long --discover listens
    CliVerbosity verbosity = CliVerbosity::Normal;

    bool IsBatch() const { return !batchFile.empty(); }
};

// Parses the words after the program name. On a mistake returns nothing and sets `error` to
// one line naming it.
std::optional<CliArguments> ParseCliArguments(std::span<const std::string> args,
                                              std::string& error);

// True when the words ask for --json, as far as they can be read up to a mistake: a script that
// asked for JSON gets its summary even when the rest of the command line is wrong.
bool CliAsksForJson(std::span<const std::string> args);

std::string CliUsage();
std::string CliVersion();
