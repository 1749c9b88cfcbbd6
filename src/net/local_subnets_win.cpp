/*
 * Reads the IPv4 address table with GetIpAddrTable and turns each row into a host-order address
 * and prefix length; a table that cannot be read gives an empty result.
 */
#include "net/local_subnets.h"

#include <windows.h>

#include <iphlpapi.h>

#include <vector>

namespace {

// The table's addresses and masks are in network byte order.
Ipv4 HostOrder(DWORD networkOrder) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&networkOrder);
    // Shifting byte by byte works whatever the machine's own order: bytes 192, 168, 1, 10 give
    // 0xC0A8010A.
    return (Ipv4{bytes[0]} << 24) | (Ipv4{bytes[1]} << 16) | (Ipv4{bytes[2]} << 8) | bytes[3];
}

} // namespace

std::vector<LocalSubnet> DiscoverLocalSubnets() {
    std::vector<LocalSubnet> found;
    // The table's size is known only by asking; it may grow between the calls.
    ULONG size = 0;
    std::vector<unsigned char> buffer;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    for (int attempt = 0; attempt < 3 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        // The first try has room for one row; when that is too small, the call puts the needed
        // size in `size` for the next.
        buffer.resize(size > 0 ? size : sizeof(MIB_IPADDRTABLE));
        size = static_cast<ULONG>(buffer.size());
        result = GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data()), &size, FALSE);
    }
    if (result != NO_ERROR) {
        return found;
    }
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPADDRROW& row = table->table[i];
        LocalSubnet subnet;
        subnet.address = HostOrder(row.dwAddr);
        subnet.prefixLength = MaskPrefixLength(HostOrder(row.dwMask)).value_or(32);
        found.push_back(subnet);
    }
    return found;
}
