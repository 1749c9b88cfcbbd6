#include "tools/helpers/tool_scope.h"

#include "net/target_address.h"
#include "tools/helpers/route_table.h"
#include "tools/helpers/tool_report.h"

#include <algorithm>
#include <net/if.h>
#include <unistd.h>

bool LimitedToAssignment() {
    return getuid() != 0;
}

int ReadScopeFacts(NetlinkSocket& socket, ScopeFacts& facts) {
    if (const int error = ListInterfaceAddresses(socket, facts.addresses); error != 0) {
        return error;
    }
    return ListGateways(socket, facts.gateways);
}

std::string ScopeRefusal(Ipv4 target, const ScopeFacts& facts) {
    std::vector<LocalSubnet> own;
    for (const InterfaceAddress& address : facts.addresses) {
        own.push_back({address.address, address.prefixLength});
    }
    if (std::string refusal = TargetRefusalText(target, own); !refusal.empty()) {
        return refusal;
    }
    if (std::find(facts.gateways.begin(), facts.gateways.end(), target) != facts.gateways.end()) {
        return FormatIpv4(target) + " is the gateway of a route";
    }
    return {};
}

int CheckTarget(NetlinkSocket& socket, std::string_view what, Ipv4 target, ScopeFacts& facts) {
    if (const int error = ReadScopeFacts(socket, facts); error != 0) {
        return ReportFailure(what, error);
    }
    if (const std::string refusal = ScopeRefusal(target, facts); !refusal.empty()) {
        return ReportNotAllowed(what, refusal);
    }
    return kExitDone;
}

std::string MacRefusal(const MacAddress& mac) {
    const std::string text = FormatHardwareAddress(mac.data(), mac.size());
    if (std::all_of(mac.begin(), mac.end(), [](std::uint8_t octet) { return octet == 0; })) {
        return text + " is the all-zero address, no device's";
    }
    // The I/G bit: broadcast and multicast addresses name groups of stations, never one device.
    if ((mac[0] & 0x01) != 0) {
        return text + " is a group (broadcast or multicast) address, no device's";
    }
    return {};
}

std::string InterfaceRefusal(const std::string& name, unsigned flags) {
    if ((flags & IFF_LOOPBACK) != 0) {
        return name + " is the loopback interface";
    }
    if ((flags & IFF_NOARP) != 0) {
        return name + " does not use ARP";
    }
    return {};
}

int CheckArpInterface(std::string_view what, int ifindex) {
    std::string name;
    unsigned flags = 0;
    if (const int error = ReadInterfaceFlags(ifindex, name, flags); error != 0) {
        return ReportFailure(what, error);
    }
    if (const std::string refusal = InterfaceRefusal(name, flags); !refusal.empty()) {
        return ReportNotAllowed(what, refusal);
    }
    return kExitDone;
}
