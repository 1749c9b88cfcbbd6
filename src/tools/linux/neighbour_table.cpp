#include "tools/linux/neighbour_table.h"

#include "tools/linux/interface_addresses.h"
#include "tools/linux/netlink_socket.h"

#include <arpa/inet.h>
#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

nlmsghdr* PutNeighbourRequest(RequestBuffer& buffer, std::uint16_t type, std::uint16_t flags,
                              int ifindex, Ipv4 address) {
    nlmsghdr* request = mnl_nlmsg_put_header(buffer.bytes);
    request->nlmsg_type = type;
    request->nlmsg_flags = flags;
    auto* header = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ndmsg)));
    header->ndm_family = AF_INET;
    header->ndm_ifindex = ifindex;
    mnl_attr_put_u32(request, NDA_DST, htonl(address));
    return request;
}

} // namespace

int SetPermanentNeighbour(NetlinkSocket& socket, int ifindex, Ipv4 address, const MacAddress& mac) {
    RequestBuffer buffer;
    nlmsghdr* request =
        PutNeighbourRequest(buffer, RTM_NEWNEIGH, NLM_F_CREATE | NLM_F_REPLACE, ifindex, address);
    static_cast<ndmsg*>(mnl_nlmsg_get_payload(request))->ndm_state = NUD_PERMANENT;
    mnl_attr_put(request, NDA_LLADDR, mac.size(), mac.data());
    return socket.Change(request);
}

int DeleteNeighbour(NetlinkSocket& socket, int ifindex, Ipv4 address) {
    RequestBuffer buffer;
    return socket.Change(PutNeighbourRequest(buffer, RTM_DELNEIGH, 0, ifindex, address));
}

int ListNeighbours(NetlinkSocket& socket, std::vector<Neighbour>& neighbours) {
    RequestBuffer buffer;
    nlmsghdr* request = mnl_nlmsg_put_header(buffer.bytes);
    request->nlmsg_type = RTM_GETNEIGH;
    auto* header = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ndmsg)));
    header->ndm_family = AF_INET;

    neighbours.clear();
    return socket.Dump(request, [&](const nlmsghdr& message) {
        if (message.nlmsg_type != RTM_NEWNEIGH) {
            return;
        }
        const auto* found = static_cast<const ndmsg*>(mnl_nlmsg_get_payload(&message));
        if (found->ndm_family != AF_INET) {
            return;
        }
        const auto attributes = ParseAttributes(message, sizeof(ndmsg), NDA_MAX);
        const std::optional<Ipv4> address = AttributeIpv4(attributes[NDA_DST]);
        if (!address) {
            return;
        }
        Neighbour neighbour;
        neighbour.ifindex = found->ndm_ifindex;
        neighbour.address = *address;
        neighbour.state = found->ndm_state;
        if (const nlattr* lladdr = attributes[NDA_LLADDR]) {
            neighbour.hardwareAddress = FormatHardwareAddress(
                static_cast<const std::uint8_t*>(mnl_attr_get_payload(lladdr)),
                mnl_attr_get_payload_len(lladdr));
        }
        neighbours.push_back(std::move(neighbour));
    });
}
