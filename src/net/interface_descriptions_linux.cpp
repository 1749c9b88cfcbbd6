// The interface list straight from rtnetlink: getifaddrs would give the flags and addresses
// too, but not the link kind, without which a tap device or a VXLAN cannot be told from an
// Ethernet port.
#include "net/interface_descriptions.h"
#include "net/interface_descriptions_linux.h"

#include "net/netlink_socket_linux.h"

#include <libmnl/libmnl.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A string attribute up to its terminator.
std::string TextOf(const nlattr& attribute) {
    const auto* text = static_cast<const char*>(mnl_attr_get_payload(&attribute));
    return {text, strnlen(text, mnl_attr_get_payload_len(&attribute))};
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

// The links by interface index. 0 or errno (EPROTO for a malformed entry).
int ReadLinks(NetlinkSocket& socket, std::map<int, Link>& links) {
    static constexpr AttributeRule kRules[] = {{IFLA_IFNAME, MNL_TYPE_STRING},
                                               {IFLA_LINKINFO, MNL_TYPE_NESTED}};
    static constexpr AttributeRule kLinkInfoRules[] = {{IFLA_INFO_KIND, MNL_TYPE_STRING}};
    bool intact = true;
    const int error = DumpTable<ifinfomsg>(
        socket, RTM_GETLINK, RTM_NEWLINK, AF_UNSPEC, kRules,
        [&] {
            links.clear();
            intact = true;
        },
        [&](const ifinfomsg& info, const std::vector<const nlattr*>& attributes) {
            std::string kind;
            if (const nlattr* linkInfo = attributes[IFLA_LINKINFO]) {
                const auto inner = ParseNestedAttributes(*linkInfo, kLinkInfoRules);
                if (!inner) {
                    intact = false;
                    return;
                }
                if (const nlattr* kindAttribute = (*inner)[IFLA_INFO_KIND]) {
                    kind = TextOf(*kindAttribute);
                }
            }
            const std::string name =
                attributes[IFLA_IFNAME] != nullptr ? TextOf(*attributes[IFLA_IFNAME]) : "";
            if (name.empty()) {
                intact = false;
                return;
            }
            InterfaceDescription& description = links[info.ifi_index].description;
            description.name = name;
            description.index = static_cast<unsigned>(info.ifi_index);
            description.kind = KindOf(info.ifi_type, kind);
            description.up = (info.ifi_flags & IFF_UP) != 0;
            description.running = (info.ifi_flags & IFF_RUNNING) != 0;
            description.lowerLayerUp = (info.ifi_flags & IFF_LOWER_UP) != 0;
            description.noArp = (info.ifi_flags & IFF_NOARP) != 0;
            description.pointToPoint = (info.ifi_flags & IFF_POINTOPOINT) != 0;
        });
    return error != 0 ? error : (intact ? 0 : EPROTO);
}

// Each IPv4 address with the description of its link, in the kernel's order; marks the links
// that have one. 0 or errno (EPROTO for a malformed entry).
int ReadAddresses(NetlinkSocket& socket, std::map<int, Link>& links,
                   std::vector<InterfaceDescription>& found) {
    static constexpr AttributeRule kRules[] = {{IFA_LOCAL, MNL_TYPE_U32},
                                               {IFA_ADDRESS, MNL_TYPE_U32}};
    bool intact = true;
    const int error = DumpIpv4Table<ifaddrmsg>(
        socket, RTM_GETADDR, RTM_NEWADDR, kRules,
        [&] {
            found.clear();
            for (auto& [index, link] : links) {
                link.hasIpv4 = false;
            }
            intact = true;
        },
        [&](const ifaddrmsg& info, const std::vector<const nlattr*>& attributes) {
            if (info.ifa_prefixlen > 32) {
                intact = false;
                return;
            }
            // On a point-to-point link IFA_ADDRESS is the peer's; IFA_LOCAL, when present, is
            // ours.
            const std::optional<Ipv4> local = AttributeIpv4(attributes[IFA_LOCAL]);
            const std::optional<Ipv4> address = AttributeIpv4(attributes[IFA_ADDRESS]);
            if (!local && !address) {
                intact = false;
                return;
            }
            const auto link = links.find(static_cast<int>(info.ifa_index));
            if (link == links.end()) {
                return; // a link that came after the list of links was read
            }
            link->second.hasIpv4 = true;
            InterfaceDescription description = link->second.description;
            description.hasAddress = true;
            description.address = local.value_or(address.value_or(0));
            description.prefixLength = info.ifa_prefixlen;
            found.push_back(std::move(description));
        });
    return error != 0 ? error : (intact ? 0 : EPROTO);
}

} // namespace

int ListInterfaces(NetlinkSocket& socket, std::vector<InterfaceDescription>& found) {
    found.clear();
    // Each table is read again while it changes under the reading (the layer's dump does so).
    std::map<int, Link> links;
    int error = ReadLinks(socket, links);
    if (error == 0) {
        error = ReadAddresses(socket, links, found);
    }
    if (error != 0) {
        found.clear();
        return error;
    }
    // The map is ordered by interface index, the order in which the kernel lists its links.
    for (const auto& [index, link] : links) {
        if (!link.hasIpv4) {
            found.push_back(link.description);
        }
    }
    return 0;
}

bool ReadInterfaceDescriptions(std::vector<InterfaceDescription>& found) {
    NetlinkSocket socket;
    return ListInterfaces(socket, found) == 0;
}
