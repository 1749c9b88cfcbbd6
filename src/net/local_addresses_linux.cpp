#include "net/interface_descriptions.h"
#include "net/local_addresses.h"

#include <unistd.h>

namespace {

bool HostNameReadable() {
    char name[128];
    return gethostname(name, sizeof name) == 0;
}

// The host name's own lookup is of no use here: Debian maps it to 127.0.1.1. The kernel's
// interface list gives the addresses, in the kernel's order, and what each link can carry.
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
