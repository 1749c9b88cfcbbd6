// Holds a UDP port on every address of the network namespace it runs in, as another program of
// the computer would (a DHCP server holding port 67), until it is ended by a signal:
//
//   hold_udp_port <port> <file>
//
// Once the port is bound it writes "held" to <file>, so that a lab's script waits for that
// rather than for a time. Exit 1, saying why, when the port cannot be bound.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: hold_udp_port <port> <file>\n", stderr);
        return 2;
    }
    const long port = std::strtol(argv[1], nullptr, 10);
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "hold_udp_port: %s is not a port\n", argv[1]);
        return 2;
    }
    const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (holder < 0) {
        std::fprintf(stderr, "hold_udp_port: socket: %s\n", std::strerror(errno));
        return 1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "hold_udp_port: bind to port %ld: %s\n", port, std::strerror(errno));
        return 1;
    }
    std::FILE* ready = std::fopen(argv[2], "w");
    if (ready == nullptr || std::fputs("held", ready) < 0 || std::fclose(ready) != 0) {
        std::fprintf(stderr, "hold_udp_port: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    for (;;) {
        pause(); // until a signal ends the process
    }
}
