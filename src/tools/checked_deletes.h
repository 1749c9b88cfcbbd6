#pragma once

#include "net/address_text.h"
#include "tools/arp_route_commands.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Deleting the ARP entry and host route for an address, judged by the system's tables where
// the tools do not say what they did. This project's own tools (Linux) touch only what carries
// Quillon's mark and say by their exit status whether there was nothing to delete or something
// was left alone: there the tool's word stands. Windows' ARP.EXE and ROUTE.EXE delete whatever
// they find, word a missing entry their own way ("The route deletion failed: Element not
// found.") and document no exit status: there the tables are read before the tool runs, so
// that an entry that is not Quillon's stays, and after, so that only what is left of Quillon's
// counts as a problem.

// What of the entries for one address a deletion may take as Quillon's own: those added through
// the adapter addresses `adapters`, the ARP entry bound to `mac`. A static entry or host route
// through another interface, or an entry bound to another MAC, is someone else's.
struct OwnEntries {
    std::optional<MacAddress> mac; // none when not known: any MAC
    std::vector<Ipv4> adapters;    // none: nothing for the address is Quillon's
};

// One row of the ARP or the route table for an address, as a deletion judges it.
struct TableRow {
    unsigned interfaceIndex = 0;
    bool isStatic = false;         // a static ARP entry, or a host route; a learnt entry is not
    std::optional<MacAddress> mac; // of an ARP entry; none for a route or an unresolved entry
};

// The first static row that is not Quillon's: through an interface not in `ownInterfaces`, or,
// when `ownMac` is known, bound to another MAC; null when there is none.
const TableRow* ForeignRow(std::span<const TableRow> rows, std::span<const unsigned> ownInterfaces,
                           const std::optional<MacAddress>& ownMac);

// Whether a static row of Quillon's is among `rows`.
bool OwnRowLeft(std::span<const TableRow> rows, std::span<const unsigned> ownInterfaces,
                const std::optional<MacAddress>& ownMac);

// The tables that judge deletions, where the platform's tools leave it to them.
struct DeletionTables {
    // The ARP entries / host routes for an address; false when the table cannot be read.
    std::function<bool(Ipv4, std::vector<TableRow>&)> arp;
    std::function<bool(Ipv4, std::vector<TableRow>&)> routes;
    // The interface that holds each adapter address (those no interface holds are left out).
    std::function<std::vector<unsigned>(std::span<const Ipv4>)> interfacesOf;
    // The interface's name as the user knows it, for the line about an entry left alone.
    std::function<std::string(unsigned)> interfaceName;
};

// This platform's tables; none where the tools' exit status is their word.
std::optional<DeletionTables> PlatformDeletionTables();

// Deletes the ARP entry / the host route for `ip` with the tools in `toolDir`, as RunArp and
// RunRoute without `add` do. With `tables`, an entry or route that is not among `own` keeps the
// tool from running (an ARP entry's line says so, in the words of this project's arp tool), and
// after the tool ran, only a static entry or host route of Quillon's still in the table is a
// problem, whatever the tool said. A table that cannot be read leaves the judgement to the
// tool's exit status.
ToolRun DeleteArpEntry(ToolRunner& runner, const std::string& toolDir, Ipv4 ip,
                       const OwnEntries& own, const std::optional<DeletionTables>& tables);
ToolRun DeleteHostRoute(ToolRunner& runner, const std::string& toolDir, Ipv4 ip,
                        const OwnEntries& own, const std::optional<DeletionTables>& tables);

// Adds the static ARP entry ip -> mac through `adapter` with the tools in `toolDir`, as RunArp
// with `add` does. With `tables`, a static entry for `ip` that is not this one (another MAC, or
// another interface) keeps the tool from running, which would overwrite it: the run is refused
// in the words of this project's arp tool.
ToolRun AddArpEntry(ToolRunner& runner, const std::string& toolDir, const MacAddress& mac, Ipv4 ip,
                    Ipv4 adapter, const std::optional<DeletionTables>& tables);

// What this process added, by target address: what its own deletes may take as Quillon's. A
// batch adds and deletes for several targets at once, each target in one thread at a time.
class AddedEntries final {
public:
    // An ARP entry ip -> mac (none: a host route) through `adapter` is about to be added.
    void Adding(Ipv4 ip, const std::optional<MacAddress>& mac, Ipv4 adapter);
    // What was added for `ip` and not deleted since; nothing when nothing was.
    OwnEntries For(Ipv4 ip) const;
    // Nothing of Quillon's is left for `ip`.
    void Deleted(Ipv4 ip);

private:
    mutable std::mutex m_mutex;
    std::map<Ipv4, OwnEntries> m_added;
};
