#pragma once

#include "ui/device_finder.h"

#include <chrono>
#include <functional>
#include <string>

class SystemServices;

// The search where the link's frames cannot be read (Windows, which has no listen tool):
// each usable adapter's subnet swept through the kernel as KernelSweepSearch does, then UDP
// port 67 listened on until the search is stopped, each client's BOOTP or DHCP request to the
// servers a device heard. So it hears the devices still without an address that ask for one,
// but not those that only probe by ARP for an address of their own choosing: hearing those
// takes a capture driver, and the search says so. When another program holds the port, the
// search sweeps alone and says that instead.
class DhcpPortSearch final : public DeviceSearch {
public:
    explicit DhcpPortSearch(SystemServices& services) : m_services(services) {}
    void Search(DeviceSearchReport& report, const std::function<bool()>& stop) override;

private:
    SystemServices& m_services;
};

// How long the search waits on the port between two looks at whether it should stop.
inline constexpr std::chrono::milliseconds kDhcpPortStopLatency{200};

// What the search cannot hear even with the port: devices that send no DHCP request.
inline constexpr const char* kArpProbesUnheardNote =
    "devices that send no DHCP request (ARP probes alone) cannot be heard without a capture "
    "driver";
