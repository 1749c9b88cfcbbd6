#include "net/netlink_socket_linux.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

// Large enough for one part of a dump as the kernel usually sends it; a larger one (a link
// with many virtual functions) grows the buffer.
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

NetlinkSocket::NetlinkSocket(unsigned groups, int socketFlags) : m_buffer(kReceiveBufferSize) {
    m_socket = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC | socketFlags);
    if (m_socket == nullptr) {
        m_openError = errno;
        m_failedCall = "socket";
        return;
    }
    if (mnl_socket_bind(m_socket, groups, MNL_SOCKET_AUTOPID) < 0) {
        m_openError = errno;
        m_failedCall = "bind";
        mnl_socket_close(m_socket);
        m_socket = nullptr;
        return;
    }
    m_portId = mnl_socket_get_portid(m_socket);
    m_sequence = static_cast<unsigned>(time(nullptr));
}

std::string NetlinkSocket::OpenProblem() const {
    if (m_socket != nullptr) {
        return {};
    }
    return std::string("netlink ") + m_failedCall + ": " + std::strerror(m_openError);
}

int NetlinkSocket::Descriptor() const {
    return m_socket != nullptr ? mnl_socket_get_fd(m_socket) : -1;
}

ssize_t NetlinkSocket::Receive() {
    for (;;) {
        // A peek with MSG_TRUNC gives the datagram's whole length, so that no entry is cut.
        const ssize_t length = recv(mnl_socket_get_fd(m_socket), nullptr, 0, MSG_PEEK | MSG_TRUNC);
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length < 0) {
            return -1;
        }
        m_buffer.resize(std::max(m_buffer.size(), static_cast<std::size_t>(length)));
        const ssize_t received = mnl_socket_recvfrom(m_socket, m_buffer.data(), m_buffer.size());
        if (received < 0 && errno == EINTR) {
            continue;
        }
        return received;
    }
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
    for (;;) {
        const ssize_t received = Receive();
        if (received < 0) {
            return errno;
        }
        errno = 0;
        // libmnl stops at the first message of an inconsistent dump and leaves the rest unread;
        // with the marks taken off, the dump is read to its end and the socket stays in step.
        if (interrupted != nullptr &&
            TakeDumpInterrupted(m_buffer.data(), static_cast<std::size_t>(received))) {
            *interrupted = true;
        }
        // An error message from the kernel sets errno to its code and ends the exchange;
        // the acknowledgement and the end of a dump end it with MNL_CB_STOP.
        const int result =
            mnl_cb_run(m_buffer.data(), static_cast<std::size_t>(received), request->nlmsg_seq,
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

namespace {

// The attributes from `start` up to `end` that `rules` name, indexed by type. Nothing when one
// is malformed or cut short.
std::optional<std::vector<const nlattr*>> ParseArea(const char* start, const char* end,
                                                    std::span<const AttributeRule> rules) {
    std::uint16_t maxType = 0;
    for (const AttributeRule& rule : rules) {
        maxType = std::max(maxType, rule.type);
    }
    AttributeParse parse{rules, std::vector<const nlattr*>(maxType + 1U, nullptr)};
    const auto left = [end](const nlattr* at) {
        return static_cast<int>(end - reinterpret_cast<const char*>(at));
    };
    const auto* attribute = reinterpret_cast<const nlattr*>(start);
    for (; mnl_attr_ok(attribute, left(attribute)); attribute = mnl_attr_next(attribute)) {
        if (StoreAttribute(attribute, &parse) != MNL_CB_OK) {
            return std::nullopt;
        }
    }
    // What follows the last whole attribute is padding; room for a header there means an
    // attribute longer than what holds it, which libmnl's own walk would pass over in silence.
    if (left(attribute) >= static_cast<int>(sizeof(nlattr))) {
        return std::nullopt;
    }
    return std::move(parse.table);
}

} // namespace

std::optional<std::vector<const nlattr*>> ParseAttributes(const nlmsghdr& message,
                                                          std::size_t familyHeaderSize,
                                                          std::span<const AttributeRule> rules) {
    const auto* start =
        static_cast<const char*>(mnl_nlmsg_get_payload_offset(&message, familyHeaderSize));
    return ParseArea(start, reinterpret_cast<const char*>(&message) + message.nlmsg_len, rules);
}

std::optional<std::vector<const nlattr*>>
ParseNestedAttributes(const nlattr& nest, std::span<const AttributeRule> rules) {
    const auto* start = static_cast<const char*>(mnl_attr_get_payload(&nest));
    return ParseArea(start, start + mnl_attr_get_payload_len(&nest), rules);
}

std::optional<Ipv4> AttributeIpv4(const nlattr* attribute) {
    if (attribute == nullptr || mnl_attr_get_payload_len(attribute) != sizeof(std::uint32_t)) {
        return std::nullopt;
    }
    std::uint32_t wire = 0;
    std::memcpy(&wire, mnl_attr_get_payload(attribute), sizeof wire);
    return ntohl(wire);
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

const void* EntryHeader(const nlmsghdr& message, std::uint16_t entryType, unsigned char family,
                        std::size_t familyHeaderSize) {
    if (message.nlmsg_type != entryType || mnl_nlmsg_get_payload_len(&message) < familyHeaderSize) {
        return nullptr;
    }
    const void* header = mnl_nlmsg_get_payload(&message);
    const unsigned char entryFamily = *static_cast<const unsigned char*>(header);
    return family == AF_UNSPEC || entryFamily == family ? header : nullptr;
}
