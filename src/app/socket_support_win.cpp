#include "app/socket_support.h"

#include <winsock2.h>

namespace {

// Releases the sockets layer when the process ends, once it has been started.
struct SocketSupport final {
    bool started = false;
    ~SocketSupport() {
        if (started) {
            WSACleanup();
        }
    }
};
SocketSupport g_socketSupport;

} // namespace

bool StartSocketSupport() {
    // Version 1.1 exactly, as the program has always asked for: a layer that grants another
    // version is released again and counts as a failure.
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        return false;
    }
    if (LOBYTE(data.wVersion) != 1 || HIBYTE(data.wVersion) != 1) {
        WSACleanup();
        return false;
    }
    g_socketSupport.started = true;
    return true;
}
