#pragma once

#include "assign/device_list.h"
#include "net/adapter_choice.h"
#include "net/kernel_sweep.h"

#include <functional>
#include <span>
#include <vector>

// Finding the devices on the adapters' links, for the front ends to list: the sweeps and what
// they put in a DeviceList.

// The subnets to sweep: each subnet of `adapters` (as UsableAdapters chose them) once, those of
// point-to-point links and the /31 and /32 ones left out, as they have no hosts to find.
std::vector<SweepSubnet> DiscoverySubnets(std::span<const InterfaceDescription> adapters);

// What the sweeps of a discovery found.
struct SweepOutcome {
    std::size_t subnetsSwept = 0;
    bool neighboursReadable = true; // false when the neighbour table could not be read
};

// Sweeps each of `subnets` through the kernel, one after the other, and puts every host that
// answered in `list`, heard as a sweep's answer at the time its subnet's sweep ended. `stop`
// ends it early, keeping what was found.
SweepOutcome SweepIntoList(std::span<const SweepSubnet> subnets, DeviceList& list,
                           const std::function<bool()>& stop);
