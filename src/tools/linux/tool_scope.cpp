/*
 * Decides whether an address may be the target of a change to the kernel's tables. CheckTarget
 * reads the interface addresses and route gateways into ScopeFacts, lets ScopeRefusal judge the
 * target against them, and turns the outcome into an exit status.
 */
#include "tools/linux/tool_scope.h"

#include "net/target_address.h"
#include "tools/linux/route_table.h"
#include "tools/linux/tool_report.h"

#include <algorithm>
#include <unistd.h>

bool LimitedToAssignment() {
    // The real user ID counts here, which file capabilities and a set-user-ID bit leave unchanged.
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
    // `facts` stays filled for the caller, whether or not the target is refused.
    if (const std::string refusal = ScopeRefusal(target, facts); !refusal.empty()) {
        return ReportNotAllowed(what, refusal);
    }
    return kExitDone;
}
