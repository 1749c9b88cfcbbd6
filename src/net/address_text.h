#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An IPv4 address in host byte order, so that masks and comparisons read naturally.
using Ipv4 = std::uint32_t;
using Ipv4Octets = std::array<std::uint8_t, 4>; // first octet first, as on the wire
using MacAddress = std::array<std::uint8_t, 6>;

// Strict dotted decimal: four numbers 0-255 of one to three digits, no sign, no blank and no
// leading zero (which other parsers read as octal).
std::optional<Ipv4> ParseIpv4(std::string_view text);
Ipv4Octets ToOctets(Ipv4 address);
Ipv4 FromOctets(const Ipv4Octets& octets);
// "%d.%d.%d.%d", every octet unsigned.
std::string FormatIpv4(const Ipv4Octets& octets);
std::string FormatIpv4(Ipv4 address);

// Six groups of two hexadecimal digits of either case, all joined by "-" or all by ":".
std::optional<MacAddress> ParseMac(std::string_view text);
// Which stations a hardware address names: a device's own, or none or a group of them. The
// one rule for a device's MAC address, for what the user types and what the tools accept.
enum class MacKind {
    Device,    // a unicast address
    Broadcast, // FF-FF-FF-FF-FF-FF: every station on the link
    Multicast, // another group address (the I/G bit, the lowest of the first octet, set)
    Zero,      // 00-00-00-00-00-00: no station's
};
MacKind KindOfMac(const MacAddress& mac);

// The 48 bits as one number, the first octet highest: a maker's block is a range of these, and
// it is a key to hash.
std::uint64_t MacNumber(const MacAddress& mac);

// Lower-case groups joined by "-"; any length, for what the kernel reports.
std::string FormatHardwareAddress(const std::uint8_t* bytes, std::size_t length);

// The prefix length of a mask whose ones are contiguous from the left.
std::optional<int> MaskPrefixLength(Ipv4 mask);
Ipv4 PrefixMask(int prefixLength);

// A decimal number in [minimum, maximum], digits only.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t minimum,
                                         std::uint32_t maximum);
