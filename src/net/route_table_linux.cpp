// The routing tables straight from rtnetlink (RTM_GETROUTE of every table, RTM_GETNEXTHOP for
// the nexthop objects routes may use instead of their own gateways, RTM_GETRULE for the policy
// rules), which any user may dump.
#include "net/route_table_linux.h"

#include "net/netlink_socket_linux.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <libmnl/libmnl.h>
#include <linux/fib_rules.h>
#include <linux/nexthop.h>
#include <linux/rtnetlink.h>
#include <map>
#include <sys/socket.h>

namespace {

RouteType TypeOf(unsigned char type) {
    switch (type) {
    case RTN_UNICAST:
        return RouteType::Unicast;
    case RTN_LOCAL:
        return RouteType::Local;
    case RTN_BROADCAST:
        return RouteType::Broadcast;
    case RTN_BLACKHOLE:
        return RouteType::Blackhole;
    case RTN_UNREACHABLE:
        return RouteType::Unreachable;
    case RTN_PROHIBIT:
        return RouteType::Prohibit;
    default:
        return RouteType::Other;
    }
}

// Path records and attributes both start on 4-byte boundaries.
constexpr std::size_t Aligned(std::size_t length) {
    // Adding 3 and clearing the two low bits rounds up: 5 becomes 8, and 8 stays 8.
    return (length + 3) & ~std::size_t{3};
}

// The gateways of the paths in an RTA_MULTIPATH attribute: rtnexthop records, each followed
// by its own attributes. False when a record does not fit in what holds it.
bool AddPathGateways(const nlattr& multipath, std::vector<Ipv4>& gateways) {
    // The outer loop steps through the path records, the inner one through the attributes of each.
    // Gateways found before a damaged record stay in the vector, so the caller must drop the route
    // when this returns false.
    const auto* bytes = static_cast<const unsigned char*>(mnl_attr_get_payload(&multipath));
    std::size_t left = mnl_attr_get_payload_len(&multipath);
    while (left >= sizeof(rtnexthop)) {
        rtnexthop path;
        std::memcpy(&path, bytes, sizeof path);
        // A length of 0 would keep the walk on the same record for ever, and one above what is
        // left would lead the reads past the payload.
        if (path.rtnh_len < sizeof(rtnexthop) || path.rtnh_len > left) {
            return false;
        }
        std::size_t offset = Aligned(sizeof(rtnexthop));
        while (offset + sizeof(nlattr) <= path.rtnh_len) {
            nlattr attribute;
            std::memcpy(&attribute, bytes + offset, sizeof attribute);
            // The same two bounds for an attribute, measured against its own path record and not
            // the whole payload.
            if (attribute.nla_len < sizeof(nlattr) || offset + attribute.nla_len > path.rtnh_len) {
                return false;
            }
            // The mask takes off the flag bits that may share the type field. Only a payload of
            // exactly 4 bytes is taken as an IPv4 gateway; other attributes are passed over
            // without failing the record.
            if ((attribute.nla_type & NLA_TYPE_MASK) == RTA_GATEWAY &&
                attribute.nla_len == sizeof(nlattr) + sizeof(std::uint32_t)) {
                std::uint32_t wire = 0;
                std::memcpy(&wire, bytes + offset + sizeof(nlattr), sizeof wire);
                gateways.push_back(ntohl(wire));
            }
            offset += Aligned(attribute.nla_len);
        }
        // The last record may come without its padding. With a length of 13 and 13 bytes left, the
        // aligned step of 16 is cut to 13; otherwise the unsigned count would wrap round and the
        // loop would run on past the end.
        const std::size_t step = std::min<std::size_t>(Aligned(path.rtnh_len), left);
        bytes += step;
        left -= step;
    }
    return true;
}

// A nexthop object: its own gateway, or the objects of its group.
struct NexthopObject {
    // Set only for an object of the IPv4 family; empty for a group or an object that names just a
    // link.
    std::optional<Ipv4> gateway;
    // The ids of the members, which may be listed before or after the group, so they are looked up
    // only once the whole dump is read.
    std::vector<std::uint32_t> group;
};

// The nexthop objects by id. Kernels before 5.3 have none, and say so.
int ListNexthopObjects(NetlinkSocket& socket, std::map<std::uint32_t, NexthopObject>& objects) {
    static constexpr AttributeRule kRules[] = {
        {NHA_ID, MNL_TYPE_U32}, {NHA_GROUP, MNL_TYPE_BINARY}, {NHA_GATEWAY, MNL_TYPE_BINARY}};
    // The entry callback returns nothing, so it notes a malformed entry here, and the flag becomes
    // EPROTO after the dump.
    bool intact = true;
    const int error = DumpTable<nhmsg>(
        socket, RTM_GETNEXTHOP, RTM_NEWNEXTHOP, AF_UNSPEC, kRules,
        [&] {
            // Objects and damage flag are reset together, so that nothing noted before this point
            // counts afterwards.
            objects.clear();
            intact = true;
        },
        [&](const nhmsg& header, const std::vector<const nlattr*>& attributes) {
            if (attributes[NHA_ID] == nullptr) {
                intact = false;
                return;
            }
            NexthopObject& object = objects[mnl_attr_get_u32(attributes[NHA_ID])];
            // The gateway attribute holds 4 bytes for IPv4 and 16 for IPv6, which is why its rule
            // says binary and the family is checked before it is read.
            if (header.nh_family == AF_INET) {
                object.gateway = AttributeIpv4(attributes[NHA_GATEWAY]);
            }
            if (const nlattr* group = attributes[NHA_GROUP]) {
                const std::size_t length = mnl_attr_get_payload_len(group);
                // The payload must be whole 8-byte member records: 24 bytes are three members, 20
                // are damage. This also keeps each copy below inside the payload.
                if (length % sizeof(nexthop_grp) != 0) {
                    intact = false;
                    return;
                }
                const auto* bytes = static_cast<const unsigned char*>(mnl_attr_get_payload(group));
                for (std::size_t offset = 0; offset < length; offset += sizeof(nexthop_grp)) {
                    nexthop_grp member;
                    std::memcpy(&member, bytes + offset, sizeof member);
                    object.group.push_back(member.id);
                }
            }
        });
    // Either error counts as an empty list, so that routes with gateways of their own can still be
    // read. Other errors go up to the caller.
    if (error == EOPNOTSUPP || error == EINVAL) {
        objects.clear();
        return 0;
    }
    return error != 0 ? error : (intact ? 0 : EPROTO);
}

// The gateways of nexthop object `id`; a group's are those of its members, which the kernel
// keeps from being groups themselves.
void AddObjectGateways(const std::map<std::uint32_t, NexthopObject>& objects, std::uint32_t id,
                       std::vector<Ipv4>& gateways) {
    // Objects and routes come from separate dumps, so a route can name an object made between the
    // two. Such an id adds no gateway, and the route is still listed.
    const auto object = objects.find(id);
    if (object == objects.end()) {
        return;
    }
    if (object->second.gateway) {
        gateways.push_back(*object->second.gateway);
    }
    // Only one level is followed, so groups that named each other could not cause endless
    // recursion. A member equal to the group itself is skipped, as its gateway was added above.
    for (const std::uint32_t member : object->second.group) {
        if (const auto found = objects.find(member);
            member != id && found != objects.end() && found->second.gateway) {
            gateways.push_back(*found->second.gateway);
        }
    }
}

} // namespace

// Reads the nexthop objects first, because a route that uses one may carry only its id. On an
// error the vector may hold old or partial contents, so it is to be used only when the result is
// 0.
int ListRoutes(NetlinkSocket& socket, std::vector<RouteEntry>& routes) {
    std::map<std::uint32_t, NexthopObject> objects;
    if (const int error = ListNexthopObjects(socket, objects); error != 0) {
        return error;
    }
    static constexpr AttributeRule kRules[] = {
        {RTA_TABLE, MNL_TYPE_U32},      {RTA_DST, MNL_TYPE_U32},    {RTA_GATEWAY, MNL_TYPE_U32},
        {RTA_PREFSRC, MNL_TYPE_U32},    {RTA_OIF, MNL_TYPE_U32},    {RTA_PRIORITY, MNL_TYPE_U32},
        {RTA_MULTIPATH, MNL_TYPE_BINARY}, {RTA_NH_ID, MNL_TYPE_U32}};
    bool intact = true;
    const int error = DumpIpv4Table<rtmsg>(
        socket, RTM_GETROUTE, RTM_NEWROUTE, kRules,
        [&] {
            routes.clear();
            intact = true;
        },
        [&](const rtmsg& header, const std::vector<const nlattr*>& attributes) {
            // Longer prefixes do not exist in IPv4; refusing them keeps prefixLength within 0 to
            // 32 for the masks built from it later.
            if (header.rtm_dst_len > 32) {
                intact = false;
                return;
            }
            RouteEntry route;
            route.destination = AttributeIpv4(attributes[RTA_DST]).value_or(0);
            route.prefixLength = header.rtm_dst_len;
            // The header's table field is a single byte, so a table such as 1000 can be told only
            // by the attribute, which therefore goes first.
            route.table = attributes[RTA_TABLE] != nullptr
                              ? mnl_attr_get_u32(attributes[RTA_TABLE])
                              : header.rtm_table;
            route.type = TypeOf(header.rtm_type);
            route.protocol = header.rtm_protocol;
            route.preferredSource = AttributeIpv4(attributes[RTA_PREFSRC]);
            if (attributes[RTA_OIF] != nullptr) {
                route.interfaceIndex = mnl_attr_get_u32(attributes[RTA_OIF]);
            }
            if (attributes[RTA_PRIORITY] != nullptr) {
                route.metric = mnl_attr_get_u32(attributes[RTA_PRIORITY]);
            }
            // The route's own gateway, its multipath records and its nexthop object all add to the
            // same list.
            if (const std::optional<Ipv4> gateway = AttributeIpv4(attributes[RTA_GATEWAY])) {
                route.gateways.push_back(*gateway);
            }
            if (attributes[RTA_MULTIPATH] != nullptr &&
                !AddPathGateways(*attributes[RTA_MULTIPATH], route.gateways)) {
                intact = false;
                return;
            }
            if (attributes[RTA_NH_ID] != nullptr) {
                AddObjectGateways(objects, mnl_attr_get_u32(attributes[RTA_NH_ID]),
                                  route.gateways);
            }
            // The kernel may give a nexthop object's gateway in the route's own attributes as
            // well.
            std::sort(route.gateways.begin(), route.gateways.end());
            route.gateways.erase(std::unique(route.gateways.begin(), route.gateways.end()),
                                 route.gateways.end());
            routes.push_back(std::move(route));
        });
    // An error of the dump itself goes before EPROTO, which stands for a dump that ended well but
    // held a malformed entry.
    return error != 0 ? error : (intact ? 0 : EPROTO);
}

bool RuleTables::Consulted(std::uint32_t table) const {
    // With anyTable set the answer is yes even for a table that no rule lists by number.
    return anyTable || std::find(tables.begin(), tables.end(), table) != tables.end();
}

// Tables are added in the order of the rules, and one that several rules look up appears several
// times, which does not matter to Consulted.
int ListRuleTables(NetlinkSocket& socket, RuleTables& found) {
    static constexpr AttributeRule kRules[] = {{FRA_TABLE, MNL_TYPE_U32},
                                               {FRA_L3MDEV, MNL_TYPE_U8}};
    return DumpIpv4Table<fib_rule_hdr>(
        socket, RTM_GETRULE, RTM_NEWRULE, kRules, [&] { found = {}; },
        [&](const fib_rule_hdr& header, const std::vector<const nlattr*>& attributes) {
            if (header.action != FR_ACT_TO_TBL) {
                return; // goto, nop, blackhole and the like look no table up
            }
            // Such a rule has no fixed table number to record, so only the flag is set. An
            // attribute of 0 is treated like an absent one.
            if (attributes[FRA_L3MDEV] != nullptr && mnl_attr_get_u8(attributes[FRA_L3MDEV]) != 0) {
                found.anyTable = true;
                return;
            }
            // As with routes, the header has only one byte for the table, so the attribute goes
            // first.
            found.tables.push_back(attributes[FRA_TABLE] != nullptr
                                       ? mnl_attr_get_u32(attributes[FRA_TABLE])
                                       : header.table);
        });
}

bool ReadRoutes(std::vector<RouteEntry>& found) {
    NetlinkSocket socket;
    if (ListRoutes(socket, found) != 0) {
        // ListRoutes can fail with earlier or partial routes still in the vector; clearing it
        // keeps the promise that a failure leaves it empty.
        found.clear();
        return false;
    }
    return true;
}
