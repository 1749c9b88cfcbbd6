#pragma once

#include "net/address_text.h"

#include <cstdlib>
#include <string_view>

// Addresses written as people write them, for tables of cases. A test's own text is always
// well formed; one that is not ends the test program at once.
inline Ipv4 Ip(std::string_view text) {
    const std::optional<Ipv4> address = ParseIpv4(text);
    if (!address) {
        std::abort();
    }
    return *address;
}

inline MacAddress Mac(std::string_view text) {
    const std::optional<MacAddress> mac = ParseMac(text);
    if (!mac) {
        std::abort();
    }
    return *mac;
}
