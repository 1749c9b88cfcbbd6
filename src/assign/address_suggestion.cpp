/*
 * Picks a subnet for a device, then the first free address in it; nothing is sent or reserved
 * here.
 */
#include "assign/address_suggestion.h"

#include <algorithm>
#include <unordered_set>

namespace {

bool InSubnet(Ipv4 address, const SweepSubnet& subnet) {
    const Ipv4 mask = PrefixMask(subnet.prefixLength);
    return (address & mask) == (subnet.local & mask);
}

} // namespace

bool EndsLikeNetworkOrBroadcast(Ipv4 address) {
    const Ipv4 last = address & 0xFF;
    return last == 0 || last == 0xFF;
}

bool WantsSuggestion(const std::optional<Ipv4>& address, std::span<const SweepSubnet> subnets) {
    // With no subnets none_of is true, so every address then wants replacing.
    return !address || std::none_of(subnets.begin(), subnets.end(),
                                    [&](const SweepSubnet& s) { return InSubnet(*address, s); });
}

const SweepSubnet* LikeliestSubnet(std::span<const SweepSubnet> subnets, unsigned interfaceIndex) {
    const auto heardOn = std::find_if(subnets.begin(), subnets.end(), [&](const SweepSubnet& s) {
        return s.interfaceIndex == interfaceIndex;
    });
    if (heardOn != subnets.end()) {
        return &*heardOn;
    }
    // The pointer refers into the caller's span and is valid only while those subnets are.
    return subnets.empty() ? nullptr : &subnets.front();
}

std::optional<Ipv4> SuggestAddress(const SweepSubnet& subnet, std::span<const Ipv4> taken) {
    const std::unordered_set<Ipv4> held(taken.begin(), taken.end());
    for (const Ipv4 address : SweepAddresses(subnet)) {
        if (!EndsLikeNetworkOrBroadcast(address) && !held.contains(address)) {
            return address;
        }
    }
    return std::nullopt;
}
