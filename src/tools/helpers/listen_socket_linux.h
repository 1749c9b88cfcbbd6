#pragma once

#include "net/address_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// One frame as a listening socket received it, the link-layer header taken off.
struct ReceivedFrame {
    std::uint16_t protocol = 0; // the EtherType, host order: ARP or IPv4
    bool outgoing = false;      // sent by this computer
    std::array<std::uint8_t, 2048> storage{};
    std::size_t size = 0; // of the frame as received, at most the storage's

    std::span<const std::uint8_t> Bytes() const { return {storage.data(), size}; }
};

// A packet socket on one interface that hears only ARP and the UDP datagrams to ports 67 and
// 68 (BOOTP and DHCP), through a classic BPF filter that is attached before the socket is bound
// and then locked, so that nothing else is ever heard, and that sends ARP to the broadcast
// address. Opening it needs CAP_NET_RAW; once open it needs nothing.
class ListenSocket final {
public:
    ListenSocket() = default;
    ListenSocket(const ListenSocket&) = delete;
    ListenSocket& operator=(const ListenSocket&) = delete;
    ListenSocket(ListenSocket&& other) noexcept;
    ListenSocket& operator=(ListenSocket&& other) noexcept;
    ~ListenSocket();

    // Opens it on interface `index`. 0 or errno.
    int Open(unsigned index);
    int Descriptor() const { return m_fd; }
    // The interface's hardware address, known once open.
    const MacAddress& Mac() const { return m_mac; }

    // Receives the next frame without waiting: 0, EAGAIN when none is there, or errno.
    int Receive(ReceivedFrame& frame);
    // Sends an ARP packet to every station of the link. 0 or errno.
    int Broadcast(std::span<const std::uint8_t> arp);
    // The error the socket holds (SO_ERROR), taking it.
    int PendingError();

private:
    int m_fd = -1;
    unsigned m_index = 0;
    MacAddress m_mac{};
};

// The system's reason for `error`, with what it means here when it says more than the words.
std::string ListenErrorText(int error);
