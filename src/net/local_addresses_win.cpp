#include "net/local_addresses.h"

// In this order: the adapter list's types need the sockets' ones.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <cstring>

namespace {

bool HostNameReadable() {
    char name[128];
    return gethostname(name, sizeof name) == 0;
}

// The host name's lookup misses secondary addresses and lists the rest in no useful order.
// The adapter list gives every IPv4 address of every adapter that is up, loopback excepted,
// in the system's adapter order.
std::vector<Ipv4Octets> UpAdapterAddresses() {
    std::vector<Ipv4Octets> found;
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                             GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
    // The list can grow between the call that sizes it and the one that fills it: try again.
    std::vector<unsigned char> buffer(16 * 1024);
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        auto size = static_cast<ULONG>(buffer.size());
        result =
            GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        if (result == ERROR_BUFFER_OVERFLOW) {
            buffer.resize(size);
        }
    }
    if (result != NO_ERROR) {
        return found; // no list: no address, which readiness reports to the user
    }
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) {
            continue;
        }
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
             unicast != nullptr; unicast = unicast->Next) {
            const SOCKADDR* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET) {
                continue;
            }
            sockaddr_in ipv4{};
            std::memcpy(&ipv4, address, sizeof ipv4);
            Ipv4Octets octets{};
            std::memcpy(octets.data(), &ipv4.sin_addr.s_addr, octets.size());
            found.push_back(octets);
        }
    }
    return found;
}

} // namespace

LocalAddressSource SystemLocalAddressSource() {
    return {&HostNameReadable, &UpAdapterAddresses};
}
