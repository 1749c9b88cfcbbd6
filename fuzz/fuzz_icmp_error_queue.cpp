// An entry of an ICMP datagram socket's error queue: the start of the request it is about and
// the control messages that came with it. The input's first byte is the request's length (cut
// to what follows), the request comes next, the control messages fill the rest.
#include "net/icmp_reply_linux.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// 192.0.2.50, identifier 0x5151, sequence number 7: the request the seeds are about.
const EchoRequestKey kKey{htonl(0xC0000232u), 0x5151, 7};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t requestSize = std::min<std::size_t>(data[0], size - 1);
    // Each part in a buffer of its own and of its exact size, so that a read past either end
    // is caught.
    const std::vector<std::uint8_t> request(data + 1, data + 1 + requestSize);
    const std::vector<std::uint8_t> control(data + 1 + requestSize, data + size);
    const std::optional<EchoOutcome> outcome = ParseQueuedError(request, control, kKey);
    // An error from the queue never carries echoed data.
    if (outcome && !outcome->data.empty()) {
        __builtin_trap();
    }
    return 0;
}
