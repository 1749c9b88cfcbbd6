#include "net/sockets_layer.h"

#include <winsock2.h>

namespace {

// Windows Sockets version 1.1, as the program has always asked for: all the echo series needs.
bool StartUpWinsock() {
    WSADATA data{};
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

void CleanUpWinsock() {
    WSACleanup();
}

constexpr SocketsLayer kWinsockLayer{&StartUpWinsock, &CleanUpWinsock};

} // namespace

const SocketsLayer& PlatformSocketsLayer() {
    return kWinsockLayer;
}

bool HostNameReadable() {
    char name[128];
    return gethostname(name, sizeof name) == 0;
}
