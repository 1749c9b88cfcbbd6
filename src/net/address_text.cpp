/*
 * Converts IPv4 addresses, prefix masks, MAC addresses and bounded decimal numbers between text,
 * octets and integers, and sorts MAC addresses by kind. The parsers return nullopt at the first
 * length or character that breaks the format, so a caller gets a complete value or none. ParseIpv4
 * splits at the dots and leaves each part to ParseNumber, while formatting an integer address goes
 * through its octets. No function keeps state between calls.
 */
#include "net/address_text.h"

#include <algorithm>

#include <bit>
#include <cstdio>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A digit gives 0 to 15, so callers can recognise any other character by the negative result.
int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t minimum,
                                         std::uint32_t maximum) {
    // At most nine digits keep the value at 999999999 or below, so the multiplication in the loop
    // cannot overflow 32 bits and the range needs checking only once, at the end. "0" passes, "07"
    // does not.
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < minimum || value > maximum) {
        return std::nullopt;
    }
    return value;
}

std::optional<Ipv4> ParseIpv4(std::string_view text) {
    Ipv4 address = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find('.');
        const bool last = part == 3;
        // The first three parts need a dot after them and the fourth must have none: "1.2.3" fails
        // at its third part, "1.2.3.4.5" at its fourth.
        if (last != (dot == std::string_view::npos)) {
            return std::nullopt;
        }
        const std::string_view digits = last ? text : text.substr(0, dot);
        if (digits.size() > 3) {
            return std::nullopt;
        }
        const std::optional<std::uint32_t> value = ParseNumber(digits, 0, 255);
        if (!value) {
            return std::nullopt;
        }
        address = (address << 8) | *value;
        if (!last) {
            text.remove_prefix(dot + 1);
        }
    }
    return address;
}

Ipv4Octets ToOctets(Ipv4 address) {
    return {static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
            static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
}

Ipv4 FromOctets(const Ipv4Octets& octets) {
    return (Ipv4{octets[0]} << 24) | (Ipv4{octets[1]} << 16) | (Ipv4{octets[2]} << 8) |
           Ipv4{octets[3]};
}

std::string FormatIpv4(const Ipv4Octets& octets) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int{octets[0]}, int{octets[1]}, int{octets[2]},
                  int{octets[3]});
    return text;
}

std::string FormatIpv4(Ipv4 address) {
    return FormatIpv4(ToOctets(address));
}

std::optional<MacAddress> ParseMac(std::string_view text) {
    // The exact length, six pairs and five separators, is tested first and makes every index below
    // valid; the last pair sits at 15 and 16.
    if (text.size() != 17 || (text[2] != '-' && text[2] != ':')) {
        return std::nullopt;
    }
    const char separator = text[2];
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const std::size_t at = i * 3;
        if (i > 0 && text[at - 1] != separator) {
            return std::nullopt;
        }
        const int high = HexValue(text[at]);
        const int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        mac[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return mac;
}

std::string FormatHardwareAddress(const std::uint8_t* bytes, std::size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) {
            text += '-';
        }
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::optional<int> MaskPrefixLength(Ipv4 mask) {
    const Ipv4 inverted = ~mask;
    // The host part is all ones below the mask: adding one makes it a single bit.
    if ((inverted & (inverted + 1)) != 0) {
        return std::nullopt;
    }
    return std::popcount(mask);
}

Ipv4 PrefixMask(int prefixLength) {
    // Zero is a case of its own because shifting a 32-bit value by 32 is undefined. The length
    // must not exceed 32, or the shift count turns negative. 24 shifts by 8 and gives 0xFFFFFF00.
    return prefixLength <= 0 ? 0 : ~Ipv4{0} << (32 - prefixLength);
}

std::uint64_t MacNumber(const MacAddress& mac) {
    std::uint64_t number = 0;
    for (const std::uint8_t octet : mac) {
        number = number << 8 | octet;
    }
    return number;
}

MacKind KindOfMac(const MacAddress& mac) {
    const auto all = [&](std::uint8_t octet) {
        return std::all_of(mac.begin(), mac.end(),
                           [&](std::uint8_t each) { return each == octet; });
    };
    // Broadcast has to be tested before multicast, since 0xFF has the group bit set too.
    if (all(0xFF)) {
        return MacKind::Broadcast;
    }
    if ((mac[0] & 0x01) != 0) {
        return MacKind::Multicast;
    }
    return all(0x00) ? MacKind::Zero : MacKind::Device;
}
