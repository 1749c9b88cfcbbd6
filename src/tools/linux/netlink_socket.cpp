#include "tools/linux/netlink_socket.h"

#include <cerrno>
#include <ctime>
#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

// Large enough for one part of a dump of any size the kernel sends in one go.
constexpr std::size_t kReceiveBufferSize = 32768;

int ForwardMessage(const nlmsghdr* message, void* data) {
    const auto* onMessage = static_cast<const std::function<void(const nlmsghdr&)>*>(data);
    (*onMessage)(*message);
    return MNL_CB_OK;
}

int StoreAttribute(const nlattr* attribute, void* data) {
    auto& table = *static_cast<std::vector<const nlattr*>*>(data);
    const auto type = static_cast<std::size_t>(mnl_attr_get_type(attribute));
    if (type < table.size()) {
        table[type] = attribute;
    }
    return MNL_CB_OK;
}

} // namespace

NetlinkSocket::NetlinkSocket() {
    m_socket = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC);
    if (m_socket == nullptr) {
        m_openError = errno;
        return;
    }
    if (mnl_socket_bind(m_socket, 0, MNL_SOCKET_AUTOPID) < 0) {
        m_openError = errno;
        mnl_socket_close(m_socket);
        m_socket = nullptr;
        return;
    }
    m_portId = mnl_socket_get_portid(m_socket);
    m_sequence = static_cast<unsigned>(time(nullptr));
}

NetlinkSocket::~NetlinkSocket() {
    if (m_socket != nullptr) {
        mnl_socket_close(m_socket);
    }
}

int NetlinkSocket::Change(nlmsghdr* request) {
    request->nlmsg_flags |= NLM_F_REQUEST | NLM_F_ACK;
    return Exchange(request, nullptr);
}

int NetlinkSocket::Dump(nlmsghdr* request, const std::function<void(const nlmsghdr&)>& onMessage) {
    request->nlmsg_flags |= NLM_F_REQUEST | NLM_F_DUMP;
    return Exchange(request, &onMessage);
}

int NetlinkSocket::Exchange(nlmsghdr* request,
                            const std::function<void(const nlmsghdr&)>* onMessage) {
    if (m_socket == nullptr) {
        return m_openError;
    }
    request->nlmsg_seq = ++m_sequence;
    if (mnl_socket_sendto(m_socket, request, request->nlmsg_len) < 0) {
        return errno;
    }
    std::vector<char> buffer(kReceiveBufferSize);
    for (;;) {
        errno = 0;
        const ssize_t received = mnl_socket_recvfrom(m_socket, buffer.data(), buffer.size());
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // An error message from the kernel sets errno to its code and ends the exchange;
        // the acknowledgement and the end of a dump end it with MNL_CB_STOP.
        const int result =
            mnl_cb_run(buffer.data(), static_cast<std::size_t>(received), request->nlmsg_seq,
                       m_portId, onMessage != nullptr ? ForwardMessage : nullptr,
                       const_cast<std::function<void(const nlmsghdr&)>*>(onMessage));
        if (result == MNL_CB_ERROR) {
            return errno != 0 ? errno : EPROTO;
        }
        if (result == MNL_CB_STOP) {
            return 0;
        }
    }
}

std::vector<const nlattr*> ParseAttributes(const nlmsghdr& message, std::size_t familyHeaderSize,
                                           unsigned maxType) {
    std::vector<const nlattr*> table(maxType + 1, nullptr);
    mnl_attr_parse(&message, static_cast<unsigned>(familyHeaderSize), StoreAttribute, &table);
    return table;
}

nlmsghdr* PutRequest(RequestBuffer& buffer, std::uint16_t type, std::uint16_t flags,
                     std::size_t familyHeaderSize) {
    nlmsghdr* request = mnl_nlmsg_put_header(buffer.bytes);
    request->nlmsg_type = type;
    request->nlmsg_flags = flags;
    mnl_nlmsg_put_extra_header(request, familyHeaderSize);
    return request;
}

void* FamilyHeaderOf(nlmsghdr* message) {
    return mnl_nlmsg_get_payload(message);
}

const void* Ipv4EntryHeader(const nlmsghdr& message, std::uint16_t entryType,
                            std::size_t familyHeaderSize) {
    if (message.nlmsg_type != entryType || mnl_nlmsg_get_payload_len(&message) < familyHeaderSize) {
        return nullptr;
    }
    const void* header = mnl_nlmsg_get_payload(&message);
    return *static_cast<const unsigned char*>(header) == AF_INET ? header : nullptr;
}
