#include "net/local_addresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

namespace {

bool HostNameReadable() {
    char name[128];
    return gethostname(name, sizeof name) == 0;
}

// The host name's own lookup is of no use here: Debian maps it to 127.0.1.1. The kernel's
// interface list (getifaddrs asks rtnetlink) gives the addresses in the kernel's order.
std::vector<Ipv4Octets> UpInterfaceAddresses() {
    std::vector<Ipv4Octets> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return found; // no list to walk: no address, which readiness reports to the user
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const bool usable = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET &&
                            (entry->ifa_flags & IFF_UP) != 0 &&
                            (entry->ifa_flags & IFF_LOOPBACK) == 0;
        if (!usable) {
            continue;
        }
        sockaddr_in address{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        Ipv4Octets octets{};
        std::memcpy(octets.data(), &address.sin_addr.s_addr, octets.size());
        found.push_back(octets);
    }
    freeifaddrs(list);
    return found;
}

} // namespace

LocalAddressSource SystemLocalAddressSource() {
    return {&HostNameReadable, &UpInterfaceAddresses};
}
