// IPv4 addresses, MAC addresses and numbers as users, lists and tools write them.
#include "net/address_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<Ipv4> address = ParseIpv4(text)) {
        // What is accepted is written back the same way and read back the same.
        if (ParseIpv4(FormatIpv4(*address)) != address) {
            __builtin_trap();
        }
    }
    if (const std::optional<MacAddress> mac = ParseMac(text)) {
        if (ParseMac(FormatHardwareAddress(mac->data(), mac->size())) != mac) {
            __builtin_trap();
        }
    }
    if (const std::optional<std::uint32_t> number = ParseNumber(text, 1, 9999)) {
        if (*number < 1 || *number > 9999) {
            __builtin_trap();
        }
    }
    return 0;
}
