#include "devsim/device.h"

namespace devsim {

namespace {

std::uint16_t EchoSequence(const EchoRequest& request) {
    return static_cast<std::uint16_t>((request.icmp[6] << 8) | request.icmp[7]);
}

} // namespace

Reaction Device::Receive(std::span<const std::uint8_t> frame) {
    if (const auto arp = ParseArpRequest(frame)) {
        return ReceiveArp(*arp);
    }
    if (const auto echo = ParseEchoRequest(frame)) {
        return ReceiveEcho(*echo);
    }
    return {};
}

Reaction Device::ReceiveArp(const ArpRequest& request) {
    if (!m_config.address || request.targetIp != *m_config.address) {
        return {};
    }
    Reaction reaction;
    reaction.note =
        "arp who-has " + FormatIpv4(request.targetIp) + " from " + FormatIpv4(request.senderIp);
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

bool Device::PatternAllows(std::uint64_t echoIndex) const {
    const std::string& pattern = m_config.answerPattern;
    if (pattern.empty()) {
        return true;
    }
    return pattern[echoIndex % pattern.size()] == '1';
}

} // namespace devsim
