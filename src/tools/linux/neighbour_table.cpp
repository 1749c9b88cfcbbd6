/*
 * Reads and changes the kernel's IPv4 neighbour (ARP) entries over rtnetlink. Changes are built in
 * a local buffer and sent with NetlinkSocket::Change, which waits for the kernel's answer; the
 * listing is a dump that hands over one entry at a time. Results are 0 or an errno value. Setting
 * an entry afresh chains the other operations: list, delete what is not permanent, then set.
 */
#include "tools/linux/neighbour_table.h"

#include "tools/linux/interface_addresses.h"
#include "tools/linux/netlink_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

// The returned request lies inside `buffer`, so the buffer must live until the request has been
// sent.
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

int SetPermanentNeighbour(NetlinkSocket& socket, int ifindex, Ipv4 address, const MacAddress& mac) {
    RequestBuffer buffer;
    // With both flags an absent entry is created and a present one overwritten, so an existing
    // entry is no error.
    nlmsghdr* request =
        PutNeighbourRequest(buffer, RTM_NEWNEIGH, NLM_F_CREATE | NLM_F_REPLACE, ifindex, address);
    static_cast<ndmsg*>(FamilyHeaderOf(request))->ndm_state = NUD_PERMANENT;
    mnl_attr_put(request, NDA_LLADDR, mac.size(), mac.data());
    return socket.Change(request);
}

int SetPermanentNeighbourAfresh(NetlinkSocket& socket, int ifindex, Ipv4 address,
                                const MacAddress& mac) {
    std::vector<Neighbour> neighbours;
    if (const int error = ListNeighbours(socket, neighbours); error != 0) {
        return error;
    }
    for (const Neighbour& neighbour : neighbours) {
        // A permanent entry is left in place, since the final request overwrites it; only learned
        // or unresolved ones for this address and interface go first.
        if (neighbour.ifindex != ifindex || neighbour.address != address ||
            (neighbour.state & NUD_PERMANENT) != 0) {
            continue;
        }
        // Gone since the listing is as good as deleted.
        if (const int error = DeleteNeighbour(socket, ifindex, address);
            error != 0 && error != ENOENT) {
            return error;
        }
    }
    return SetPermanentNeighbour(socket, ifindex, address, mac);
}

int DeleteNeighbour(NetlinkSocket& socket, int ifindex, Ipv4 address) {
    RequestBuffer buffer;
    return socket.Change(PutNeighbourRequest(buffer, RTM_DELNEIGH, 0, ifindex, address));
}

int DeleteEveryEntryFor(const std::vector<Neighbour>& neighbours, Ipv4 address,
                        const std::function<int(int ifindex)>& deleteOn) {
    bool found = false;
    int firstError = 0;
    // A failed deletion does not stop the walk, and the first real error is kept: results of
    // ENOENT, EPERM and EBUSY return EPERM, while a lone match answering ENOENT returns 0. ENOENT
    // comes back only when no entry had the address.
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
    static constexpr AttributeRule kRules[] = {{NDA_DST, MNL_TYPE_U32},
                                               {NDA_LLADDR, MNL_TYPE_BINARY}};
    // The list is emptied in a callback because a dump the kernel marks as interrupted is read
    // again; entries of the earlier reading would otherwise appear twice.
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
            // An entry still being resolved can lack a hardware address; it is listed all the
            // same, with that field left as constructed.
            if (const nlattr* lladdr = attributes[NDA_LLADDR]) {
                neighbour.hardwareAddress = FormatHardwareAddress(
                    static_cast<const std::uint8_t*>(mnl_attr_get_payload(lladdr)),
                    mnl_attr_get_payload_len(lladdr));
            }
            neighbours.push_back(std::move(neighbour));
        });
}
