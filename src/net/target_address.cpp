/*
 * Decides whether an IPv4 address is refused as a target, and words the reason. SubnetsOf gathers
 * the local subnets from the interfaces that have an address. CheckTargetAddress then tries the
 * fixed blocks, this computer's own addresses and the edges of each subnet, in that order, and the
 * first match decides. TargetRefusalText passes that result to DescribeRefusal, which gives an
 * empty string when nothing was refused.
 */
#include "net/target_address.h"

namespace {

// True when `address` lies in `network`/`prefixLength`.
bool InBlock(Ipv4 address, Ipv4 network, int prefixLength) {
    // Only the address is masked, so `network` must come with its host bits zero or nothing would
    // match.
    return (address & PrefixMask(prefixLength)) == network;
}

std::string SubnetText(const LocalSubnet& subnet) {
    return FormatIpv4(subnet.address & PrefixMask(subnet.prefixLength)) + "/" +
           std::to_string(subnet.prefixLength);
}

} // namespace

std::vector<LocalSubnet> SubnetsOf(std::span<const InterfaceDescription> interfaces) {
    std::vector<LocalSubnet> subnets;
    for (const InterfaceDescription& description : interfaces) {
        if (description.hasAddress) {
            subnets.push_back({description.address, description.prefixLength, description.index});
        }
    }
    return subnets;
}

TargetCheck CheckTargetAddress(Ipv4 target, std::span<const LocalSubnet> local) {
    constexpr Ipv4 kLimitedBroadcast = 0xFFFFFFFF;
    if (target == kLimitedBroadcast) {
        return {TargetRefusal::LimitedBroadcast, {}};
    }
    if (InBlock(target, 0x00000000, 8)) {
        return {TargetRefusal::ThisNetwork, {}};
    }
    if (InBlock(target, 0x7F000000, 8)) {
        return {TargetRefusal::Loopback, {}};
    }
    if (InBlock(target, 0xE0000000, 4)) {
        return {TargetRefusal::Multicast, {}};
    }
    if (InBlock(target, 0xF0000000, 4)) {
        return {TargetRefusal::Reserved, {}};
    }
    // A pass of its own over all subnets, so that an own address is reported as such even where it
    // is also the edge of another subnet, or has a prefix of 31 or 32.
    for (const LocalSubnet& subnet : local) {
        if (subnet.address == target) {
            return {TargetRefusal::OwnAddress, subnet};
        }
    }
    // A /31 has just two addresses, both usable by hosts, and a /32 has one, so neither has a
    // network or broadcast address to refuse.
    constexpr int kLongestPrefixWithHosts = 30;
    for (const LocalSubnet& subnet : local) {
        if (subnet.prefixLength > kLongestPrefixWithHosts ||
            !InBlock(target, subnet.address & PrefixMask(subnet.prefixLength),
                     subnet.prefixLength)) {
            continue;
        }
        const Ipv4 hostBits = ~PrefixMask(subnet.prefixLength);
        if ((target & hostBits) == 0) {
            return {TargetRefusal::SubnetNetwork, subnet};
        }
        if ((target & hostBits) == hostBits) {
            return {TargetRefusal::SubnetBroadcast, subnet};
        }
    }
    return {};
}

std::string DescribeRefusal(Ipv4 target, const TargetCheck& check) {
    const std::string address = FormatIpv4(target);
    switch (check.refusal) {
    case TargetRefusal::None:
        break;
    case TargetRefusal::ThisNetwork:
        return address + " is in 0.0.0.0/8, which names this network, not a host";
    case TargetRefusal::Loopback:
        return address + " is a loopback address";
    case TargetRefusal::Multicast:
        return address + " is a multicast address";
    case TargetRefusal::Reserved:
        return address + " is in the reserved block 240.0.0.0/4";
    case TargetRefusal::LimitedBroadcast:
        return address + " is the broadcast address";
    case TargetRefusal::OwnAddress:
        return address + " is an address of this computer";
    case TargetRefusal::SubnetNetwork:
        return address + " is the network address of " + SubnetText(check.subnet);
    case TargetRefusal::SubnetBroadcast:
        return address + " is the broadcast address of " + SubnetText(check.subnet);
    }
    return {};
}

std::string TargetRefusalText(Ipv4 target, std::span<const LocalSubnet> local) {
    return DescribeRefusal(target, CheckTargetAddress(target, local));
}

bool IsPrivateUseAddress(Ipv4 address) {
    return InBlock(address, 0x0A000000, 8) || InBlock(address, 0xAC100000, 12) ||
           InBlock(address, 0xC0A80000, 16) || InBlock(address, 0xA9FE0000, 16) ||
           InBlock(address, 0x64400000, 10);
}
