#pragma once

#include <cstddef>
#include <functional>
#include <linux/netlink.h>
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
