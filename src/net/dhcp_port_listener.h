#pragma once

#include "net/address_text.h"
#include "net/dhcp_client_message.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The DHCP servers' port, UDP 67, listened on as a server would but never answered from: where
// the system offers no way to read the link's frames (Windows without a capture driver), the
// requests of clients still without an address are how such devices can be heard at all.
// The port is taken only when nothing else holds it; it is never shared, so a DHCP server of
// this computer keeps its requests and Quillon says it cannot hear them.

inline constexpr std::uint16_t kDhcpServerPort = 67;

// One client message that came to the port.
struct DhcpPortMessage {
    DhcpClientMessage message;
    unsigned interfaceIndex = 0; // the interface it came in on; 0 when the system did not say
    Ipv4 source = 0;             // the sender's address; 0.0.0.0 from a client without one
};

class DhcpPortListener final {
public:
    DhcpPortListener() = default;
    ~DhcpPortListener();
    DhcpPortListener(const DhcpPortListener&) = delete;
    DhcpPortListener& operator=(const DhcpPortListener&) = delete;

    // Binds UDP port 67 on every address of this computer for itself alone. Empty, or one
    // line saying why not: the port held by another program, or the system's error.
    std::string Open();

    enum class Outcome {
        Heard,  // `heard` holds a client message
        Quiet,  // nothing came in the time, or only what is no client message
        Failed, // the socket stopped working: `problem` says why, and nothing more comes
    };
    // Waits at most `wait` for a datagram and reads it. A datagram that is not a client's
    // BOOTP or DHCP message is counted in Ignored.
    Outcome Receive(std::chrono::milliseconds wait, DhcpPortMessage& heard, std::string& problem);

    std::uint64_t Ignored() const { return m_ignored; }

private:
    // The client message in `datagram`, into `heard`; Quiet, counted, when it is none.
    Outcome Take(std::span<const std::uint8_t> datagram, unsigned interfaceIndex, Ipv4 source,
                 DhcpPortMessage& heard);

    // A datagram larger than any client message read here: BOOTP's 300 bytes, DHCP's usual
    // 576, and long option lists up to a full Ethernet frame.
    static constexpr std::size_t kLargestDatagram = 2048;

    // The socket: a SOCKET on Windows, a file descriptor elsewhere.
    static constexpr std::uintptr_t kClosed = ~std::uintptr_t{0};
    std::uintptr_t m_socket = kClosed;
    void* m_receiveMessage = nullptr; // Windows' WSARecvMsg, found when the socket is opened
    std::uint64_t m_ignored = 0;
};

// The line said when the port is held by another program.
std::string DhcpPortHeldProblem();
// The line said when `what` failed for another reason, the system's `why`.
std::string DhcpPortProblem(const std::string& what, const std::string& why);
