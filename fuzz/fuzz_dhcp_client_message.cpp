// BOOTP and DHCP messages to the servers' port: anything a station on the link broadcasts.
#include "net/dhcp_client_message.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<DhcpClientMessage> message =
        ParseDhcpClientMessage(std::span<const std::uint8_t>(data, size));
    // An option's value is at most 255 bytes, and nothing is read past the message.
    if (message && (message->hostName.size() > 255 || message->vendorClass.size() > 255)) {
        __builtin_trap();
    }
    return 0;
}
