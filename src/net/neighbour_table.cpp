/*
 * Works on entries already read by ReadNeighbourTable: narrows them to one address, picks the
 * hardware address that answered a check, and prints one. The picking touches no system table, so
 * its result depends only on the entries, interfaces and age the caller passes in.
 */
#include "net/neighbour_table.h"

#include <algorithm>
#include <cstdio>

bool ReadNeighbourEntries(Ipv4 address, std::vector<NeighbourEntry>& found) {
    if (!ReadNeighbourTable(found)) {
        return false;
    }
    std::erase_if(found, [&](const NeighbourEntry& entry) { return entry.address != address; });
    return true;
}

std::optional<MacAddress> HolderSeenDuringCheck(std::span<const NeighbourEntry> entries,
                                                Ipv4 address, std::span<const unsigned> interfaces,
                                                std::chrono::milliseconds checkAge,
                                                bool echoAnswered) {
    for (const NeighbourEntry& entry : entries) {
        if (entry.address != address || !entry.linkAddress ||
            std::find(interfaces.begin(), interfaces.end(), entry.interfaceIndex) ==
                interfaces.end()) {
            continue;
        }
        switch (entry.state) {
        case NeighbourState::Reachable:
        case NeighbourState::Stale:
        case NeighbourState::Delay:
        case NeighbourState::Probe:
            break;
        case NeighbourState::Incomplete:
        case NeighbourState::Failed:
        case NeighbourState::Permanent:
        case NeighbourState::Other:
            continue;
        }
        // With a check 3000 ms old and no echo answered, an entry confirmed 5000 ms ago is passed
        // over, while one confirmed exactly 3000 ms ago, or with no time given, still counts.
        if (!echoAnswered && entry.sinceConfirmed && *entry.sinceConfirmed > checkAge) {
            continue; // confirmed before this check began
        }
        // The first entry to pass wins, in the order of `entries`.
        return entry.linkAddress;
    }
    return std::nullopt;
}

std::string MacText(const MacAddress& mac) {
    // Six pairs of digits, five dashes and the closing null: 12 + 5 + 1 = 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}
