#pragma once

#include "net/address_text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The command line of the listen tool:
//   listen [--seconds N] [--no-sweep] [--probe ADDRESS] INTERFACE...
// It listens on each interface named for ARP and for BOOTP and DHCP, sweeps each interface's
// own subnet with ARP requests (unless --no-sweep), sends one ARP probe (sender 0.0.0.0) for
// ADDRESS, and ends after N seconds.
struct ListenArguments {
    std::uint32_t seconds = 10;
    bool sweep = true;
    std::optional<Ipv4> probe;
    std::vector<std::string> interfaces; // names, each once
};

// The longest a run may last: a day for root; users other than root get at most
// kMostMemberSeconds, whatever they ask.
inline constexpr std::uint32_t kMostListenSeconds = 86400;
inline constexpr std::uint32_t kMostMemberSeconds = 600;
// The most interfaces one run listens on.
inline constexpr std::size_t kMostListenInterfaces = 16;

// The arguments, or nothing with `problem` set to one line saying what is wrong.
std::optional<ListenArguments> ParseListenArguments(std::span<const char* const> words,
                                                    std::string& problem);

inline constexpr const char* kListenUsage =
    "Usage: listen [--seconds N] [--no-sweep] [--probe ADDRESS] INTERFACE...\n"
    "\n"
    "Listens on each INTERFACE for ARP, BOOTP and DHCP and writes a line for each frame heard.\n"
    "    --seconds N       End after N seconds (1 to 86400, default 10; at most 600 for users\n"
    "                      other than root).\n"
    "    --no-sweep        Do not ask every address of the interfaces' own subnets by ARP.\n"
    "    --probe ADDRESS   Send one ARP probe (sender 0.0.0.0) for ADDRESS, an address of the\n"
    "                      subnet of one of the interfaces.\n";
