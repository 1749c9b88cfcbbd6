#include "assign/discovery.h"

#include <algorithm>

std::vector<SweepSubnet> DiscoverySubnets(std::span<const InterfaceDescription> adapters) {
    std::vector<SweepSubnet> subnets;
    for (const InterfaceDescription& adapter : adapters) {
        if (!adapter.hasAddress || adapter.pointToPoint || adapter.prefixLength > 30) {
            continue;
        }
        const Ipv4 mask = PrefixMask(std::max(adapter.prefixLength, kWidestSweptPrefix));
        // A second address in a subnet already listed sweeps nothing new.
        const bool listed = std::any_of(subnets.begin(), subnets.end(), [&](const SweepSubnet& s) {
            return s.interfaceIndex == adapter.index &&
                   std::max(s.prefixLength, kWidestSweptPrefix) ==
                       std::max(adapter.prefixLength, kWidestSweptPrefix) &&
                   (s.local & mask) == (adapter.address & mask);
        });
        if (!listed) {
            subnets.push_back({adapter.index, adapter.address, adapter.prefixLength});
        }
    }
    return subnets;
}

SweepOutcome SweepIntoList(std::span<const SweepSubnet> subnets, DeviceList& list,
                           const std::function<bool()>& stop) {
    SweepOutcome outcome;
    std::vector<NeighbourEntry> answered;
    for (const SweepSubnet& subnet : subnets) {
        if (stop && stop()) {
            break;
        }
        if (!SweepThroughKernel(subnet, stop, answered)) {
            outcome.neighboursReadable = false;
            break;
        }
        ++outcome.subnetsSwept;
        const DeviceClock::time_point now = DeviceClock::now();
        for (const NeighbourEntry& entry : answered) {
            Sighting sighting;
            sighting.mac = *entry.linkAddress; // the sweep gives resolved entries only
            sighting.address = entry.address;
            sighting.adapterIndex = entry.interfaceIndex;
            sighting.how = HeardBy::SweepAnswer;
            sighting.when = now;
            list.Hear(sighting);
        }
    }
    return outcome;
}
