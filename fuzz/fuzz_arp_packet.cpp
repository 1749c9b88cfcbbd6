// ARP packets as a packet socket hands them over: anything a station on the link sends.
#include "net/arp_packet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<ArpPacket> packet = ParseArpPacket(bytes);
    if (!packet) {
        return 0;
    }
    // A packet taken is the first 28 bytes, and written again it is the same bytes.
    const auto written = ArpPacketBytes(*packet);
    if (!std::equal(written.begin(), written.end(), bytes.begin())) {
        __builtin_trap();
    }
    const std::optional<Ipv4> held = HeldAddress(*packet);
    if (KindOfArp(*packet) == ArpKind::Probe && held) {
        __builtin_trap(); // a probe's sender holds nothing yet
    }
    return 0;
}
