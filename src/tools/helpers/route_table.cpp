#include "tools/helpers/route_table.h"

#include "net/netlink_socket_linux.h"
#include "tools/helpers/interface_addresses.h"
#include "tools/helpers/quillon_mark.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <libmnl/libmnl.h>
#include <unistd.h>
#include <linux/nexthop.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

// More routes than any table holds to one destination: a bound against a kernel that keeps
// acknowledging deletions without deleting.
constexpr int kMostRoutesPerDestination = 4096;

nlmsghdr* PutRouteRequest(RequestBuffer& buffer, std::uint16_t type, std::uint16_t flags,
                          Ipv4 destination, int prefixLength) {
    nlmsghdr* request = PutRequest(buffer, type, flags, sizeof(rtmsg));
    auto* header = static_cast<rtmsg*>(FamilyHeaderOf(request));
    header->rtm_family = AF_INET;
    header->rtm_dst_len = static_cast<unsigned char>(prefixLength);
    header->rtm_table = RT_TABLE_MAIN;
    mnl_attr_put_u32(request, RTA_DST, htonl(destination));
    return request;
}

} // namespace

int AddRoute(NetlinkSocket& socket, const Route& route) {
    RequestBuffer buffer;
    nlmsghdr* request = PutRouteRequest(buffer, RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL,
                                        route.destination, route.prefixLength);
    auto* header = static_cast<rtmsg*>(FamilyHeaderOf(request));
    header->rtm_protocol = MarkFor(getuid());
    header->rtm_type = RTN_UNICAST;
    header->rtm_scope = route.gateway ? RT_SCOPE_UNIVERSE : RT_SCOPE_LINK;
    if (route.gateway) {
        mnl_attr_put_u32(request, RTA_GATEWAY, htonl(*route.gateway));
    }
    if (route.ifindex != 0) {
        mnl_attr_put_u32(request, RTA_OIF, static_cast<std::uint32_t>(route.ifindex));
    }
    if (route.preferredSource) {
        mnl_attr_put_u32(request, RTA_PREFSRC, htonl(*route.preferredSource));
    }
    if (route.metric != 0) {
        mnl_attr_put_u32(request, RTA_PRIORITY, route.metric);
    }
    return socket.Change(request);
}

int DeleteRoutes(NetlinkSocket& socket, Ipv4 destination, int prefixLength, bool onlyMarked,
                 int& deleted) {
    deleted = 0;
    // Only destination and table are given: the kernel deletes the first route that matches,
    // whatever its gateway, device or metric, so repeating until ESRCH deletes them all. A
    // protocol and type given make the kernel itself pass over every other route, blackhole
    // and prohibit routes and those of routing daemons and VPN clients, with no window
    // between looking and deleting.
    // Marked: one mark after the other, those this user may take; 0 stands for any route.
    const std::vector<std::uint8_t> marks =
        onlyMarked ? MarksTakenBy(getuid()) : std::vector<std::uint8_t>{0};
    for (const std::uint8_t mark : marks) {
        while (deleted < kMostRoutesPerDestination) {
            RequestBuffer buffer;
            nlmsghdr* request =
                PutRouteRequest(buffer, RTM_DELROUTE, 0, destination, prefixLength);
            auto* header = static_cast<rtmsg*>(FamilyHeaderOf(request));
            header->rtm_scope = RT_SCOPE_NOWHERE;
            if (mark != 0) {
                header->rtm_protocol = mark;
                header->rtm_type = RTN_UNICAST;
            }
            const int error = socket.Change(request);
            if (error == ESRCH) {
                break;
            }
            if (error != 0) {
                return error;
            }
            ++deleted;
        }
    }
    return deleted > 0 ? 0 : ESRCH;
}

int ListRoutes(NetlinkSocket& socket, std::vector<Route>& routes) {
    static constexpr AttributeRule kRules[] = {
        {RTA_TABLE, MNL_TYPE_U32},   {RTA_DST, MNL_TYPE_U32}, {RTA_GATEWAY, MNL_TYPE_U32},
        {RTA_PREFSRC, MNL_TYPE_U32}, {RTA_OIF, MNL_TYPE_U32}, {RTA_PRIORITY, MNL_TYPE_U32}};
    return DumpIpv4Table<rtmsg>(
        socket, RTM_GETROUTE, RTM_NEWROUTE, kRules, [&] { routes.clear(); },
        [&](const rtmsg& entry, const std::vector<const nlattr*>& attributes) {
            const std::uint32_t table = attributes[RTA_TABLE] != nullptr
                                            ? mnl_attr_get_u32(attributes[RTA_TABLE])
                                            : entry.rtm_table;
            if (table != RT_TABLE_MAIN || entry.rtm_type != RTN_UNICAST) {
                return;
            }
            Route route;
            route.destination = AttributeIpv4(attributes[RTA_DST]).value_or(0);
            route.prefixLength = entry.rtm_dst_len;
            route.protocol = entry.rtm_protocol;
            route.gateway = AttributeIpv4(attributes[RTA_GATEWAY]);
            route.preferredSource = AttributeIpv4(attributes[RTA_PREFSRC]);
            if (attributes[RTA_OIF] != nullptr) {
                route.ifindex = static_cast<int>(mnl_attr_get_u32(attributes[RTA_OIF]));
            }
            if (attributes[RTA_PRIORITY] != nullptr) {
                route.metric = mnl_attr_get_u32(attributes[RTA_PRIORITY]);
            }
            routes.push_back(route);
        });
}

namespace {

// Path records and attributes both start on 4-byte boundaries.
constexpr std::size_t Aligned(std::size_t length) {
    return (length + 3) & ~std::size_t{3};
}

// The gateways of the paths in an RTA_MULTIPATH attribute: rtnexthop records, each followed
// by its own attributes.
void AddPathGateways(const nlattr* multipath, std::vector<Ipv4>& gateways) {
    const auto* bytes = static_cast<const unsigned char*>(mnl_attr_get_payload(multipath));
    std::size_t left = mnl_attr_get_payload_len(multipath);
    while (left >= sizeof(rtnexthop)) {
        rtnexthop path;
        std::memcpy(&path, bytes, sizeof path);
        if (path.rtnh_len < sizeof(rtnexthop) || path.rtnh_len > left) {
            return;
        }
        std::size_t offset = Aligned(sizeof(rtnexthop));
        while (offset + sizeof(nlattr) <= path.rtnh_len) {
            nlattr attribute;
            std::memcpy(&attribute, bytes + offset, sizeof attribute);
            if (attribute.nla_len < sizeof(nlattr) || offset + attribute.nla_len > path.rtnh_len) {
                break;
            }
            if ((attribute.nla_type & NLA_TYPE_MASK) == RTA_GATEWAY &&
                attribute.nla_len == sizeof(nlattr) + sizeof(std::uint32_t)) {
                std::uint32_t wire = 0;
                std::memcpy(&wire, bytes + offset + sizeof(nlattr), sizeof wire);
                gateways.push_back(ntohl(wire));
            }
            offset += Aligned(attribute.nla_len);
        }
        const std::size_t step = std::min<std::size_t>(Aligned(path.rtnh_len), left);
        bytes += step;
        left -= step;
    }
}

} // namespace

int ListGateways(NetlinkSocket& socket, std::vector<Ipv4>& gateways) {
    static constexpr AttributeRule kRouteRules[] = {{RTA_GATEWAY, MNL_TYPE_U32},
                                                    {RTA_MULTIPATH, MNL_TYPE_BINARY}};
    std::vector<Ipv4> found;
    int error = DumpIpv4Table<rtmsg>(
        socket, RTM_GETROUTE, RTM_NEWROUTE, kRouteRules, [&] { found.clear(); },
        [&](const rtmsg&, const std::vector<const nlattr*>& attributes) {
            if (const std::optional<Ipv4> gateway = AttributeIpv4(attributes[RTA_GATEWAY])) {
                found.push_back(*gateway);
            }
            if (attributes[RTA_MULTIPATH] != nullptr) {
                AddPathGateways(attributes[RTA_MULTIPATH], found);
            }
        });
    if (error != 0) {
        return error;
    }

    static constexpr AttributeRule kNexthopRules[] = {{NHA_GATEWAY, MNL_TYPE_BINARY}};
    std::vector<Ipv4> objects;
    error = DumpIpv4Table<nhmsg>(
        socket, RTM_GETNEXTHOP, RTM_NEWNEXTHOP, kNexthopRules, [&] { objects.clear(); },
        [&](const nhmsg&, const std::vector<const nlattr*>& attributes) {
            if (const std::optional<Ipv4> gateway = AttributeIpv4(attributes[NHA_GATEWAY])) {
                objects.push_back(*gateway);
            }
        });
    // Kernels before 5.3 have no nexthop objects, so no route can use one.
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
        return error;
    }
    found.insert(found.end(), objects.begin(), objects.end());
    gateways = std::move(found);
    return 0;
}
