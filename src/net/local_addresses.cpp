#include "net/local_addresses.h"

bool DiscoverLocalAddresses(std::vector<InterfaceDescription>& found) {
    return DiscoverLocalAddresses(SystemLocalAddressSource(), found);
}

bool DiscoverLocalAddresses(const LocalAddressSource& source,
                            std::vector<InterfaceDescription>& found) {
    if (!source.hostNameReadable()) {
        return false;
    }
    found = source.interfaces();
    return true;
}
