/*
 * Simulates a network device as a state machine that does no input or output of its own. Receive
 * turns an incoming frame into a Reaction, which holds a frame to send, a note for the log, both
 * or neither. PowerOn sets the timers for what the device sends unasked; after that the caller
 * asks NextDue when to come back and calls Due at that time to collect the frames. The two paths
 * share m_config.address, which a finished claim or a first echo request fills in, and m_claim,
 * which an ARP conflict can end.
 */
#include "devsim/device.h"

#include <algorithm>

namespace devsim {

namespace {

// The sequence number is in bytes 6 and 7 of the ICMP header, high byte first: 0x01 0x02 gives
// 258.
std::uint16_t EchoSequence(const EchoRequest& request) {
    return static_cast<std::uint16_t>((request.icmp[6] << 8) | request.icmp[7]);
}

// RFC 5227's counts; the waits are steps of the configuration (1 s there).
constexpr int kProbeCount = 3;
constexpr int kAnnounceCount = 2;
constexpr int kAnnounceWaitSteps = 2;
// A DHCP client that hears no offer asks again after 4 s, then 8, 16, 32 and 64 (RFC 2131
// 4.1), and on at 64 here.
constexpr int kDhcpFirstRetrySteps = 4;
constexpr int kDhcpLongestRetrySteps = 64;

Reaction Sent(std::vector<std::uint8_t> frame, std::string note) {
    Reaction reaction;
    reaction.reply = std::move(frame);
    reaction.note = std::move(note);
    return reaction;
}

} // namespace

Reaction Device::Receive(std::span<const std::uint8_t> frame) {
    if (const auto arp = ParseArpFrame(frame)) {
        return ReceiveArp(*arp);
    }
    if (const auto echo = ParseEchoRequest(frame)) {
        return ReceiveEcho(*echo);
    }
    return {};
}

Reaction Device::ReceiveArp(const ArpPacket& request) {
    // This comes before the filter below because an objection can also be a reply or a packet for
    // another target, and because a device that is still probing has no address yet, so the filter
    // would drop it.
    if (ObjectsToClaim(request)) {
        // NextDue and Due look only at Probing and Announcing, so this also stops the claim's
        // timer.
        m_claim = Claim::GaveUp;
        return Sent({}, "conflict: " + FormatMac(request.senderMac) + " wants " +
                            FormatIpv4(*m_config.claim) + " too; gives up the claim");
    }
    if (request.operation != ArpPacket::Operation::Request || !m_config.address ||
        request.targetIp != FromOctets(*m_config.address)) {
        return {};
    }
    Reaction reaction;
    reaction.note =
        "arp who-has " + FormatIpv4(request.targetIp) + " from " + FormatIpv4(request.senderIp);
    // The request is noted even when it gets no answer, so that the log shows it arrived. noArp
    // holds back ARP replies only; echo requests are still answered.
    if (m_config.silent || m_config.noArp) {
        reaction.note += m_config.silent ? ": silent" : ": no ARP";
        return reaction;
    }
    reaction.reply = BuildArpReply(m_config.mac, *m_config.address, request);
    reaction.note += ": answered";
    return reaction;
}

Reaction Device::ReceiveEcho(const EchoRequest& request) {
    // Like a real device, the simulated one sees only frames sent to its own hardware address.
    if (request.destinationMac != m_config.mac) {
        return {};
    }
    Reaction reaction;
    // A device without an address takes the one in the first echo request sent to its MAC,
    // provided it is unicast. This happens before the check for silence, so a silent device takes
    // it too.
    if (!m_config.address) {
        if (!IsUnicastAddress(request.destinationIp)) {
            reaction.note =
                "echo to " + FormatIpv4(request.destinationIp) + ": not an address to take";
            return reaction;
        }
        m_config.address = request.destinationIp;
        reaction.note = "took " + FormatIpv4(request.destinationIp) + "; ";
    } else if (request.destinationIp != *m_config.address) {
        return {};
    }

    // Requests that go unanswered are counted too. The pattern therefore follows the requests
    // received, not the replies sent; otherwise a 0 in it would hold the index in place and block
    // every later reply.
    const std::uint64_t index = m_echoCount++;
    reaction.note += "echo seq " + std::to_string(EchoSequence(request)) + " from " +
                     FormatIpv4(request.sourceIp);
    if (m_config.silent) {
        reaction.note += ": silent";
        return reaction;
    }
    if (!PatternAllows(index)) {
        reaction.note += ": skipped by the pattern";
        return reaction;
    }
    reaction.reply = BuildEchoReply(m_config.mac, *m_config.address, request, m_nextIpId++,
                                    m_config.corruptData);
    reaction.isEchoReply = true;
    reaction.note += m_config.corruptData ? ": answered with corrupted data" : ": answered";
    return reaction;
}

// While it probes, a device gives the address up when another says it holds it, or probes for
// it at the same time (RFC 5227 2.1.1).
bool Device::ObjectsToClaim(const ArpPacket& packet) const {
    // The device's own frames may come back to it and must not count as a rival's. The claim is
    // set whenever the state is Probing, as PowerOn enters it only then, so it can be read below.
    if (m_claim != Claim::Probing || packet.senderMac == m_config.mac) {
        return false;
    }
    const Ipv4 wanted = FromOctets(*m_config.claim);
    return packet.senderIp == wanted ||
           (KindOfArp(packet) == ArpKind::Probe && packet.targetIp == wanted);
}

void Device::PowerOn(Clock::time_point now) {
    // A silent device sends nothing unasked, so no timer is set for it.
    if (m_config.silent) {
        return;
    }
    m_poweredOn = now;
    m_startFramesDue = m_config.malformed || m_config.floodCount > 0;
    // A device configured with an address already owns it and skips the claim.
    if (m_config.claim && !m_config.address) {
        m_claim = Claim::Probing;
        m_claimDue = now;
    }
    if (m_config.dhcp || m_config.bootp) {
        m_dhcpDue = now;
    }
}

// Gives the earliest of the pending times, or nothing when none is set. It changes no state, so it
// can be asked again after each Receive or Due.
std::optional<Clock::time_point> Device::NextDue() const {
    std::optional<Clock::time_point> next;
    const auto consider = [&next](Clock::time_point due) {
        if (!next || due < *next) {
            next = due;
        }
    };
    if (m_startFramesDue) {
        consider(m_poweredOn);
    }
    if (m_claim == Claim::Probing || m_claim == Claim::Announcing) {
        consider(m_claimDue);
    }
    if (m_dhcpDue) {
        consider(*m_dhcpDue);
    }
    return next;
}

std::vector<Reaction> Device::Due(Clock::time_point now) {
    std::vector<Reaction> frames;
    if (m_startFramesDue && m_poweredOn <= now) {
        // Cleared at once, so the start frames go out a single time.
        m_startFramesDue = false;
        if (m_config.malformed) {
            frames.push_back(Sent(BuildTruncatedArp(m_config.mac), "sent a cut-off ARP frame"));
            frames.push_back(Sent(BuildOverrunningDhcp(m_config.mac),
                                  "sent a DHCP DISCOVER with an overrunning option"));
        }
        // Each from another locally administered MAC, for an address of the benchmarking
        // range 198.18.0.0/15. The MACs carry the last byte of the device's own, so that
        // floods of devices that differ in it come from different MACs.
        for (int i = 0; i < m_config.floodCount; ++i) {
            // The number is spread over the last three bytes of the MAC and over the address. For
            // i = 70000, which is 0x011170, the MAC ends in 01 11 70 and the address is
            // 198.19.17.112. Addresses repeat after 131072 frames, the MACs only after 16777216.
            const auto n = static_cast<std::uint32_t>(i);
            const MacAddress mac{0x02,
                                 0xF1,
                                 m_config.mac[5],
                                 static_cast<std::uint8_t>(n >> 16),
                                 static_cast<std::uint8_t>(n >> 8),
                                 static_cast<std::uint8_t>(n)};
            const Ipv4Address wanted{198, static_cast<std::uint8_t>(18 + ((n >> 16) & 1)),
                                     static_cast<std::uint8_t>(n >> 8),
                                     static_cast<std::uint8_t>(n)};
            frames.push_back(Sent(BuildArpRequest(mac, {0, 0, 0, 0}, wanted), ""));
        }
        if (m_config.floodCount > 0) {
            // One note on the last frame stands for the whole flood, which would otherwise fill
            // the log with a line per frame. The count check makes sure that there is a last
            // frame.
            frames.back().note = "flooded " + std::to_string(m_config.floodCount) + " probes";
        }
    }
    // A loop, because a late call may find several frames due; each one moves m_claimDue on or
    // ends the claim.
    while ((m_claim == Claim::Probing || m_claim == Claim::Announcing) && m_claimDue <= now) {
        frames.push_back(NextClaimFrame());
    }
    // NextDhcpFrame always sets a next time, so this loop ends only because that time moves past
    // `now`. Step() has to be greater than zero for that.
    while (m_dhcpDue && *m_dhcpDue <= now) {
        frames.push_back(NextDhcpFrame());
    }
    return frames;
}

Reaction Device::NextClaimFrame() {
    const Ipv4Address wanted = *m_config.claim;
    // One counter serves both phases and starts again when the announcements begin. With a step of
    // 1 s, probes go out at 0, 1 and 2 s after power-on and announcements at 4 and 6 s.
    ++m_claimFramesSent;
    if (m_claim == Claim::Probing) {
        if (m_claimFramesSent == kProbeCount) {
            m_claim = Claim::Announcing;
            m_claimFramesSent = 0;
            m_claimDue += kAnnounceWaitSteps * Step();
        } else {
            m_claimDue += Step();
        }
        return Sent(BuildArpRequest(m_config.mac, {0, 0, 0, 0}, wanted),
                    "probe for " + FormatIpv4(wanted));
    }
    // No one objected: the address is its own from the first announcement on.
    m_config.address = wanted;
    if (m_claimFramesSent == kAnnounceCount) {
        m_claim = Claim::Done;
    } else {
        m_claimDue += kAnnounceWaitSteps * Step();
    }
    return Sent(BuildArpRequest(m_config.mac, wanted, wanted),
                "announcement of " + FormatIpv4(wanted));
}

Reaction Device::NextDhcpFrame() {
    // The next time and `secs` are worked out from when this frame was due, not from when Due was
    // called, so a late call does not shift the schedule.
    const Clock::time_point due = *m_dhcpDue;
    DhcpAsk ask;
    ask.bootp = m_config.bootp;
    // One transaction for all of its retries, told apart from other devices' by the MAC.
    ask.xid = (std::uint32_t{m_config.mac[2]} << 24) | (std::uint32_t{m_config.mac[3]} << 16) |
              (std::uint32_t{m_config.mac[4]} << 8) | m_config.mac[5];
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(due - m_poweredOn);
    // `secs` is a 16-bit field; a longer wait stays at 65535 and does not wrap round to a small
    // number.
    ask.secs = static_cast<std::uint16_t>(std::min<long long>(seconds.count(), 0xFFFF));
    if (!ask.bootp) {
        ask.hostName = m_config.hostName;
        ask.vendorClass = m_config.vendorClass;
    }
    // m_dhcpSent is still the number sent before this one: 0 gives 4 steps, 1 gives 8, and 4 or
    // more give 64. Capping the shift keeps it from overflowing after many retries. With a step of
    // 1 s the asks fall at 0, 4, 12, 28, 60, 124 and 188 s.
    const int retrySteps =
        std::min(kDhcpFirstRetrySteps << std::min(m_dhcpSent, 4), kDhcpLongestRetrySteps);
    ++m_dhcpSent;
    m_dhcpDue = due + retrySteps * Step();
    return Sent(BuildDhcpAsk(m_config.mac, ask),
                ask.bootp ? "BOOTP request" : "DHCP DISCOVER " + std::to_string(m_dhcpSent));
}

bool Device::PatternAllows(std::uint64_t echoIndex) const {
    const std::string& pattern = m_config.answerPattern;
    if (pattern.empty()) {
        return true;
    }
    // The pattern repeats: with "110" requests 0 and 1 are answered, 2 is skipped and 3 is
    // answered again. Any character other than 1 means no answer.
    return pattern[echoIndex % pattern.size()] == '1';
}

} // namespace devsim
