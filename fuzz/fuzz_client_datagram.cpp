// The IPv4 datagrams the listen tool's filter lets through: anything a station on the link
// sends as UDP to the BOOTP and DHCP ports, and what it sends as IPv4 at all.
#include "tools/helpers/client_datagram.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> ip(data, size);
    const auto payload = ClientDatagram(ip);
    // The payload lies within the bytes given.
    if (payload && !payload->empty() &&
        (payload->data() < data || payload->data() + payload->size() > data + size)) {
        __builtin_trap();
    }
    return 0;
}
