#include "net/adapter_kind_win.h"

#include <utility>

namespace {

LinkKind KindOf(IFTYPE type) {
    switch (type) {
    case IF_TYPE_ETHERNET_CSMACD:
    case IF_TYPE_IEEE80211: // Wi-Fi: six-octet hardware addresses, resolved by ARP as well
        return LinkKind::Ethernet;
    case IF_TYPE_SOFTWARE_LOOPBACK:
        return LinkKind::Loopback;
    case IF_TYPE_TUNNEL:
        return LinkKind::Tunnel;
    default:
        return LinkKind::Other;
    }
}

} // namespace

InterfaceDescription DescribeAdapter(std::string name, IFTYPE type, IF_OPER_STATUS status) {
    InterfaceDescription description;
    description.name = std::move(name);
    description.kind = KindOf(type);
    // Windows lists disabled adapters not at all and a removed one as not present; the other
    // states that are not "up" (no cable, no network joined, a VPN not connected, dormant)
    // are the user's to change: "no carrier".
    description.up = status != IfOperStatusNotPresent;
    description.running = status == IfOperStatusUp;
    description.lowerLayerUp = status == IfOperStatusUp;
    description.pointToPoint = type == IF_TYPE_PPP;
    return description;
}
