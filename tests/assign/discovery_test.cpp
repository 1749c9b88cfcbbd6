#include "assign/discovery.h"

#include <gtest/gtest.h>

namespace {

InterfaceDescription Adapter(unsigned index, const char* address, int prefixLength,
                             bool pointToPoint = false) {
    InterfaceDescription adapter;
    adapter.name = "eth" + std::to_string(index);
    adapter.index = index;
    adapter.kind = LinkKind::Ethernet;
    adapter.up = adapter.running = adapter.lowerLayerUp = true;
    adapter.hasAddress = true;
    adapter.address = ParseIpv4(address).value();
    adapter.prefixLength = prefixLength;
    adapter.pointToPoint = pointToPoint;
    return adapter;
}

TEST(DiscoveryTest, SweepsEachSubnetWithHostsOnce) {
    InterfaceDescription noAddress = Adapter(6, "0.0.0.0", 0);
    noAddress.hasAddress = false;
    const std::vector<InterfaceDescription> adapters{
        Adapter(2, "192.0.2.10", 24),
        Adapter(2, "192.0.2.11", 24),   // a second address in the same subnet
        Adapter(2, "198.51.100.1", 24), // a second subnet on the same link
        Adapter(3, "192.0.2.10", 24),   // the same subnet on another link: its own hosts
        Adapter(4, "10.9.0.1", 30),
        Adapter(4, "10.9.1.1", 31),       // only the two ends
        Adapter(5, "10.8.0.1", 24, true), // point to point: the other end is no device
        Adapter(7, "10.1.5.1", 16),       // swept as the /22 around it
        Adapter(7, "10.1.200.1", 16),     // another /22 of the same /16
        Adapter(7, "10.1.6.9", 16),       // within the first /22
        noAddress,
    };
    std::vector<std::pair<unsigned, std::string>> swept;
    for (const SweepSubnet& subnet : DiscoverySubnets(adapters)) {
        swept.emplace_back(subnet.interfaceIndex,
                           FormatIpv4(subnet.local) + "/" + std::to_string(subnet.prefixLength));
    }
    const std::vector<std::pair<unsigned, std::string>> expected{
        {2, "192.0.2.10/24"}, {2, "198.51.100.1/24"}, {3, "192.0.2.10/24"},
        {4, "10.9.0.1/30"},   {7, "10.1.5.1/16"},     {7, "10.1.200.1/16"},
    };
    EXPECT_EQ(swept, expected);
}

} // namespace
