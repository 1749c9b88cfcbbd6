#include "net/interface_descriptions.h"
#include "net/local_addresses.h"

#include <winsock2.h>

namespace {

bool HostNameReadable() {
    char name[128];
    return gethostname(name, sizeof name) == 0;
}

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
