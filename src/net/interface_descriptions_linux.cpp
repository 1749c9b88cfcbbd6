// The interface list straight from rtnetlink: getifaddrs would give the flags and addresses
// too, but not the link kind, without which a tap device or a VXLAN cannot be told from an
// Ethernet port.
#include "net/interface_descriptions.h"

#include "net/rtnetlink_dump_linux.h"

#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A table that changes while it is read is read again, but not for ever.
constexpr int kReadAttempts = 5;

using rtnetlink::Bytes;
using rtnetlink::ForEachAttribute;
using rtnetlink::HeaderAt;
using rtnetlink::RouteSocket;

// A string attribute up to its terminator.
std::string TextOf(Bytes payload) {
    const char* text = reinterpret_cast<const char*>(payload.data());
    return {text, strnlen(text, payload.size())};
}

// What a link contributes to the description of each of its addresses.
struct Link {
    InterfaceDescription description;
    bool hasIpv4 = false;
};

// Link kinds (the driver's name for its links) that are tunnels although they carry Ethernet
// frames and so look like an Ethernet port by their hardware type. "tun" covers tap devices.
constexpr std::array<std::string_view, 7> kEthernetTunnelKinds{
    "tun", "gretap", "ip6gretap", "erspan", "ip6erspan", "vxlan", "geneve"};

LinkKind KindOf(unsigned short hardwareType, const std::string& linkKind) {
    if (std::find(kEthernetTunnelKinds.begin(), kEthernetTunnelKinds.end(), linkKind) !=
        kEthernetTunnelKinds.end()) {
        return LinkKind::Tunnel;
    }
    switch (hardwareType) {
    case ARPHRD_ETHER: // Wi-Fi too
        return LinkKind::Ethernet;
    case ARPHRD_LOOPBACK:
        return LinkKind::Loopback;
    case ARPHRD_NONE: // tun devices and WireGuard: IP packets without link-layer header
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_SIT:
        return LinkKind::Tunnel;
    default:
        return LinkKind::Other;
    }
}

bool ReadLink(const nlmsghdr& message, Bytes payload, std::map<int, Link>& links) {
    if (message.nlmsg_type != RTM_NEWLINK) {
        return true;
    }
    if (payload.size() < sizeof(ifinfomsg)) {
        return false;
    }
    const auto info = HeaderAt<ifinfomsg>(payload);
    std::string name;
    std::string kind;
    bool linkInfoIntact = true;
    const bool intact = ForEachAttribute(
        payload.subspan(NLMSG_ALIGN(sizeof info)), [&](unsigned type, Bytes value) {
            if (type == IFLA_IFNAME) {
                name = TextOf(value);
            } else if (type == IFLA_LINKINFO) {
                linkInfoIntact = ForEachAttribute(value, [&](unsigned inner, Bytes innerValue) {
                    if (inner == IFLA_INFO_KIND) {
                        kind = TextOf(innerValue);
                    }
                });
            }
        });
    if (!intact || !linkInfoIntact || name.empty()) {
        return false;
    }
    Link& link = links[info.ifi_index];
    InterfaceDescription& description = link.description;
    description.name = name;
    description.index = static_cast<unsigned>(info.ifi_index);
    description.kind = KindOf(info.ifi_type, kind);
    description.up = (info.ifi_flags & IFF_UP) != 0;
    description.running = (info.ifi_flags & IFF_RUNNING) != 0;
    description.lowerLayerUp = (info.ifi_flags & IFF_LOWER_UP) != 0;
    description.noArp = (info.ifi_flags & IFF_NOARP) != 0;
    description.pointToPoint = (info.ifi_flags & IFF_POINTOPOINT) != 0;
    return true;
}

bool ReadAddress(const nlmsghdr& message, Bytes payload, std::map<int, Link>& links,
                 std::vector<InterfaceDescription>& found) {
    if (message.nlmsg_type != RTM_NEWADDR) {
        return true;
    }
    if (payload.size() < sizeof(ifaddrmsg)) {
        return false;
    }
    const auto info = HeaderAt<ifaddrmsg>(payload);
    if (info.ifa_family != AF_INET || info.ifa_prefixlen > 32) {
        return info.ifa_family != AF_INET;
    }
    // On a point-to-point link IFA_ADDRESS is the peer's; IFA_LOCAL, when present, is ours.
    std::optional<Ipv4> local;
    std::optional<Ipv4> address;
    const bool intact = ForEachAttribute(
        payload.subspan(NLMSG_ALIGN(sizeof info)), [&](unsigned type, Bytes value) {
            if ((type == IFA_LOCAL || type == IFA_ADDRESS) && value.size() == 4) {
                Ipv4 parsed = 0;
                for (const std::byte octet : value) { // network byte order: first octet first
                    parsed = parsed << 8 | std::to_integer<Ipv4>(octet);
                }
                (type == IFA_LOCAL ? local : address) = parsed;
            }
        });
    if (!intact || (!local && !address)) {
        return false;
    }
    const auto link = links.find(static_cast<int>(info.ifa_index));
    if (link == links.end()) {
        return true; // a link that came after the list of links was read
    }
    link->second.hasIpv4 = true;
    InterfaceDescription description = link->second.description;
    description.hasAddress = true;
    description.address = local.value_or(address.value_or(0));
    description.prefixLength = info.ifa_prefixlen;
    found.push_back(std::move(description));
    return true;
}

// One reading of both tables; false when it failed or a table changed meanwhile.
bool ReadOnce(RouteSocket& socket, std::vector<InterfaceDescription>& found, bool& interrupted) {
    std::map<int, Link> links;
    bool linksInterrupted = false;
    bool addressesInterrupted = false;
    const auto onLink = [&](const nlmsghdr& message, Bytes payload) {
        return ReadLink(message, payload, links);
    };
    const auto onAddress = [&](const nlmsghdr& message, Bytes payload) {
        return ReadAddress(message, payload, links, found);
    };
    const bool read =
        socket.Dump(RTM_GETLINK, AF_UNSPEC, sizeof(ifinfomsg), onLink, linksInterrupted) &&
        socket.Dump(RTM_GETADDR, AF_INET, sizeof(ifaddrmsg), onAddress, addressesInterrupted);
    interrupted = linksInterrupted || addressesInterrupted;
    if (!read) {
        return false;
    }
    // The map is ordered by interface index, the order in which the kernel lists its links.
    for (const auto& [index, link] : links) {
        if (!link.hasIpv4) {
            found.push_back(link.description);
        }
    }
    return true;
}

} // namespace

bool ReadInterfaceDescriptions(std::vector<InterfaceDescription>& found) {
    found.clear();
    RouteSocket socket;
    if (!socket.Ok()) {
        return false;
    }
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        bool interrupted = false;
        const bool read = ReadOnce(socket, found, interrupted);
        if (read && !interrupted) {
            return true;
        }
        found.clear();
        if (!read) {
            return false;
        }
    }
    return false;
}
