// The program's one rtnetlink layer, on libmnl: the socket that dumps and changes the kernel's
// tables (links, addresses, neighbours, routes) or hears of their changes, and the checked
// reading of the kernel's answers. The program's readers and the arp and route tools share it.
#pragma once

#include "net/address_text.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <libmnl/libmnl.h>
#include <linux/netlink.h>
#include <optional>
#include <span>
#include <string>
#include <sys/socket.h>
#include <vector>

// One rtnetlink socket: requests that change the kernel's tables wait for the kernel's
// acknowledgement, dumps hand every message to a callback. Errors are errno values.
class NetlinkSocket final {
public:
    // A socket for requests; with `groups` (RTMGRP_* bits) it also hears of the kernel's changes
    // to those tables, and `socketFlags` (SOCK_NONBLOCK) are added to SOCK_CLOEXEC.
    explicit NetlinkSocket(unsigned groups = 0, int socketFlags = 0);
    ~NetlinkSocket();
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    // 0, or why the socket could not be opened.
    int OpenError() const { return m_openError; }

    // Why the socket could not be opened, naming the call that failed; empty when it is open.
    std::string OpenProblem() const;

    // The socket to wait on for the changes heard; -1 when it could not be opened.
    int Descriptor() const;

    // Sends `request` and waits for the kernel's answer: 0 or the kernel's errno.
    int Change(nlmsghdr* request);

    // Sends the dump `request` and calls `onMessage` for every message of the answer. A table
    // that changed while it was read is read again, `onAttempt` being called before every
    // attempt so that the caller starts afresh; kErrorDumpInconsistent when it never held still.
    int Dump(nlmsghdr* request, const std::function<void()>& onAttempt,
             const std::function<void(const nlmsghdr&)>& onMessage);

private:
    int Exchange(nlmsghdr* request, const std::function<void(const nlmsghdr&)>* onMessage,
                 bool* interrupted);

    // Receives one datagram into m_buffer, grown to hold it whole. Its length, or -1 (errno).
    ssize_t Receive();

    mnl_socket* m_socket = nullptr;
    unsigned m_portId = 0;
    unsigned m_sequence = 0;
    int m_openError = 0;
    const char* m_failedCall = nullptr; // the call that could not open the socket
    std::vector<char> m_buffer;
};

// Dump's error for a table that kept changing while it was read; outside the errno range.
inline constexpr int kErrorDumpInconsistent = -1;

// Whether `message` is a whole netlink message within the `remaining` bytes at it.
bool MessageFits(const nlmsghdr* message, int remaining);

// Whether any message of the `length` bytes received at `buffer` carries NLM_F_DUMP_INTR, the
// kernel's mark for a dump whose table changed while it was read. Clears the marks.
bool TakeDumpInterrupted(char* buffer, std::size_t length);

// An attribute the program reads and the libmnl data type its payload must have.
struct AttributeRule {
    std::uint16_t type;
    mnl_attr_data_type dataType;
};

// A buffer for one request message, aligned for the netlink headers.
struct alignas(nlmsghdr) RequestBuffer {
    char bytes[1024];
};

// The attributes of `message` (family header of `familyHeaderSize` bytes) that `rules` name,
// indexed by type up to the largest type named; absent ones are null, others ignored. Nothing
// when one named is malformed.
std::optional<std::vector<const nlattr*>> ParseAttributes(const nlmsghdr& message,
                                                          std::size_t familyHeaderSize,
                                                          std::span<const AttributeRule> rules);

// Starts a request of `type` with a zeroed family header of `familyHeaderSize` bytes.
nlmsghdr* PutRequest(RequestBuffer& buffer, std::uint16_t type, std::uint16_t flags,
                     std::size_t familyHeaderSize);

// The attributes nested in `nest` that `rules` name, as ParseAttributes gives them.
std::optional<std::vector<const nlattr*>>
ParseNestedAttributes(const nlattr& nest, std::span<const AttributeRule> rules);

// An attribute holding one IPv4 address (network byte order on the wire).
std::optional<Ipv4> AttributeIpv4(const nlattr* attribute);

// The family header behind the netlink header.
void* FamilyHeaderOf(nlmsghdr* message);

// The family header of `message` when it is an entry of `entryType` for `family` (any family
// for AF_UNSPEC) long enough to hold one of `familyHeaderSize` bytes; null otherwise.
const void* EntryHeader(const nlmsghdr& message, std::uint16_t entryType, unsigned char family,
                        std::size_t familyHeaderSize);

// EntryHeader for an IPv4 entry.
inline const void* Ipv4EntryHeader(const nlmsghdr& message, std::uint16_t entryType,
                                   std::size_t familyHeaderSize) {
    return EntryHeader(message, entryType, AF_INET, familyHeaderSize);
}

// Dumps one of the kernel's tables for `family`: `onEntry` gets each entry's family header and
// its attributes that `rules` name, by type. `onAttempt` is called before every reading of the
// table, the first included. EPROTO when an entry is malformed.
template <typename FamilyHeader>
int DumpTable(
    NetlinkSocket& socket, std::uint16_t requestType, std::uint16_t entryType, unsigned char family,
    std::span<const AttributeRule> rules, const std::function<void()>& onAttempt,
    const std::function<void(const FamilyHeader&, const std::vector<const nlattr*>&)>& onEntry) {
    RequestBuffer buffer;
    nlmsghdr* request = PutRequest(buffer, requestType, 0, sizeof(FamilyHeader));
    // Every rtnetlink family header starts with its address family.
    *static_cast<unsigned char*>(FamilyHeaderOf(request)) = family;
    int malformed = 0;
    const int error = socket.Dump(
        request,
        [&] {
            malformed = 0;
            onAttempt();
        },
        [&](const nlmsghdr& message) {
            const void* header = EntryHeader(message, entryType, family, sizeof(FamilyHeader));
            // After a malformed entry the rest of the dump is still read, so that the socket
            // stays in step for the next request.
            if (header == nullptr || malformed != 0) {
                return;
            }
            const auto attributes = ParseAttributes(message, sizeof(FamilyHeader), rules);
            if (!attributes) {
                malformed = EPROTO;
                return;
            }
            onEntry(*static_cast<const FamilyHeader*>(header), *attributes);
        });
    return error != 0 ? error : malformed;
}

// DumpTable for one of the kernel's IPv4 tables.
template <typename FamilyHeader>
int DumpIpv4Table(
    NetlinkSocket& socket, std::uint16_t requestType, std::uint16_t entryType,
    std::span<const AttributeRule> rules, const std::function<void()>& onAttempt,
    const std::function<void(const FamilyHeader&, const std::vector<const nlattr*>&)>& onEntry) {
    return DumpTable<FamilyHeader>(socket, requestType, entryType, AF_INET, rules, onAttempt,
                                   onEntry);
}
