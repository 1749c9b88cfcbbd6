#pragma once

#include "net/address_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What a client says of itself in a BOOTP (RFC 951) or DHCP (RFC 2131) message to the servers,
// the UDP datagram's payload as a socket receives it: a device with no address yet asking for
// one, and often naming itself.
struct DhcpClientMessage {
    enum class Type {
        Bootp,    // a BOOTP request: no DHCP message type at all
        Discover, // DHCPDISCOVER: looking for a server
        Request,  // DHCPREQUEST: asking for an offered or a former address
        Other,    // decline, release, inform, or a type unknown
    };
    Type type = Type::Bootp;
    MacAddress clientMac{};  // chaddr
    Ipv4 clientIp = 0;       // ciaddr: the address it holds, 0 when it holds none
    Ipv4 requestedIp = 0;    // option 50: the address it asks for, 0 when unsaid
    std::string hostName;    // option 12, as sent (show it escaped); empty when unsaid
    std::string vendorClass; // option 60, as sent (show it escaped); empty when unsaid
    bool optionsCut = false; // an option ran past the message's end: the rest was not read
};

// The fixed part before the options: op to file (236 bytes), then the magic cookie.
inline constexpr std::size_t kBootpFixedSize = 236;

// The client's message at the start of `bytes`, or nothing when they are shorter than the fixed
// part, a server's reply, or not for Ethernet. Options are read up to the end option or the end
// of the bytes; one that runs past it is dropped with all after it, and optionsCut says so.
std::optional<DhcpClientMessage> ParseDhcpClientMessage(std::span<const std::uint8_t> bytes);
