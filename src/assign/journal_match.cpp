#include "assign/journal_match.h"

#include <algorithm>

LeftInTables MatchLeftInTables(const RunRecord& record, std::span<const TableEntry> entries,
                               std::span<const TableRoute> routes) {
    const std::optional<Ipv4> target = ParseIpv4(record.target);
    const std::optional<MacAddress> mac = ParseMac(record.mac);
    if (!target || !mac || record.interfaceIndex == 0) {
        return {};
    }
    LeftInTables left;
    left.entry = std::any_of(entries.begin(), entries.end(), [&](const TableEntry& entry) {
        return entry.address == *target && entry.interfaceIndex == record.interfaceIndex &&
               entry.permanent && entry.marked && entry.mac == mac;
    });
    left.route = std::any_of(routes.begin(), routes.end(), [&](const TableRoute& route) {
        return route.destination == *target && route.prefixLength == 32 &&
               route.interfaceIndex == record.interfaceIndex && route.marked;
    });
    return left;
}
