#include "tools/linux/netlink_socket.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

// Large enough for one part of a dump of any size the kernel sends in one go.
constexpr std::size_t kReceiveBufferSize = 32768;

// Readings of a table that keeps changing before giving up on it.
constexpr int kDumpAttempts = 5;

struct AttributeParse {
    std::span<const AttributeRule> rules;
    std::vector<const nlattr*> table;
};

int ForwardMessage(const nlmsghdr* message, void* data) {
    const auto* onMessage = static_cast<const std::function<void(const nlmsghdr&)>*>(data);
    (*onMessage)(*message);
    return MNL_CB_OK;
}

int StoreAttribute(const nlattr* attribute, void* data) {
    auto& parse = *static_cast<AttributeParse*>(data);
    const std::uint16_t type = mnl_attr_get_type(attribute);
    for (const AttributeRule& rule : parse.rules) {
        if (rule.type == type) {
            // A payload shorter or longer than its type would be read past its end or wrongly.
            if (mnl_attr_validate(attribute, rule.dataType) < 0) {
                return MNL_CB_ERROR;
            }
            parse.table[type] = attribute;
            break;
        }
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
    return Exchange(request, nullptr, nullptr);
}

int NetlinkSocket::Dump(nlmsghdr* request, const std::function<void()>& onAttempt,
                        const std::function<void(const nlmsghdr&)>& onMessage) {
    request->nlmsg_flags |= NLM_F_REQUEST | NLM_F_DUMP;
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        onAttempt();
        bool interrupted = false;
        const int error = Exchange(request, &onMessage, &interrupted);
        if (error != 0 || !interrupted) {
            return error;
        }
    }
    return kErrorDumpInconsistent;
}

int NetlinkSocket::Exchange(nlmsghdr* request,
                            const std::function<void(const nlmsghdr&)>* onMessage,
                            bool* interrupted) {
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
        // libmnl stops at the first message of an inconsistent dump and leaves the rest unread;
        // with the marks taken off, the dump is read to its end and the socket stays in step.
        if (interrupted != nullptr &&
            TakeDumpInterrupted(buffer.data(), static_cast<std::size_t>(received))) {
            *interrupted = true;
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

bool MessageFits(const nlmsghdr* message, int remaining) {
    // mnl_nlmsg_ok compares the length as a signed number: a length of 2 GiB or more would
    // pass it and send the walk far past the buffer.
    return mnl_nlmsg_ok(message, remaining) &&
           message->nlmsg_len <= static_cast<std::uint32_t>(remaining);
}

bool TakeDumpInterrupted(char* buffer, std::size_t length) {
    bool interrupted = false;
    int remaining = static_cast<int>(length);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); MessageFits(message, remaining);
         message = mnl_nlmsg_next(message, &remaining)) {
        if ((message->nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
            message->nlmsg_flags &= static_cast<std::uint16_t>(~NLM_F_DUMP_INTR);
            interrupted = true;
        }
    }
    return interrupted;
}

std::optional<std::vector<const nlattr*>> ParseAttributes(const nlmsghdr& message,
                                                          std::size_t familyHeaderSize,
                                                          std::span<const AttributeRule> rules) {
    std::uint16_t maxType = 0;
    for (const AttributeRule& rule : rules) {
        maxType = std::max(maxType, rule.type);
    }
    AttributeParse parse{rules, std::vector<const nlattr*>(maxType + 1U, nullptr)};
    if (mnl_attr_parse(&message, static_cast<unsigned>(familyHeaderSize), StoreAttribute, &parse) <
        0) {
        return std::nullopt;
    }
    return std::move(parse.table);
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
