#include "net/kernel_sweep.h"

#include <winsock2.h>

#include <ws2tcpip.h>

namespace {

// The discard service: a host that gets the datagram after all throws it away.
constexpr u_short kDiscardPort = 9;

} // namespace

std::size_t SendSweepDatagrams(std::span<const Ipv4> addresses) {
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket == INVALID_SOCKET) {
        return addresses.size(); // no sockets layer started, or out of resources
    }
    // Not blocking, so that a full buffer fails a send instead of holding the sweep up; left
    // blocking when refused, as the buffer of an empty datagram rarely fills.
    u_long nonBlocking = 1;
    ioctlsocket(socket, static_cast<long>(FIONBIO), &nonBlocking);
    std::size_t failed = 0;
    for (const Ipv4 address : addresses) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kDiscardPort);
        to.sin_addr.s_addr = htonl(address);
        if (sendto(socket, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
            SOCKET_ERROR) {
            ++failed;
        }
    }
    closesocket(socket);
    return failed;
}
