/*
 * Walks the getifaddrs list once and turns each IPv4 entry into a host-order address and prefix
 * length; a failed call gives an empty result.
 */
#include "net/local_subnets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>

namespace {

Ipv4 HostOrderAddress(const sockaddr* address) {
    sockaddr_in inet{};
    // Copied rather than read through a cast pointer, which would break aliasing rules; callers
    // check for AF_INET first.
    std::memcpy(&inet, address, sizeof inet);
    return ntohl(inet.sin_addr.s_addr);
}

} // namespace

std::vector<LocalSubnet> DiscoverLocalSubnets() {
    std::vector<LocalSubnet> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return found;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the
        // family.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        LocalSubnet subnet;
        subnet.address = HostOrderAddress(entry->ifa_addr);
        // The kernel's masks are contiguous; without one the address stands alone.
        if (entry->ifa_netmask != nullptr && entry->ifa_netmask->sa_family == AF_INET) {
            subnet.prefixLength =
                MaskPrefixLength(HostOrderAddress(entry->ifa_netmask)).value_or(32);
        }
        found.push_back(subnet);
    }
    freeifaddrs(list);
    return found;
}
