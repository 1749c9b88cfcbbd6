/*
 * Resolves echo target text to an IPv4 address, trying numeric text first so that it never reaches
 * the resolver. The address is written only on success.
 */
#include "net/echo_target.h"

#include "net/echo_error_posix.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

bool ResolveEchoTarget(const std::string& host, std::uint32_t& address) {
    in_addr numeric{};
    if (inet_aton(host.c_str(), &numeric) != 0) {
        address = numeric.s_addr;
        return true;
    }

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM; // one entry per address, not one per socket type
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        // EAI_SYSTEM means the real cause is in errno; the other resolver codes all count as an
        // unknown name.
        SetLastEchoError(rc == EAI_SYSTEM ? EchoErrorFromErrno(errno) : EchoError::HostNotFound);
        if (found != nullptr) {
            freeaddrinfo(found);
        }
        return false;
    }
    sockaddr_in first{};
    // Only the first entry is used, copied out before the list is freed.
    std::memcpy(&first, found->ai_addr, sizeof first);
    freeaddrinfo(found);
    address = first.sin_addr.s_addr;
    return true;
}
