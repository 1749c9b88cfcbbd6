#pragma once

#include "net/address_text.h"
#include "net/arp_packet.h"
#include "net/dhcp_client_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The lines the listen helper writes on its standard output, one for each thing it heard or
// did, and their parser: the program reads them as it reads any outside input, so a line that
// does not parse is dropped whole. Fields are separated by one space; text from the wire is
// escaped so that no byte of it can reach a terminal or split a line:
//
//   quillon-listen 1                                      first line: the format's version
//   listening <if> <mac> <address>/<prefix>               a socket open on interface <if>
//   arp <if> <kind> <sender mac> <sender ip> <target mac> <target ip>
//   dhcp <if> <type> <client mac> <ciaddr> <requested ip> <host name> <vendor class>
//   swept <if> <asked>                                    the sweep of <if> is over
//   end <frames> <ignored>                                the last line: frames heard, and
//                                                         those ignored as malformed
//
// <if> is the interface's index; MACs are six lower-case pairs joined by "-"; <kind> is one of
// probe, announcement, gratuitous-reply, request, reply (KindOfArp); <type> one of bootp,
// discover, request, other. Host name and vendor class: "-" when unsaid, otherwise the bytes
// with every byte outside "!" to "~", and "%", written as "%" and two upper-case hex digits
// (a name that is just "-" is written "%2D").

inline constexpr std::string_view kHeardLinesHeader = "quillon-listen 1";
// The longest line the helper writes: two texts of 255 bytes, each byte escaped, and the rest.
inline constexpr std::size_t kLongestHeardLine = 2 * 255 * 3 + 160;

struct HeardHeader {
    int version = 1;
};
struct HeardListening {
    unsigned interfaceIndex = 0;
    MacAddress mac{};
    Ipv4 local = 0;
    int prefixLength = 0;
};
struct HeardArp {
    unsigned interfaceIndex = 0;
    ArpKind kind = ArpKind::Request;
    ArpPacket packet;
};
struct HeardDhcp {
    unsigned interfaceIndex = 0;
    DhcpClientMessage message; // optionsCut is not carried
};
struct HeardSwept {
    unsigned interfaceIndex = 0;
    std::uint32_t asked = 0;
};
struct HeardEnd {
    std::uint64_t frames = 0;
    std::uint64_t ignored = 0;
};
using HeardLine =
    std::variant<HeardHeader, HeardListening, HeardArp, HeardDhcp, HeardSwept, HeardEnd>;

// The line for `heard`, without its line break. Texts longer than 255 bytes are cut there.
std::string HeardLineText(const HeardLine& heard);

// The line's meaning, or nothing when it is not one of the lines above exactly (a line break
// at its end is not part of it).
std::optional<HeardLine> ParseHeardLine(std::string_view line);

// The escaped form of `text` as the lines carry it, and back; nothing for a malformed one.
std::string EscapeHeardText(std::string_view text);
std::optional<std::string> UnescapeHeardText(std::string_view escaped);
