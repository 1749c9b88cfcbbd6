#pragma once

#include "net/address_text.h"
#include "net/kernel_sweep.h"

#include <optional>
#include <span>

// The address the device window offers for a device picked without a fitting one. It is only a
// suggestion: Set still checks that nothing answers there before it gives it away.

// Whether `address` ends in .0 or .255. Such addresses are hosts in a subnet wider than /24, yet
// some devices and people take them for a network or a broadcast: they are never offered.
bool EndsLikeNetworkOrBroadcast(Ipv4 address);

// Whether `address` is one to replace: none at all, or one in none of the adapters' subnets,
// where this computer cannot reach the device.
bool WantsSuggestion(const std::optional<Ipv4>& address, std::span<const SweepSubnet> subnets);

// The subnet a device heard on interface `interfaceIndex` is likeliest reached through: that
// interface's first, else the first of all; null when there is none.
const SweepSubnet* LikeliestSubnet(std::span<const SweepSubnet> subnets, unsigned interfaceIndex);

// The first address a sweep of `subnet` asks for (its hosts: not the network, the broadcast or
// the adapter's own address), and does not end in .0 or .255, that none of `taken` is: `taken`
// holds the addresses of the devices heard and of the neighbour table's entries, the gateways
// and the computer's own. Nothing when every one is taken.
std::optional<Ipv4> SuggestAddress(const SweepSubnet& subnet, std::span<const Ipv4> taken);
