/*
 * Implements the listener on POSIX sockets. Open binds the port and stores the descriptor in
 * m_socket; until it has succeeded, Receive fails at once. Each Receive polls, reads at most one
 * datagram with its control data, and hands the bytes, interface and sender to Take, which decides
 * the outcome. The destructor closes the socket.
 */
#include "net/dhcp_port_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>

// On Linux the listen tool hears these devices from the link's frames; this listener serves
// the same on any system with sockets, and lets its behaviour be tried in network namespaces.

namespace {

// The handle is stored as an unsigned integer. kClosed, all ones, cannot be mistaken for an open
// descriptor, since those are never negative.
int DescriptorOf(std::uintptr_t handle) {
    return static_cast<int>(handle);
}

} // namespace

DhcpPortListener::~DhcpPortListener() {
    if (m_socket != kClosed) {
        close(DescriptorOf(m_socket));
    }
}

std::string DhcpPortListener::Open() {
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket < 0) {
        return DhcpPortProblem("no UDP socket", std::strerror(errno));
    }
    // Never SO_REUSEADDR: a server holding the port keeps it.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kDhcpServerPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Saved at once because close may change errno before the message is made.
        const int error = errno;
        close(socket);
        if (error == EADDRINUSE) {
            return DhcpPortHeldProblem();
        }
        return DhcpPortProblem("UDP port 67 could not be bound", std::strerror(error));
    }
    // The interface each datagram came in on, which names the device's adapter.
    const int on = 1;
    // A failure here does not stop the listener: without the control data, Receive reports
    // interface 0.
    setsockopt(socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // Stored only after the bind succeeded, so a failed Open leaves nothing for Receive or the
    // destructor to use.
    m_socket = static_cast<std::uintptr_t>(socket);
    return {};
}

DhcpPortListener::Outcome DhcpPortListener::Receive(std::chrono::milliseconds wait,
                                                    DhcpPortMessage& heard, std::string& problem) {
    if (m_socket == kClosed) {
        problem = DhcpPortProblem("UDP port 67 is not open", "nothing bound it");
        return Outcome::Failed;
    }
    const int socket = DescriptorOf(m_socket);
    pollfd ready{socket, POLLIN, 0};
    // poll counts in milliseconds as `wait` does. Zero returns at once; a negative count would
    // wait without limit.
    const int polled = poll(&ready, 1, static_cast<int>(wait.count()));
    if (polled < 0) {
        if (errno == EINTR) {
            // A signal ended the wait, possibly early; the socket still works and the caller can
            // call again.
            return Outcome::Quiet;
        }
        problem = DhcpPortProblem("waiting on UDP port 67 failed", std::strerror(errno));
        return Outcome::Failed;
    }
    if (polled == 0) {
        return Outcome::Quiet;
    }

    std::array<std::uint8_t, kLargestDatagram> buffer{};
    sockaddr_in from{};
    // Room for one in_pktinfo with its header and padding, aligned because the CMSG macros read
    // the headers in place.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    iovec data{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // poll may report a datagram that the system then drops, for instance for a bad checksum;
    // without MSG_DONTWAIT the read could then block beyond `wait`.
    const ssize_t got = recvmsg(socket, &message, MSG_DONTWAIT);
    if (got < 0) {
        if (errno == EAGAIN || errno == EINTR || errno == ECONNREFUSED) {
            return Outcome::Quiet;
        }
        problem = DhcpPortProblem("reading UDP port 67 failed", std::strerror(errno));
        return Outcome::Failed;
    }
    // 2048 bytes still fit the buffer; from 2049 on the system cuts the datagram and sets this
    // flag, and a partial message is not parsed.
    if ((message.msg_flags & MSG_TRUNC) != 0) {
        ++m_ignored; // longer than any client message
        return Outcome::Quiet;
    }
    unsigned interfaceIndex = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            // Copied out because the control data need not be aligned for an in_pktinfo.
            std::memcpy(&info, CMSG_DATA(header), sizeof info);
            interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
        }
    }
    // The span covers only the bytes received, not the whole zero-filled buffer, so the parser's
    // length checks see the message's real end. The sender is converted to the host order that
    // Ipv4 uses.
    return Take(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)),
                interfaceIndex, ntohl(from.sin_addr.s_addr), heard);
}
