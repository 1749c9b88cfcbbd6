#include "net/local_addresses.h"

// Placeholder until address discovery lands.
bool DiscoverLocalAddresses(std::vector<std::string>& addresses) {
    addresses.clear();
    return true;
}
