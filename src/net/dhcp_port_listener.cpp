/*
 * Holds the listener's code that needs no system calls: the wording of its problem lines, and
 * Take, which turns a received datagram into a client message or counts it as ignored.
 */
#include "net/dhcp_port_listener.h"

std::string DhcpPortHeldProblem() {
    return "UDP port 67 is in use by another program (a DHCP server?), so devices without an "
           "address cannot be heard";
}

std::string DhcpPortProblem(const std::string& what, const std::string& why) {
    return "devices without an address cannot be heard: " + what + " (" + why + ")";
}

DhcpPortListener::Outcome DhcpPortListener::Take(std::span<const std::uint8_t> datagram,
                                                 unsigned interfaceIndex, Ipv4 source,
                                                 DhcpPortMessage& heard) {
    const std::optional<DhcpClientMessage> message = ParseDhcpClientMessage(datagram);
    if (!message) {
        ++m_ignored; // a server's reply, or not BOOTP at all
        return Outcome::Quiet;
    }
    // `heard` is written only from here on, so a Quiet outcome leaves its former content.
    heard.message = *message;
    heard.interfaceIndex = interfaceIndex;
    heard.source = source;
    return Outcome::Heard;
}
