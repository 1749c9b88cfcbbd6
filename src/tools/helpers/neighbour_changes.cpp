#include "tools/helpers/neighbour_changes.h"

#include "net/neighbour_table_linux.h"
#include "net/netlink_socket_linux.h"
#include "net/quillon_mark.h"

#include <arpa/inet.h>
#include <cerrno>
#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

nlmsghdr* PutNeighbourRequest(RequestBuffer& buffer, std::uint16_t type, std::uint16_t flags,
                              unsigned ifindex, Ipv4 address) {
    nlmsghdr* request = PutRequest(buffer, type, flags, sizeof(ndmsg));
    auto* header = static_cast<ndmsg*>(FamilyHeaderOf(request));
    header->ndm_family = AF_INET;
    header->ndm_ifindex = static_cast<int>(ifindex);
    mnl_attr_put_u32(request, NDA_DST, htonl(address));
    return request;
}

} // namespace

std::string InterfaceName(unsigned ifindex) {
    char name[IF_NAMESIZE] = {};
    if (if_indextoname(ifindex, name) == nullptr) {
        return "interface " + std::to_string(ifindex);
    }
    return name;
}

bool IsLearntEntry(const NeighbourEntry& entry) {
    switch (entry.state) {
    case NeighbourState::Reachable:
    case NeighbourState::Stale:
    case NeighbourState::Delay:
    case NeighbourState::Probe:
        return entry.linkAddress.has_value();
    case NeighbourState::Incomplete:
    case NeighbourState::Failed:
    case NeighbourState::Permanent:
    case NeighbourState::Other:
        break;
    }
    return false;
}

bool IsStaticEntry(const NeighbourEntry& entry) {
    return entry.state == NeighbourState::Permanent;
}

std::string HardwareText(const MacAddress& mac) {
    return FormatHardwareAddress(mac.data(), mac.size());
}

int SetPermanentNeighbour(NetlinkSocket& socket, unsigned ifindex, Ipv4 address,
                          const MacAddress& mac, bool replace) {
    RequestBuffer buffer;
    nlmsghdr* request = PutNeighbourRequest(buffer, RTM_NEWNEIGH,
                                            NLM_F_CREATE | (replace ? NLM_F_REPLACE : NLM_F_EXCL),
                                            ifindex, address);
    static_cast<ndmsg*>(FamilyHeaderOf(request))->ndm_state = NUD_PERMANENT;
    mnl_attr_put(request, NDA_LLADDR, mac.size(), mac.data());
    mnl_attr_put_u8(request, NDA_PROTOCOL, MarkFor(getuid()));
    return socket.Change(request);
}

std::string NeighbourConflict(const std::vector<NeighbourEntry>& entries, unsigned ifindex,
                              Ipv4 address, const MacAddress& mac) {
    for (const NeighbourEntry& entry : entries) {
        if (entry.address != address) {
            continue;
        }
        if (entry.interfaceIndex == ifindex && IsStaticEntry(entry) && !IsQuillonEntry(entry, getuid())) {
            return StaticEntryNotOurs(entry, InterfaceName(entry.interfaceIndex));
        }
        if (IsLearntEntry(entry) && *entry.linkAddress != mac) {
            return FormatIpv4(address) + " is held by " + HardwareText(*entry.linkAddress) +
                   " on " + InterfaceName(entry.interfaceIndex);
        }
    }
    return {};
}

int SetPermanentNeighbourAfresh(NetlinkSocket& socket, unsigned ifindex, Ipv4 address,
                                const MacAddress& mac, std::string& conflict) {
    // The kernel may make an entry for the address at any moment (an echo sent to it), so the
    // table is read again when one appears between the reading and the addition.
    constexpr int kMostAttempts = 4;
    int error = 0;
    for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
        std::vector<NeighbourEntry> entries;
        if (error = ListNeighbours(socket, entries); error != 0) {
            return error;
        }
        conflict = NeighbourConflict(entries, ifindex, address, mac);
        if (!conflict.empty()) {
            return 0;
        }
        bool ours = false;
        for (const NeighbourEntry& entry : entries) {
            if (entry.interfaceIndex != ifindex || entry.address != address) {
                continue;
            }
            if (IsQuillonEntry(entry, getuid())) {
                ours = true;
                continue;
            }
            // Gone since the listing is as good as deleted.
            if (error = DeleteNeighbour(socket, ifindex, address); error != 0 && error != ENOENT) {
                return error;
            }
        }
        // Only the tool's own entry is replaced; any other appearing meanwhile makes the
        // kernel refuse, and the table is looked at again.
        error = SetPermanentNeighbour(socket, ifindex, address, mac, ours);
        if (error != EEXIST) {
            return error;
        }
    }
    return error;
}

int DeleteNeighbour(NetlinkSocket& socket, unsigned ifindex, Ipv4 address) {
    RequestBuffer buffer;
    return socket.Change(PutNeighbourRequest(buffer, RTM_DELNEIGH, 0, ifindex, address));
}

int DeleteEveryEntryFor(const std::vector<NeighbourEntry>& entries, Ipv4 address,
                        const std::function<int(unsigned ifindex)>& deleteOn) {
    bool found = false;
    int firstError = 0;
    for (const NeighbourEntry& entry : entries) {
        if (entry.address != address) {
            continue;
        }
        found = true;
        const int error = deleteOn(entry.interfaceIndex);
        if (error != 0 && error != ENOENT && firstError == 0) {
            firstError = error;
        }
    }
    return found ? firstError : ENOENT;
}
