// The neighbour table straight from rtnetlink (RTM_GETNEIGH), which any user may dump: each
// entry's state, hardware address and, in its cache information, how long ago it was last
// confirmed.
#include "net/neighbour_table.h"

#include "net/rtnetlink_dump_linux.h"

#include <linux/neighbour.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>

namespace {

using rtnetlink::Bytes;
using rtnetlink::HeaderAt;

// A table that changes while it is read is read again, but not for ever.
constexpr int kReadAttempts = 5;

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

bool ReadEntry(const nlmsghdr& message, Bytes payload, Ipv4 wanted,
               std::vector<NeighbourEntry>& found) {
    if (message.nlmsg_type != RTM_NEWNEIGH) {
        return true;
    }
    if (payload.size() < sizeof(ndmsg)) {
        return false;
    }
    const auto info = HeaderAt<ndmsg>(payload);
    if (info.ndm_family != AF_INET) {
        return true;
    }
    NeighbourEntry entry;
    entry.interfaceIndex = static_cast<unsigned>(info.ndm_ifindex);
    entry.state = StateOf(info.ndm_state);
    bool hasAddress = false;
    const bool intact = rtnetlink::ForEachAttribute(
        payload.subspan(NLMSG_ALIGN(sizeof info)), [&](unsigned type, Bytes value) {
            if (type == NDA_DST && value.size() == 4) {
                for (const std::byte octet : value) { // network byte order: first octet first
                    entry.address = entry.address << 8 | std::to_integer<Ipv4>(octet);
                }
                hasAddress = true;
            } else if (type == NDA_LLADDR && value.size() == 6) {
                MacAddress mac{};
                for (std::size_t i = 0; i < mac.size(); ++i) {
                    mac[i] = std::to_integer<std::uint8_t>(value[i]);
                }
                entry.linkAddress = mac;
            } else if (type == NDA_CACHEINFO && value.size() >= sizeof(nda_cacheinfo)) {
                entry.sinceConfirmed =
                    TicksToMilliseconds(HeaderAt<nda_cacheinfo>(value).ndm_confirmed);
            }
        });
    if (!intact) {
        return false;
    }
    if (hasAddress && entry.address == wanted) {
        found.push_back(entry);
    }
    return true;
}

} // namespace

bool ReadNeighbourEntries(Ipv4 address, std::vector<NeighbourEntry>& found) {
    found.clear();
    rtnetlink::RouteSocket socket;
    if (!socket.Ok()) {
        return false;
    }
    const auto onEntry = [&](const nlmsghdr& message, Bytes payload) {
        return ReadEntry(message, payload, address, found);
    };
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        bool interrupted = false;
        const bool read = socket.Dump(RTM_GETNEIGH, AF_INET, sizeof(ndmsg), onEntry, interrupted);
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
