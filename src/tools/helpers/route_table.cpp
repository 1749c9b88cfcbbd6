#include "tools/helpers/route_table.h"

#include "net/netlink_socket_linux.h"
#include "tools/helpers/quillon_mark.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <libmnl/libmnl.h>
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

int AddRoute(NetlinkSocket& socket, const RouteEntry& route) {
    RequestBuffer buffer;
    nlmsghdr* request = PutRouteRequest(buffer, RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL,
                                        route.destination, route.prefixLength);
    auto* header = static_cast<rtmsg*>(FamilyHeaderOf(request));
    header->rtm_protocol = kQuillonMark;
    header->rtm_type = RTN_UNICAST;
    header->rtm_scope = route.gateways.empty() ? RT_SCOPE_LINK : RT_SCOPE_UNIVERSE;
    if (!route.gateways.empty()) {
        mnl_attr_put_u32(request, RTA_GATEWAY, htonl(route.gateways.front()));
    }
    if (route.interfaceIndex != 0) {
        mnl_attr_put_u32(request, RTA_OIF, route.interfaceIndex);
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
    while (deleted < kMostRoutesPerDestination) {
        RequestBuffer buffer;
        nlmsghdr* request = PutRouteRequest(buffer, RTM_DELROUTE, 0, destination, prefixLength);
        auto* header = static_cast<rtmsg*>(FamilyHeaderOf(request));
        header->rtm_scope = RT_SCOPE_NOWHERE;
        if (onlyMarked) {
            header->rtm_protocol = kQuillonMark;
            header->rtm_type = RTN_UNICAST;
        }
        const int error = socket.Change(request);
        if (error != 0) {
            return error == ESRCH && deleted > 0 ? 0 : error;
        }
        ++deleted;
    }
    return 0;
}
