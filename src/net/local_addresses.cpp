#include "net/local_addresses.h"

#include <algorithm>
#include <cstdio>

bool DiscoverLocalAddresses(std::vector<std::string>& addresses) {
    return DiscoverLocalAddresses(SystemLocalAddressSource(), addresses);
}

bool DiscoverLocalAddresses(const LocalAddressSource& source, std::vector<std::string>& addresses) {
    if (!source.hostNameReadable()) {
        return false;
    }
    const std::vector<Ipv4Octets> found = source.interfaceAddresses();
    const std::size_t kept = (std::min)(found.size(), std::size_t{kMaxLocalAddresses});
    addresses.clear();
    for (std::size_t i = 0; i < kept; ++i) {
        addresses.push_back(FormatIpv4(found[i]));
    }
    return true;
}
