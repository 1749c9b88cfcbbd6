#include "tools/linux/tool_scope.h"

#include "tools/linux/route_table.h"
#include "tools/linux/tool_report.h"

#include <algorithm>
#include <unistd.h>

namespace {

struct AddressRange {
    Ipv4 first;
    int prefixLength;
    const char* what;
};

// Ranges that hold no address a device on the local network could take.
constexpr AddressRange kNotUnicastHost[] = {
    {0x00000000, 8, "is in 0.0.0.0/8, which names no host"},
    {0x7F000000, 8, "is a loopback address"},
    {0xE0000000, 4, "is a multicast address"},
    {0xFFFFFFFF, 32, "is the broadcast address"},
    {0xF0000000, 4, "is a reserved address"},
};

bool InRange(Ipv4 address, Ipv4 first, int prefixLength) {
    const Ipv4 mask = PrefixMask(prefixLength);
    return (address & mask) == (first & mask);
}

} // namespace

bool LimitedToAssignment() {
    return getuid() != 0;
}

int ReadScopeFacts(NetlinkSocket& socket, ScopeFacts& facts) {
    if (const int error = ListInterfaceAddresses(socket, facts.addresses); error != 0) {
        return error;
    }
    return ListGateways(socket, facts.gateways);
}

std::string TargetRefusal(Ipv4 target, const ScopeFacts& facts) {
    const std::string text = FormatIpv4(target);
    for (const AddressRange& range : kNotUnicastHost) {
        if (InRange(target, range.first, range.prefixLength)) {
            return text + " " + range.what;
        }
    }
    for (const InterfaceAddress& own : facts.addresses) {
        if (own.address == target) {
            return text + " is an address of this computer";
        }
    }
    for (const InterfaceAddress& own : facts.addresses) {
        // /31 and /32 subnets have no network or broadcast address.
        if (own.prefixLength > 30 || !InRange(target, own.address, own.prefixLength)) {
            continue;
        }
        const Ipv4 mask = PrefixMask(own.prefixLength);
        const std::string subnet =
            FormatIpv4(own.address & mask) + "/" + std::to_string(own.prefixLength);
        if ((target & ~mask) == ~mask) {
            return text + " is the broadcast address of " + subnet;
        }
        if ((target & ~mask) == 0) {
            return text + " is the network address of " + subnet;
        }
    }
    if (std::find(facts.gateways.begin(), facts.gateways.end(), target) != facts.gateways.end()) {
        return text + " is the gateway of a route";
    }
    return {};
}

int CheckTarget(NetlinkSocket& socket, std::string_view what, Ipv4 target, ScopeFacts& facts) {
    if (const int error = ReadScopeFacts(socket, facts); error != 0) {
        return ReportFailure(what, error);
    }
    if (const std::string refusal = TargetRefusal(target, facts); !refusal.empty()) {
        return ReportNotAllowed(what, refusal);
    }
    return kExitDone;
}
