// The neighbour table from the IP helper (GetIpNetTable2), which any user may read.
#include "net/neighbour_table.h"

// In this order: the IP helper's types need the sockets' ones.
#include <winsock2.h>

#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <netioapi.h>

namespace {

NeighbourState StateOf(NL_NEIGHBOR_STATE state) {
    switch (state) {
    case NlnsIncomplete:
        return NeighbourState::Incomplete;
    case NlnsReachable:
        return NeighbourState::Reachable;
    case NlnsStale:
        return NeighbourState::Stale;
    case NlnsDelay:
        return NeighbourState::Delay;
    case NlnsProbe:
        return NeighbourState::Probe;
    case NlnsUnreachable:
        return NeighbourState::Failed;
    case NlnsPermanent:
        return NeighbourState::Permanent;
    default:
        return NeighbourState::Other;
    }
}

} // namespace

bool ReadNeighbourTable(std::vector<NeighbourEntry>& found) {
    found.clear();
    MIB_IPNET_TABLE2* table = nullptr;
    if (GetIpNetTable2(AF_INET, &table) != NO_ERROR) {
        return false;
    }
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2& row = table->Table[i];
        if (row.Address.si_family != AF_INET) {
            continue;
        }
        NeighbourEntry entry;
        entry.address = ntohl(row.Address.Ipv4.sin_addr.s_addr);
        entry.interfaceIndex = row.InterfaceIndex;
        entry.state = row.IsUnreachable ? NeighbourState::Failed : StateOf(row.State);
        if (row.PhysicalAddressLength == 6) {
            MacAddress mac{};
            for (std::size_t octet = 0; octet < mac.size(); ++octet) {
                mac[octet] = row.PhysicalAddress[octet];
            }
            entry.linkAddress = mac;
        }
        // ReachabilityTime is left alone: its documentation does not say whether it counts
        // the time since the last confirmation or the time the entry stays reachable, and
        // reading it the wrong way would pass over a host that answered. The check deletes
        // the address's entry before it begins, so a resolved entry is this check's.
        found.push_back(entry);
    }
    FreeMibTable(table);
    return true;
}
