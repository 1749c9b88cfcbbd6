#include "net/echo_target.h"

#include "net/echo_error_win.h"

#include <winsock2.h>

#include <cstring>

bool ResolveEchoTarget(const std::string& host, std::uint32_t& address) {
    const unsigned long numeric = inet_addr(host.c_str());
    // INADDR_NONE is also the value of 255.255.255.255: the resolver gets to say that one.
    if (numeric != INADDR_NONE) {
        address = static_cast<std::uint32_t>(numeric);
        return true;
    }
    const hostent* entry = gethostbyname(host.c_str());
    if (entry == nullptr) {
        SetLastEchoError(EchoErrorFromResolver(WSAGetLastError()));
        return false;
    }
    if (entry->h_addrtype != AF_INET || entry->h_length != 4 || entry->h_addr_list == nullptr ||
        entry->h_addr_list[0] == nullptr) {
        SetLastEchoError(EchoError::HostNotFound); // a name with no IPv4 address
        return false;
    }
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    return true;
}
