#include "tools/helpers/neighbour_table.h"

#include "net/netlink_socket_linux.h"
#include "tools/helpers/interface_addresses.h"
#include "tools/helpers/quillon_mark.h"

#include <arpa/inet.h>
#include <cerrno>
#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <string>
#include <sys/socket.h>

namespace {

nlmsghdr* PutNeighbourRequest(RequestBuffer& buffer, std::uint16_t type, std::uint16_t flags,
                              int ifindex, Ipv4 address) {
    nlmsghdr* request = PutRequest(buffer, type, flags, sizeof(ndmsg));
    auto* header = static_cast<ndmsg*>(FamilyHeaderOf(request));
    header->ndm_family = AF_INET;
    header->ndm_ifindex = ifindex;
    mnl_attr_put_u32(request, NDA_DST, htonl(address));
    return request;
}

} // namespace

bool IsQuillonEntry(const Neighbour& neighbour) {
    return (neighbour.state & NUD_PERMANENT) != 0 && neighbour.protocol == kQuillonMark;
}

bool IsLearntEntry(const Neighbour& neighbour) {
    return (neighbour.state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE)) != 0 &&
           !neighbour.hardwareAddress.empty();
}

int SetPermanentNeighbour(NetlinkSocket& socket, int ifindex, Ipv4 address, const MacAddress& mac,
                          bool replace) {
    RequestBuffer buffer;
    nlmsghdr* request = PutNeighbourRequest(buffer, RTM_NEWNEIGH,
                                            NLM_F_CREATE | (replace ? NLM_F_REPLACE : NLM_F_EXCL),
                                            ifindex, address);
    static_cast<ndmsg*>(FamilyHeaderOf(request))->ndm_state = NUD_PERMANENT;
    mnl_attr_put(request, NDA_LLADDR, mac.size(), mac.data());
    mnl_attr_put_u8(request, NDA_PROTOCOL, kQuillonMark);
    return socket.Change(request);
}

std::string InterfaceName(int ifindex) {
    char name[IF_NAMESIZE] = {};
    if (if_indextoname(static_cast<unsigned>(ifindex), name) == nullptr) {
        return "interface " + std::to_string(ifindex);
    }
    return name;
}

std::string StaticEntryNotOurs(Ipv4 address, int ifindex) {
    return FormatIpv4(address) + " has a static entry on " + InterfaceName(ifindex) +
           " that Quillon did not make";
}

std::string NeighbourConflict(const std::vector<Neighbour>& neighbours, int ifindex, Ipv4 address,
                              const MacAddress& mac) {
    const std::string wanted = FormatHardwareAddress(mac.data(), mac.size());
    for (const Neighbour& neighbour : neighbours) {
        if (neighbour.address != address) {
            continue;
        }
        if (neighbour.ifindex == ifindex && (neighbour.state & (NUD_PERMANENT | NUD_NOARP)) != 0 &&
            !IsQuillonEntry(neighbour)) {
            return StaticEntryNotOurs(address, neighbour.ifindex);
        }
        if (IsLearntEntry(neighbour) && neighbour.hardwareAddress != wanted) {
            return FormatIpv4(address) + " is held by " + neighbour.hardwareAddress + " on " +
                   InterfaceName(neighbour.ifindex);
        }
    }
    return {};
}

int SetPermanentNeighbourAfresh(NetlinkSocket& socket, int ifindex, Ipv4 address,
                                const MacAddress& mac, std::string& conflict) {
    // The kernel may make an entry for the address at any moment (an echo sent to it), so the
    // table is read again when one appears between the reading and the addition.
    constexpr int kMostAttempts = 4;
    int error = 0;
    for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
        std::vector<Neighbour> neighbours;
        if (error = ListNeighbours(socket, neighbours); error != 0) {
            return error;
        }
        conflict = NeighbourConflict(neighbours, ifindex, address, mac);
        if (!conflict.empty()) {
            return 0;
        }
        bool ours = false;
        for (const Neighbour& neighbour : neighbours) {
            if (neighbour.ifindex != ifindex || neighbour.address != address) {
                continue;
            }
            if (IsQuillonEntry(neighbour)) {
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

int DeleteNeighbour(NetlinkSocket& socket, int ifindex, Ipv4 address) {
    RequestBuffer buffer;
    return socket.Change(PutNeighbourRequest(buffer, RTM_DELNEIGH, 0, ifindex, address));
}

int DeleteEveryEntryFor(const std::vector<Neighbour>& neighbours, Ipv4 address,
                        const std::function<int(int ifindex)>& deleteOn) {
    bool found = false;
    int firstError = 0;
    for (const Neighbour& neighbour : neighbours) {
        if (neighbour.address != address) {
            continue;
        }
        found = true;
        const int error = deleteOn(neighbour.ifindex);
        if (error != 0 && error != ENOENT && firstError == 0) {
            firstError = error;
        }
    }
    return found ? firstError : ENOENT;
}

int ListNeighbours(NetlinkSocket& socket, std::vector<Neighbour>& neighbours) {
    // A hardware address is as long as the link's, so only its bounds are checked.
    static constexpr AttributeRule kRules[] = {
        {NDA_DST, MNL_TYPE_U32}, {NDA_LLADDR, MNL_TYPE_BINARY}, {NDA_PROTOCOL, MNL_TYPE_U8}};
    return DumpIpv4Table<ndmsg>(
        socket, RTM_GETNEIGH, RTM_NEWNEIGH, kRules, [&] { neighbours.clear(); },
        [&](const ndmsg& entry, const std::vector<const nlattr*>& attributes) {
            const std::optional<Ipv4> address = AttributeIpv4(attributes[NDA_DST]);
            if (!address) {
                return;
            }
            Neighbour neighbour;
            neighbour.ifindex = entry.ndm_ifindex;
            neighbour.address = *address;
            neighbour.state = entry.ndm_state;
            if (const nlattr* protocol = attributes[NDA_PROTOCOL]) {
                neighbour.protocol = mnl_attr_get_u8(protocol);
            }
            if (const nlattr* lladdr = attributes[NDA_LLADDR]) {
                neighbour.hardwareAddress = FormatHardwareAddress(
                    static_cast<const std::uint8_t*>(mnl_attr_get_payload(lladdr)),
                    mnl_attr_get_payload_len(lladdr));
            }
            neighbours.push_back(std::move(neighbour));
        });
}
