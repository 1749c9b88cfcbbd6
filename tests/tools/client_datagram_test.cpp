/*
 * Builds IPv4 datagrams byte by byte and checks what ClientDatagram makes of them. Each refusal
 * case starts from a well-formed datagram and spoils one property, so that a failure points at one
 * check. The outcome is either a refusal or a payload, which may be empty, and payloads are
 * compared by size alone.
 */
#include "tools/helpers/client_datagram.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An IPv4 datagram of UDP from port 68 to `port` carrying `payload` bytes of 0xAB; `extra`
// bytes of IPv4 options in the header.
std::vector<std::uint8_t> Datagram(std::uint16_t port, std::size_t payload, std::size_t extra = 0) {
    // `extra` must be a multiple of 4 and at most 40, because the header length is stored in four
    // bits as a count of 32-bit words.
    const std::size_t header = 20 + extra;
    const std::size_t udp = 8 + payload;
    std::vector<std::uint8_t> bytes(header + udp, 0);
    // Version 4 goes in the high half, the word count in the low: 20 bytes give 0x45, 28 give
    // 0x47.
    bytes[0] = static_cast<std::uint8_t>(0x40 | header / 4);
    // Lengths and ports are big-endian. A payload of 300 makes 328 bytes in all, stored as 0x01
    // 0x48. Both checksums stay zero.
    bytes[2] = static_cast<std::uint8_t>((header + udp) >> 8);
    bytes[3] = static_cast<std::uint8_t>(header + udp);
    bytes[9] = kUdpProtocol;
    bytes[header + 1] = 68;
    bytes[header + 2] = static_cast<std::uint8_t>(port >> 8);
    bytes[header + 3] = static_cast<std::uint8_t>(port);
    bytes[header + 4] = static_cast<std::uint8_t>(udp >> 8);
    bytes[header + 5] = static_cast<std::uint8_t>(udp);
    std::fill(bytes.begin() + static_cast<long>(header + 8), bytes.end(), 0xAB);
    return bytes;
}

TEST(ClientDatagramTest, TakesTheClientsPayloadAndNothingElse) {
    using Bytes = std::vector<std::uint8_t>;
    // Both helpers take the bytes by value, so each case alters its own copy.
    const auto changed = [](Bytes bytes, std::size_t at, std::uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    const auto cut = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    Bytes padded = Datagram(67, 300);
    padded.insert(padded.end(), 18, 0); // a frame's padding after the datagram
    // Offsets 24 and 25 hold the UDP length when there are no options: 0x09 turns 308 into 2356,
    // and 0 with 7 gives 7, one below the UDP header's 8.
    const struct {
        const char* what;
        Bytes bytes;
        std::optional<std::size_t> payload; // nothing: refused
    } cases[] = {
        {"to the servers", Datagram(67, 300), 300},
        {"with IPv4 options", Datagram(67, 300, 8), 300},
        {"padded", padded, 300},
        {"a server's answer", Datagram(68, 300), 0},
        {"another port", Datagram(53, 300), std::nullopt},
        {"not UDP", changed(Datagram(67, 300), 9, 6), std::nullopt},
        {"IPv6", changed(Datagram(67, 300), 0, 0x65), std::nullopt},
        {"a header shorter than 20", changed(Datagram(67, 300), 0, 0x44), std::nullopt},
        {"a later fragment", changed(Datagram(67, 300), 7, 0x10), std::nullopt},
        {"total length past the bytes", changed(Datagram(67, 300), 2, 0x09), std::nullopt},
        {"UDP length past the datagram", changed(Datagram(67, 300), 24, 0x09), std::nullopt},
        {"UDP length under its header", changed(changed(Datagram(67, 300), 24, 0), 25, 7),
         std::nullopt},
        {"cut in the UDP header", cut(Datagram(67, 0), 24), std::nullopt},
        {"nothing", Bytes(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto payload = ClientDatagram(c.bytes);
        // Stops here on a mismatch, so the expected size below is read only when there is one.
        ASSERT_EQ(payload.has_value(), c.payload.has_value()) << c.what;
        if (payload) {
            EXPECT_EQ(payload->size(), *c.payload) << c.what;
        }
    }
}

} // namespace
