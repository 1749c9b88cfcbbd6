/*
 * Decodes a BOOTP or DHCP client's request from a datagram into a DhcpClientMessage. The fixed
 * part is checked first and gives the client's MAC and IP address; only when the magic cookie
 * follows does ReadOptions walk the options for the message type, the requested address and the
 * names. A field whose option is absent keeps its default, so the type stays Bootp when no message
 * type was read.
 */
#include "net/dhcp_client_message.h"

#include <algorithm>

namespace {

// The fixed fields read (RFC 2131, figure 1).
constexpr std::size_t kOpAt = 0;
constexpr std::size_t kHardwareTypeAt = 1;
constexpr std::size_t kHardwareLengthAt = 2;
constexpr std::size_t kClientIpAt = 12;  // ciaddr
constexpr std::size_t kClientMacAt = 28; // chaddr
constexpr std::size_t kCookieAt = kBootpFixedSize;

constexpr std::uint8_t kBootRequest = 1;
constexpr std::uint8_t kEthernetHardware = 1;
constexpr std::uint8_t kMagicCookie[] = {99, 130, 83, 99};

// The options read; the others are skipped.
constexpr std::uint8_t kPadOption = 0;
constexpr std::uint8_t kHostNameOption = 12;
constexpr std::uint8_t kRequestedIpOption = 50;
constexpr std::uint8_t kMessageTypeOption = 53;
constexpr std::uint8_t kVendorClassOption = 60;
constexpr std::uint8_t kEndOption = 255;

constexpr std::uint8_t kDhcpDiscover = 1;
constexpr std::uint8_t kDhcpRequest = 3;

// Needs at least four bytes; one caller checks the option's length, the other passes a span of
// exactly four.
Ipv4 Read32(std::span<const std::uint8_t> bytes) {
    return static_cast<Ipv4>(bytes[0]) << 24 | static_cast<Ipv4>(bytes[1]) << 16 |
           static_cast<Ipv4>(bytes[2]) << 8 | static_cast<Ipv4>(bytes[3]);
}

// Only NULs at the end are removed, one inside the text stays. A value of nothing but NULs becomes
// empty, so a later option of the same code can still fill the field.
std::string Text(std::span<const std::uint8_t> bytes) {
    std::string text(bytes.begin(), bytes.end());
    // Some clients count the C string's terminator in the option's length.
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

// An option is a code byte, a length byte and the value. Pad and end are single bytes without a
// length, so they must be handled before the length is read.
void ReadOptions(std::span<const std::uint8_t> options, DhcpClientMessage& message) {
    bool typed = false;
    std::size_t at = 0;
    while (at < options.size()) {
        const std::uint8_t code = options[at];
        if (code == kEndOption) {
            break;
        }
        if (code == kPadOption) {
            ++at;
            continue;
        }
        // The first test guarantees two bytes from `at` on, so the subtraction in the second
        // cannot wrap. With 10 bytes and `at` 6, a length of 2 just fits and 3 is cut.
        if (at + 1 >= options.size() || options[at + 1] > options.size() - at - 2) {
            message.optionsCut = true;
            break;
        }
        const std::span<const std::uint8_t> value = options.subspan(at + 2, options[at + 1]);
        // Moving on before the code is examined means that unknown options and those of an
        // unexpected length are skipped too.
        at += 2 + value.size();
        // A value given twice is taken the first time.
        if (code == kMessageTypeOption && value.size() == 1 && !typed) {
            typed = true;
            message.type = value[0] == kDhcpDiscover  ? DhcpClientMessage::Type::Discover
                           : value[0] == kDhcpRequest ? DhcpClientMessage::Type::Request
                                                      : DhcpClientMessage::Type::Other;
        } else if (code == kRequestedIpOption && value.size() == 4 && message.requestedIp == 0) {
            message.requestedIp = Read32(value);
        } else if (code == kHostNameOption && message.hostName.empty()) {
            message.hostName = Text(value);
        } else if (code == kVendorClassOption && message.vendorClass.empty()) {
            message.vendorClass = Text(value);
        }
    }
}

} // namespace

std::optional<DhcpClientMessage> ParseDhcpClientMessage(std::span<const std::uint8_t> bytes) {
    // The size test stands first so that the fixed fields can be read without further checks.
    if (bytes.size() < kBootpFixedSize || bytes[kOpAt] != kBootRequest ||
        bytes[kHardwareTypeAt] != kEthernetHardware || bytes[kHardwareLengthAt] != 6) {
        return std::nullopt;
    }
    DhcpClientMessage message;
    std::copy_n(bytes.begin() + kClientMacAt, message.clientMac.size(), message.clientMac.begin());
    message.clientIp = Read32(bytes.subspan(kClientIpAt, 4));
    // Without the cookie it is plain BOOTP, its vendor area not in DHCP's options format.
    if (bytes.size() >= kCookieAt + sizeof kMagicCookie &&
        std::equal(std::begin(kMagicCookie), std::end(kMagicCookie), bytes.begin() + kCookieAt)) {
        // Options start at 236 + 4 = 240. A message that ends before that is still accepted, with
        // its fixed fields alone.
        ReadOptions(bytes.subspan(kCookieAt + sizeof kMagicCookie), message);
    }
    return message;
}
