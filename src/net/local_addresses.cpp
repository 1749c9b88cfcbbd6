#include "net/local_addresses.h"

#include "net/interface_descriptions.h"
#include "net/sockets_layer.h"

namespace {

// The host name's own lookup is of no use here: Debian maps it to 127.0.1.1. The system's
// interface list gives the addresses, in the system's order, and what each link can carry.
std::vector<InterfaceDescription> Interfaces() {
    std::vector<InterfaceDescription> found;
    // A list that cannot be read leaves no adapter, which start-up reports to the user.
    ReadInterfaceDescriptions(found);
    return found;
}

} // namespace

LocalAddressSource SystemLocalAddressSource() {
    return {&HostNameReadable, &Interfaces};
}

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
