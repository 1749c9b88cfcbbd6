#include "net/kernel_sweep.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The discard service: a host that gets the datagram after all throws it away.
constexpr std::uint16_t kDiscardPort = 9;

} // namespace

std::size_t SendSweepDatagrams(std::span<const Ipv4> addresses) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return addresses.size(); // out of descriptors or memory: the round goes unasked
    }
    std::size_t failed = 0;
    for (const Ipv4 address : addresses) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kDiscardPort);
        to.sin_addr.s_addr = htonl(address);
        // An empty datagram is enough to make the system resolve the address. EAGAIN (the
        // socket's buffer full of datagrams waiting for their answers) and unreachable
        // networks both leave the address unasked.
        if (sendto(fd, nullptr, 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
            ++failed;
        }
    }
    close(fd);
    return failed;
}
