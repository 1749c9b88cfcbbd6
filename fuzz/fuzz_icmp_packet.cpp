// What an ICMP socket hands back while it waits for the reply to one echo request: a packet of
// a raw socket (IP header first) and a message of a datagram socket (the ICMP message alone).
#include "net/icmp_reply_linux.h"

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace {

// 192.0.2.50, identifier 0x5151, sequence number 7: the request the seeds answer.
const EchoRequestKey kKey{htonl(0xC0000232u), 0x5151, 7};

// An outcome's echoed bytes lie inside the bytes judged, and an error carries none; reading
// each of them catches a bound taken too far.
void CheckOutcome(const std::optional<EchoOutcome>& outcome, std::span<const std::uint8_t> bytes) {
    if (!outcome) {
        return;
    }
    const bool inside = outcome->data.empty() || (outcome->data.data() >= bytes.data() &&
                                                  outcome->data.data() + outcome->data.size() <=
                                                      bytes.data() + bytes.size());
    if (!inside || (outcome->status != EchoError::None && !outcome->data.empty())) {
        __builtin_trap();
    }
    // A reply counts only from the address the request went to.
    if (outcome->status == EchoError::None && outcome->address != kKey.destination) {
        __builtin_trap();
    }
    const volatile std::uint8_t* data = outcome->data.data();
    for (std::size_t i = 0; i < outcome->data.size(); ++i) {
        (void)data[i];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    CheckOutcome(ParseRawIcmpPacket(bytes, kKey), bytes);
    CheckOutcome(ParseDatagramReply(bytes, kKey.destination, kKey), bytes);
    return 0;
}
