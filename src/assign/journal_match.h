#pragma once

#include "assign/run_journal.h"
#include "net/address_text.h"

#include <optional>
#include <span>

// An ARP entry of the system's table, as far as the journal judges it.
struct TableEntry {
    Ipv4 address = 0;
    unsigned interfaceIndex = 0;
    std::optional<MacAddress> mac;
    bool permanent = false; // a static entry
    bool marked = false;    // carries this program's mark (made by its arp tool)
};

// A route of the system's main table, as far as the journal judges it.
struct TableRoute {
    Ipv4 destination = 0;
    int prefixLength = 0;
    unsigned interfaceIndex = 0;
    bool marked = false; // carries this program's mark (made by its route tool)
};

// What of `record`'s try `entries` and `routes` still hold. Only what matches the record in
// every point counts: an entry another run, an administrator or the network made for the same
// address, or one on another interface, is not the record's to remove.
LeftInTables MatchLeftInTables(const RunRecord& record, std::span<const TableEntry> entries,
                               std::span<const TableRoute> routes);

// The same over the tables of this network stack; nothing when they cannot be read, and the
// record then waits for a later look.
std::optional<LeftInTables> FindLeftInTables(const RunRecord& record);
