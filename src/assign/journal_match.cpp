/*
 * Compares a run's record with snapshots of the ARP and route tables that the caller has already
 * read, one flag for each kind of leftover.
 */
#include "assign/journal_match.h"

#include <algorithm>

LeftInTables MatchLeftInTables(const RunRecord& record, std::span<const TableEntry> entries,
                               std::span<const TableRoute> routes) {
    // Index 0 stands for no interface; without this return it would equal the default index of an
    // unfilled row.
    if (record.interfaceIndex == 0) {
        return {};
    }
    LeftInTables left;
    left.entry = std::any_of(entries.begin(), entries.end(), [&](const TableEntry& entry) {
        return entry.address == record.target && entry.interfaceIndex == record.interfaceIndex &&
               entry.permanent && entry.marked && entry.mac == record.mac;
    });
    left.route = std::any_of(routes.begin(), routes.end(), [&](const TableRoute& route) {
        return route.destination == record.target && route.prefixLength == 32 &&
               route.interfaceIndex == record.interfaceIndex && route.marked;
    });
    return left;
}
