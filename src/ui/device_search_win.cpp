#include "ui/device_finder.h"

#include "ui/dhcp_port_search.h"

#include <memory>

// Windows has no listen tool, and no way to read the link's frames without a capture driver:
// the devices without an address are heard by their requests to the DHCP servers' port.
std::unique_ptr<DeviceSearch> MakeDeviceSearch(SystemServices& services) {
    return std::make_unique<DhcpPortSearch>(services);
}
