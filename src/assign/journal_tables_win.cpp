// The tables a record of the journal is judged by, from the IP helper, which any user may read.
#include "assign/journal_match.h"

// In this order: the IP helper's types need the sockets' ones.
#include <winsock2.h>

#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>
#include <vector>

namespace {

Ipv4 HostOrder(const IN_ADDR& address) {
    return ntohl(address.S_un.S_addr);
}

} // namespace

// Windows puts no originator on the entries ARP.EXE and ROUTE.EXE add: an entry counts as the
// record's when it is static with the recorded hardware address on the recorded interface, a
// route when ROUTE.EXE's kind of route (a static one set by hand) goes through that interface.
std::optional<LeftInTables> FindLeftInTables(const RunRecord& record) {
    MIB_IPNET_TABLE2* neighbours = nullptr;
    if (GetIpNetTable2(AF_INET, &neighbours) != NO_ERROR) {
        return std::nullopt;
    }
    std::vector<TableEntry> entries;
    for (ULONG i = 0; i < neighbours->NumEntries; ++i) {
        const MIB_IPNET_ROW2& row = neighbours->Table[i];
        TableEntry entry;
        entry.address = HostOrder(row.Address.Ipv4.sin_addr);
        entry.interfaceIndex = row.InterfaceIndex;
        if (row.PhysicalAddressLength == 6) {
            MacAddress mac{};
            std::copy(row.PhysicalAddress, row.PhysicalAddress + 6, mac.begin());
            entry.mac = mac;
        }
        entry.permanent = row.State == NlnsPermanent;
        entry.marked = entry.permanent;
        entries.push_back(entry);
    }
    FreeMibTable(neighbours);

    MIB_IPFORWARD_TABLE2* forward = nullptr;
    if (GetIpForwardTable2(AF_INET, &forward) != NO_ERROR) {
        return std::nullopt;
    }
    std::vector<TableRoute> routes;
    for (ULONG i = 0; i < forward->NumEntries; ++i) {
        const MIB_IPFORWARD_ROW2& row = forward->Table[i];
        routes.push_back({HostOrder(row.DestinationPrefix.Prefix.Ipv4.sin_addr),
                          row.DestinationPrefix.PrefixLength, row.InterfaceIndex,
                          row.Protocol == MIB_IPPROTO_NETMGMT});
    }
    FreeMibTable(forward);
    return MatchLeftInTables(record, entries, routes);
}
