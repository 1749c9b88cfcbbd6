// One rtnetlink socket and the reading of its dumps, shared by the readers of the kernel's
// tables (interfaces and addresses, neighbours).
#pragma once

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

namespace rtnetlink {

using Bytes = std::span<const std::byte>;

constexpr std::size_t Align4(std::size_t length) {
    return (length + 3) & ~std::size_t{3};
}

template <typename Header> Header HeaderAt(Bytes bytes) {
    Header header{};
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

// Calls `onAttribute` with the type and payload of each attribute in `area`. False when one
// is malformed.
bool ForEachAttribute(Bytes area, const std::function<void(unsigned, Bytes)>& onAttribute);

// One rtnetlink socket for the dumps of one reading.
class RouteSocket final {
public:
    RouteSocket();
    ~RouteSocket();
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;

    bool Ok() const { return m_fd >= 0; }

    // Dumps the table of `requestType` for `family`, the request carrying a family header of
    // `headerSize` bytes, and hands each entry to `onEntry`. False when the kernel refused,
    // an entry was malformed (`onEntry` said so) or the socket failed; `interrupted` tells
    // whether the table changed while it was read.
    bool Dump(std::uint16_t requestType, unsigned char family, std::size_t headerSize,
              const std::function<bool(const nlmsghdr&, Bytes)>& onEntry, bool& interrupted);

private:
    // Receives one datagram into m_buffer, sized to fit; its length, or -1.
    ssize_t Receive();

    int m_fd;
    std::uint32_t m_sequence = 0;
    std::vector<std::byte> m_buffer;
};

} // namespace rtnetlink
