#include "tools/helpers/listen_socket_linux.h"

#include "tools/helpers/client_datagram.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Where a filter loads the frame's EtherType from: the kernel's ancillary data, not the frame.
constexpr auto kProtocolAncillary = static_cast<std::uint32_t>(SKF_AD_OFF + SKF_AD_PROTOCOL);

sock_filter Statement(std::uint16_t code, std::uint32_t k) {
    return BPF_STMT(code, k);
}

sock_filter Jump(std::uint16_t code, std::uint32_t k, std::uint8_t yes, std::uint8_t no) {
    return BPF_JUMP(code, k, yes, no);
}

// ARP, and unfragmented UDP over IPv4 to port 67 or 68; everything else is never queued. The
// offsets count from the network header: a SOCK_DGRAM socket's frames have no link header.
// Jumps count the statements skipped.
const std::array<sock_filter, 13> kFilter = {
    Statement(BPF_LD | BPF_W | BPF_ABS, kProtocolAncillary), // 0: the EtherType
    Jump(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_ARP, 9, 0),        // 1: ARP: take it
    Jump(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, 9),         // 2: not IPv4: drop
    Statement(BPF_LD | BPF_B | BPF_ABS, 9),                  // 3: IP protocol
    Jump(BPF_JMP | BPF_JEQ | BPF_K, kUdpProtocol, 0, 7),     // 4: not UDP: drop
    Statement(BPF_LD | BPF_H | BPF_ABS, 6),                  // 5: flags, fragment
    Jump(BPF_JMP | BPF_JSET | BPF_K, 0x1fff, 5, 0),          // 6: a later fragment
    Statement(BPF_LDX | BPF_B | BPF_MSH, 0),                 // 7: X = header length
    Statement(BPF_LD | BPF_H | BPF_IND, 2),                  // 8: UDP destination
    Jump(BPF_JMP | BPF_JEQ | BPF_K, kDhcpServerPort, 1, 0),  // 9
    Jump(BPF_JMP | BPF_JEQ | BPF_K, kDhcpClientPort, 0, 1),  // 10
    Statement(BPF_RET | BPF_K, 0xffff),                      // 11: take it whole
    Statement(BPF_RET | BPF_K, 0),                           // 12: drop
};

} // namespace

ListenSocket::ListenSocket(ListenSocket&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_index(other.m_index), m_mac(other.m_mac) {}

ListenSocket& ListenSocket::operator=(ListenSocket&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    m_index = other.m_index;
    m_mac = other.m_mac;
    return *this;
}

ListenSocket::~ListenSocket() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

int ListenSocket::Open(unsigned index) {
    // Protocol 0: the socket hears nothing until it is bound, after the filter is in place.
    m_fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        return errno;
    }
    m_index = index;
    const sock_fprog program{static_cast<unsigned short>(kFilter.size()),
                             const_cast<sock_filter*>(kFilter.data())};
    const int one = 1;
    if (setsockopt(m_fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0 ||
        setsockopt(m_fd, SOL_SOCKET, SO_LOCK_FILTER, &one, sizeof one) != 0) {
        return errno;
    }
    // The kernel then keeps this computer's own frames from the socket; Receive tells them
    // apart too, for kernels without the option.
    if (setsockopt(m_fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one) != 0 &&
        errno != ENOPROTOOPT) {
        return errno;
    }
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(index);
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return errno;
    }
    sockaddr_ll bound{};
    socklen_t length = sizeof bound;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return errno;
    }
    if (bound.sll_halen != m_mac.size()) {
        return EPFNOSUPPORT; // not a link with Ethernet's addresses
    }
    std::copy_n(bound.sll_addr, m_mac.size(), m_mac.begin());
    return 0;
}

int ListenSocket::Receive(ReceivedFrame& frame) {
    sockaddr_ll from{};
    socklen_t length = sizeof from;
    const ssize_t got = recvfrom(m_fd, frame.storage.data(), frame.storage.size(), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) {
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    frame.protocol = ntohs(from.sll_protocol);
    frame.outgoing = from.sll_pkttype == PACKET_OUTGOING;
    frame.size = std::min(static_cast<std::size_t>(got), frame.storage.size());
    return 0;
}

int ListenSocket::Broadcast(std::span<const std::uint8_t> arp) {
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = static_cast<int>(m_index);
    to.sll_halen = 6;
    std::fill_n(to.sll_addr, 6, 0xff);
    if (sendto(m_fd, arp.data(), arp.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) <
        0) {
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    return 0;
}

int ListenSocket::PendingError() {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    return error;
}

std::string ListenErrorText(int error) {
    std::string text = std::strerror(error);
    switch (error) {
    case EPERM:
    case EACCES:
        text += " (listening needs the capability cap_net_raw: run as root, or as a member of "
                "the tools' group with the tool as the package installs it)";
        break;
    case ENODEV:
    case ENXIO:
        text += " (the interface is gone)";
        break;
    case ENETDOWN:
        text += " (the interface is down)";
        break;
    case EAFNOSUPPORT:
        text += " (this kernel has no packet sockets)";
        break;
    case EPFNOSUPPORT:
        text = "the interface has no Ethernet hardware address";
        break;
    default:
        break;
    }
    return text;
}
