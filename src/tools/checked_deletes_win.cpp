// ARP.EXE and ROUTE.EXE delete whatever they find for an address and document no exit status:
// the IP helper's tables (GetIpNetTable2, GetIpForwardTable2), which any user may read, judge
// their deletions.
#include "tools/checked_deletes.h"

#include "base/shown_text.h"
#include "net/adapter_choice.h"
#include "net/host_routes.h"
#include "net/interface_descriptions.h"
#include "net/neighbour_table.h"

#include <algorithm>

namespace {

// False means the table could not be read, while true with no rows means that there is no entry;
// Delete treats the two differently. Clearing first matters because Delete passes the same vector
// twice.
bool ReadArpRows(Ipv4 address, std::vector<TableRow>& rows) {
    rows.clear();
    std::vector<NeighbourEntry> entries;
    if (!ReadNeighbourEntries(address, entries)) {
        return false;
    }
    for (const NeighbourEntry& entry : entries) {
        // Entries in other states are kept as rows but not marked static, so ForeignRow and
        // OwnRowLeft pass over them.
        rows.push_back(
            {entry.interfaceIndex, entry.state == NeighbourState::Permanent, entry.linkAddress});
    }
    return true;
}

bool ReadRouteRows(Ipv4 address, std::vector<TableRow>& rows) {
    rows.clear();
    std::vector<HostRoute> routes;
    if (!ReadHostRoutes(address, routes)) {
        return false;
    }
    for (const HostRoute& route : routes) {
        // A host route is marked static in every case, otherwise the checks would skip it.
        rows.push_back({route.interfaceIndex, true, std::nullopt});
    }
    return true;
}

// An empty result, also after a failed read, makes every static row foreign: a deletion then
// leaves it in place rather than taking something not known to be Quillon's.
std::vector<unsigned> InterfacesOf(std::span<const Ipv4> adapters) {
    std::vector<unsigned> interfaces;
    std::vector<InterfaceDescription> found;
    if (adapters.empty() || !ReadInterfaceDescriptions(found)) {
        return interfaces;
    }
    for (const Ipv4 adapter : adapters) {
        const InterfaceDescription* holder = Holding(found, adapter);
        // Index 0 names no interface, and it is also TableRow's default, so it must not be matched
        // as an own one.
        if (holder != nullptr && holder->index != 0) {
            interfaces.push_back(holder->index);
        }
    }
    return interfaces;
}

std::string InterfaceName(unsigned index) {
    std::vector<InterfaceDescription> found;
    if (ReadInterfaceDescriptions(found)) {
        const auto named = std::find_if(found.begin(), found.end(), [&](const auto& adapter) {
            return adapter.index == index && !adapter.name.empty();
        });
        if (named != found.end()) {
            return ShownText(named->name);
        }
    }
    // Used when the read fails, the interface is gone or its name is empty: index 12 gives
    // "interface 12".
    return "interface " + std::to_string(index);
}

} // namespace

std::optional<DeletionTables> PlatformDeletionTables() {
    return DeletionTables{&ReadArpRows, &ReadRouteRows, &InterfacesOf, &InterfaceName};
}
