#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <vector>

struct mnl_socket;
struct nlattr;

// One rtnetlink socket of a tool run: requests that change the kernel's tables wait for the
// kernel's acknowledgement, dumps hand every message to a callback. Errors are errno values.
class NetlinkSocket final {
public:
    NetlinkSocket();
    ~NetlinkSocket();
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    // 0, or why the socket could not be opened.
    int OpenError() const { return m_openError; }

    // Sends `request` and waits for the kernel's answer: 0 or the kernel's errno.
    int Change(nlmsghdr* request);

    // Sends the dump `request` and calls `onMessage` for every message of the answer.
    int Dump(nlmsghdr* request, const std::function<void(const nlmsghdr&)>& onMessage);

private:
    int Exchange(nlmsghdr* request, const std::function<void(const nlmsghdr&)>* onMessage);

    mnl_socket* m_socket = nullptr;
    unsigned m_portId = 0;
    unsigned m_sequence = 0;
    int m_openError = 0;
};

// A buffer for one request message, aligned for the netlink headers.
struct alignas(nlmsghdr) RequestBuffer {
    char bytes[1024];
};

// The attributes of `message` (family header of `familyHeaderSize` bytes) by type, up to
// `maxType`; absent types are null.
std::vector<const nlattr*> ParseAttributes(const nlmsghdr& message, std::size_t familyHeaderSize,
                                           unsigned maxType);

// Starts a request of `type` with a zeroed family header of `familyHeaderSize` bytes.
nlmsghdr* PutRequest(RequestBuffer& buffer, std::uint16_t type, std::uint16_t flags,
                     std::size_t familyHeaderSize);

// The family header behind the netlink header.
void* FamilyHeaderOf(nlmsghdr* message);

// The family header of `message` when it is an IPv4 entry of `entryType` long enough to hold
// one of `familyHeaderSize` bytes; null otherwise.
const void* Ipv4EntryHeader(const nlmsghdr& message, std::uint16_t entryType,
                            std::size_t familyHeaderSize);

// Dumps one of the kernel's IPv4 tables: `onEntry` gets each entry's family header and its
// attributes by type, up to `maxType`.
template <typename FamilyHeader>
int DumpIpv4Table(
    NetlinkSocket& socket, std::uint16_t requestType, std::uint16_t entryType, unsigned maxType,
    const std::function<void(const FamilyHeader&, const std::vector<const nlattr*>&)>& onEntry) {
    RequestBuffer buffer;
    nlmsghdr* request = PutRequest(buffer, requestType, 0, sizeof(FamilyHeader));
    // Every rtnetlink family header starts with its address family.
    *static_cast<unsigned char*>(FamilyHeaderOf(request)) = AF_INET;
    return socket.Dump(request, [&](const nlmsghdr& message) {
        if (const void* header = Ipv4EntryHeader(message, entryType, sizeof(FamilyHeader))) {
            onEntry(*static_cast<const FamilyHeader*>(header),
                    ParseAttributes(message, sizeof(FamilyHeader), maxType));
        }
    });
}
