#pragma once

#include "devsim/frames.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace devsim {

// How the simulated device behaves, faults included.
struct DeviceConfig {
    MacAddress mac{0x02, 0x51, 0x00, 0x00, 0x00, 0x01};
    std::optional<Ipv4Address> address; // owned from the start when set
    bool silent = false;                // never sends anything
    bool corruptData = false;           // changes one byte of every echoed payload
    bool noArp = false;                 // never answers ARP, only echoes sent to its MAC
    std::string answerPattern;          // '1' answer, '0' ignore, per echo request, repeating
    int replyDelayMs = 0;               // echo replies leave this much later
};

// What the device does with one received frame.
struct Reaction {
    std::vector<std::uint8_t> reply; // empty: nothing to send
    bool isEchoReply = false;        // echo replies are the ones that may be delayed
    std::string note;                // one line for the log; empty for frames of no interest
};

// The device's behaviour, free of sockets: it takes the destination address of the first echo
// request sent to its hardware address as its own, then answers echo requests and ARP requests
// for that address.
class Device final {
public:
    explicit Device(DeviceConfig config) : m_config(std::move(config)) {}

    Reaction Receive(std::span<const std::uint8_t> frame);

    const std::optional<Ipv4Address>& Address() const { return m_config.address; }
    const MacAddress& Mac() const { return m_config.mac; }

private:
    Reaction ReceiveArp(const ArpRequest& request);
    Reaction ReceiveEcho(const EchoRequest& request);
    bool PatternAllows(std::uint64_t echoIndex) const;

    DeviceConfig m_config;
    std::uint64_t m_echoCount = 0;
    std::uint16_t m_nextIpId = 1;
};

} // namespace devsim
