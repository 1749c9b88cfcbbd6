#include "net/dhcp_port_listener.h"

#include "base/system_message_win.h"

#include <winsock2.h>

#include <mswsock.h>
#include <ws2tcpip.h>

#include <array>
#include <span>

namespace {

SOCKET SocketOf(std::uintptr_t handle) {
    return static_cast<SOCKET>(handle);
}

} // namespace

DhcpPortListener::~DhcpPortListener() {
    if (m_socket != kClosed) {
        closesocket(SocketOf(m_socket));
    }
}

std::string DhcpPortListener::Open() {
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket == INVALID_SOCKET) {
        return DhcpPortProblem("no UDP socket",
                               SystemMessage(static_cast<DWORD>(WSAGetLastError())));
    }
    // No other socket may bind the port beside this one, whatever it asks; and this one never
    // asks to share (SO_REUSEADDR), so a server holding the port keeps it. Refused on systems
    // without it, the bind alone still keeps the port unshared.
    BOOL exclusive = TRUE;
    setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kDhcpServerPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        closesocket(socket);
        // Another socket holds it: in use, or taken exclusively (access denied).
        if (error == WSAEADDRINUSE || error == WSAEACCES) {
            return DhcpPortHeldProblem();
        }
        return DhcpPortProblem("UDP port 67 could not be bound",
                               SystemMessage(static_cast<DWORD>(error)));
    }
    // The interface each datagram came in on, which names the device's adapter: a client
    // without an address sends from 0.0.0.0, which names none. Without it (or WSARecvMsg),
    // datagrams are read all the same, their adapter unknown.
    DWORD on = 1;
    setsockopt(socket, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on);
    GUID receiveMessageId = WSAID_WSARECVMSG;
    LPFN_WSARECVMSG receiveMessage = nullptr;
    DWORD returned = 0;
    if (WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &receiveMessageId,
                 sizeof receiveMessageId, &receiveMessage, sizeof receiveMessage, &returned,
                 nullptr, nullptr) == SOCKET_ERROR) {
        receiveMessage = nullptr;
    }
    m_socket = static_cast<std::uintptr_t>(socket);
    m_receiveMessage = reinterpret_cast<void*>(receiveMessage);
    return {};
}

DhcpPortListener::Outcome DhcpPortListener::Receive(std::chrono::milliseconds wait,
                                                    DhcpPortMessage& heard, std::string& problem) {
    if (m_socket == kClosed) {
        problem = DhcpPortProblem("UDP port 67 is not open", "nothing bound it");
        return Outcome::Failed;
    }
    const SOCKET socket = SocketOf(m_socket);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval timeout{};
    timeout.tv_sec = static_cast<long>(wait.count() / 1000);
    timeout.tv_usec = static_cast<long>(wait.count() % 1000 * 1000);
    const int ready = select(0, &readable, nullptr, nullptr, &timeout);
    if (ready == SOCKET_ERROR) {
        problem = DhcpPortProblem("waiting on UDP port 67 failed",
                                  SystemMessage(static_cast<DWORD>(WSAGetLastError())));
        return Outcome::Failed;
    }
    if (ready == 0) {
        return Outcome::Quiet;
    }

    std::array<std::uint8_t, kLargestDatagram> buffer{};
    sockaddr_in from{};
    DWORD got = 0;
    unsigned interfaceIndex = 0;
    int received = SOCKET_ERROR;
    if (m_receiveMessage != nullptr) {
        alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
        WSABUF data{static_cast<ULONG>(buffer.size()), reinterpret_cast<char*>(buffer.data())};
        WSAMSG message{};
        message.name = reinterpret_cast<sockaddr*>(&from);
        message.namelen = sizeof from;
        message.lpBuffers = &data;
        message.dwBufferCount = 1;
        message.Control = {sizeof control, control};
        received = reinterpret_cast<LPFN_WSARECVMSG>(m_receiveMessage)(socket, &message, &got,
                                                                       nullptr, nullptr);
        if (received != SOCKET_ERROR) {
            for (WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message); header != nullptr;
                 header = WSA_CMSG_NXTHDR(&message, header)) {
                if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
                    const auto* info = reinterpret_cast<const IN_PKTINFO*>(WSA_CMSG_DATA(header));
                    interfaceIndex = info->ipi_ifindex;
                }
            }
            if ((message.dwFlags & MSG_TRUNC) != 0) {
                ++m_ignored; // longer than any client message
                return Outcome::Quiet;
            }
        }
    } else {
        int fromLength = sizeof from;
        received = recvfrom(socket, reinterpret_cast<char*>(buffer.data()),
                            static_cast<int>(buffer.size()), 0, reinterpret_cast<sockaddr*>(&from),
                            &fromLength);
        got = received == SOCKET_ERROR ? 0 : static_cast<DWORD>(received);
    }
    if (received == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        // Too long for the buffer, or the news of an earlier datagram's failure (never ours:
        // nothing is sent from here): this datagram is lost, the next one read.
        if (error == WSAEMSGSIZE || error == WSAECONNRESET || error == WSAEWOULDBLOCK) {
            ++m_ignored;
            return Outcome::Quiet;
        }
        problem =
            DhcpPortProblem("reading UDP port 67 failed", SystemMessage(static_cast<DWORD>(error)));
        return Outcome::Failed;
    }
    return Take(std::span<const std::uint8_t>(buffer.data(), got), interfaceIndex,
                ntohl(from.sin_addr.s_addr), heard);
}
