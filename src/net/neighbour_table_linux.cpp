// The neighbour table straight from rtnetlink (RTM_GETNEIGH), which any user may dump: each
// entry's state, hardware address, who made it and, in its cache information, how long ago it
// was last confirmed. The program and the arp tool read it here alike.
#include "net/neighbour_table_linux.h"

#include "net/netlink_socket_linux.h"

#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace {

NeighbourState StateOf(std::uint16_t state) {
    // One bit each; a permanent entry may carry no other.
    if ((state & NUD_PERMANENT) != 0) {
        return NeighbourState::Permanent;
    }
    switch (state) {
    case NUD_INCOMPLETE:
        return NeighbourState::Incomplete;
    case NUD_REACHABLE:
        return NeighbourState::Reachable;
    case NUD_STALE:
        return NeighbourState::Stale;
    case NUD_DELAY:
        return NeighbourState::Delay;
    case NUD_PROBE:
        return NeighbourState::Probe;
    case NUD_FAILED:
        return NeighbourState::Failed;
    default:
        return NeighbourState::Other; // NUD_NOARP, NUD_NONE
    }
}

// The cache information counts in the clock ticks of times(2), USER_HZ of them a second.
std::chrono::milliseconds TicksToMilliseconds(std::uint32_t ticks) {
    static const long perSecond = sysconf(_SC_CLK_TCK);
    const long long hz = perSecond > 0 ? perSecond : 100;
    return std::chrono::milliseconds(static_cast<long long>(ticks) * 1000 / hz);
}

} // namespace

int ListNeighbours(NetlinkSocket& socket, std::vector<NeighbourEntry>& entries) {
    // A hardware address is as long as the link's, and the cache information may grow: only
    // their bounds are checked here.
    static constexpr AttributeRule kRules[] = {{NDA_DST, MNL_TYPE_U32},
                                               {NDA_LLADDR, MNL_TYPE_BINARY},
                                               {NDA_CACHEINFO, MNL_TYPE_BINARY},
                                               {NDA_PROTOCOL, MNL_TYPE_U8}};
    return DumpIpv4Table<ndmsg>(
        socket, RTM_GETNEIGH, RTM_NEWNEIGH, kRules, [&] { entries.clear(); },
        [&](const ndmsg& info, const std::vector<const nlattr*>& attributes) {
            const std::optional<Ipv4> address = AttributeIpv4(attributes[NDA_DST]);
            if (!address) {
                return;
            }
            NeighbourEntry entry;
            entry.address = *address;
            entry.interfaceIndex = static_cast<unsigned>(info.ndm_ifindex);
            entry.state = StateOf(info.ndm_state);
            if (const nlattr* lladdr = attributes[NDA_LLADDR]) {
                MacAddress mac{};
                if (mnl_attr_get_payload_len(lladdr) == mac.size()) {
                    std::memcpy(mac.data(), mnl_attr_get_payload(lladdr), mac.size());
                    entry.linkAddress = mac;
                }
            }
            if (const nlattr* cache = attributes[NDA_CACHEINFO];
                cache != nullptr && mnl_attr_get_payload_len(cache) >= sizeof(nda_cacheinfo)) {
                nda_cacheinfo cacheInfo{};
                std::memcpy(&cacheInfo, mnl_attr_get_payload(cache), sizeof cacheInfo);
                entry.sinceConfirmed = TicksToMilliseconds(cacheInfo.ndm_confirmed);
            }
            if (const nlattr* protocol = attributes[NDA_PROTOCOL]) {
                entry.protocol = mnl_attr_get_u8(protocol);
            }
            entries.push_back(entry);
        });
}

bool ReadNeighbourTable(std::vector<NeighbourEntry>& found) {
    NetlinkSocket socket;
    if (ListNeighbours(socket, found) != 0) {
        found.clear();
        return false;
    }
    return true;
}
