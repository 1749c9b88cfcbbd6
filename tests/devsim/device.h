#pragma once

#include "devsim/frames.h"

#include <chrono>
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

    // What it sends on its own as it powers on, as real devices do.
    std::optional<Ipv4Address> claim; // probes for it, then announces it and owns it (RFC 5227)
    bool dhcp = false;                // asks the DHCP servers for an address, again and again
    bool bootp = false;               // ... with plain BOOTP requests instead
    std::string hostName;             // names itself in its DHCP requests (option 12)
    std::string vendorClass;          // and its kind (option 60)
    bool malformed = false;           // first sends a cut-off ARP frame and an overrunning option
    int floodCount = 0;               // first sends this many probes, each from another MAC
    int stepMs = 1000; // between probes; announcements and DHCP retries wait a few steps
};

using Clock = std::chrono::steady_clock;

// What the device does with one received frame.
struct Reaction {
    std::vector<std::uint8_t> reply; // empty: nothing to send
    bool isEchoReply = false;        // echo replies are the ones that may be delayed
    std::string note;                // one line for the log; empty for frames of no interest
};

// The device's behaviour, free of sockets and of the clock: it takes the destination address of
// the first echo request sent to its hardware address as its own, then answers echo requests and
// ARP requests for that address. Powered on, it also sends what its configuration says, each
// frame when it is due.
class Device final {
public:
    explicit Device(DeviceConfig config) : m_config(std::move(config)) {}

    Reaction Receive(std::span<const std::uint8_t> frame);

    // Starts what the device sends on its own, the first frames due at once.
    void PowerOn(Clock::time_point now);
    // When the next frame of its own is due; nothing when it has no more to send.
    std::optional<Clock::time_point> NextDue() const;
    // The frames of its own due by `now`, in order.
    std::vector<Reaction> Due(Clock::time_point now);

    const std::optional<Ipv4Address>& Address() const { return m_config.address; }
    const MacAddress& Mac() const { return m_config.mac; }

private:
    // Where its claim of an address stands: RFC 5227's three probes, then two announcements.
    enum class Claim { None, Probing, Announcing, Done, GaveUp };

    Reaction ReceiveArp(const ArpPacket& packet);
    Reaction ReceiveEcho(const EchoRequest& request);
    bool PatternAllows(std::uint64_t echoIndex) const;
    bool ObjectsToClaim(const ArpPacket& packet) const;
    Reaction NextClaimFrame();
    Reaction NextDhcpFrame();
    Clock::duration Step() const { return std::chrono::milliseconds(m_config.stepMs); }

    DeviceConfig m_config;
    std::uint64_t m_echoCount = 0;
    std::uint16_t m_nextIpId = 1;

    Clock::time_point m_poweredOn{};
    bool m_startFramesDue = false; // the malformed frames and the flood, sent once at power-on
    Claim m_claim = Claim::None;
    int m_claimFramesSent = 0;
    Clock::time_point m_claimDue{};
    std::optional<Clock::time_point> m_dhcpDue;
    int m_dhcpSent = 0;
};

} // namespace devsim
