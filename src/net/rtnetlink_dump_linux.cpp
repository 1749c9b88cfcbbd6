#include "net/rtnetlink_dump_linux.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace rtnetlink {

namespace {

// An attribute's type without the flags the kernel may set on it.
constexpr unsigned kAttributeTypeMask = ~(unsigned{NLA_F_NESTED} | unsigned{NLA_F_NET_BYTEORDER});

} // namespace

// Calls `onAttribute` with the type and payload of each attribute in `area`. False when one
// is malformed.
bool ForEachAttribute(Bytes area, const std::function<void(unsigned, Bytes)>& onAttribute) {
    while (area.size() >= sizeof(rtattr)) {
        const auto header = HeaderAt<rtattr>(area);
        if (header.rta_len < sizeof header || header.rta_len > area.size()) {
            return false;
        }
        onAttribute(header.rta_type & kAttributeTypeMask,
                    area.subspan(sizeof header, header.rta_len - sizeof header));
        area = area.subspan(std::min(Align4(header.rta_len), area.size()));
    }
    return true; // what is left is padding
}

RouteSocket::RouteSocket() : m_fd(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}

RouteSocket::~RouteSocket() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool RouteSocket::Dump(std::uint16_t requestType, unsigned char family, std::size_t headerSize,
                       const std::function<bool(const nlmsghdr&, Bytes)>& onEntry,
                       bool& interrupted) {
    // Every rtnetlink family header starts with the address family; the rest stays zero.
    alignas(nlmsghdr) std::array<std::byte, NLMSG_HDRLEN + sizeof(ifinfomsg)> request{};
    if (NLMSG_HDRLEN + headerSize > request.size()) {
        return false;
    }
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + headerSize);
    header.nlmsg_type = requestType;
    header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    header.nlmsg_seq = ++m_sequence;
    std::memcpy(request.data(), &header, sizeof header);
    std::memcpy(request.data() + NLMSG_HDRLEN, &family, sizeof family);

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(m_fd, request.data(), header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0) {
        return false;
    }
    interrupted = false;
    bool intact = true;
    for (;;) {
        const ssize_t received = Receive();
        if (received <= 0) {
            return false;
        }
        Bytes rest(m_buffer.data(), static_cast<std::size_t>(received));
        while (rest.size() >= sizeof(nlmsghdr)) {
            const auto message = HeaderAt<nlmsghdr>(rest);
            if (message.nlmsg_len < sizeof message || message.nlmsg_len > rest.size()) {
                return false;
            }
            const Bytes payload = rest.subspan(NLMSG_HDRLEN, message.nlmsg_len - NLMSG_HDRLEN);
            rest = rest.subspan(std::min(Align4(message.nlmsg_len), rest.size()));
            if (message.nlmsg_seq != m_sequence) {
                continue; // an answer to nothing this reading asked
            }
            if ((message.nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
                interrupted = true;
            }
            if (message.nlmsg_type == NLMSG_DONE) {
                return intact;
            }
            if (message.nlmsg_type == NLMSG_ERROR) {
                return false;
            }
            // After a malformed entry the dump is still read to its end, so that the socket
            // stays in step; the reading as a whole fails.
            intact = intact && onEntry(message, payload);
        }
    }
}

ssize_t RouteSocket::Receive() {
    for (;;) {
        // A peek with MSG_TRUNC gives the datagram's whole length, so that no entry is cut.
        const ssize_t length = recv(m_fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length < 0) {
            return -1;
        }
        m_buffer.resize(std::max(m_buffer.size(), static_cast<std::size_t>(length)));
        const ssize_t received = recv(m_fd, m_buffer.data(), m_buffer.size(), 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        return received;
    }
}

} // namespace rtnetlink
