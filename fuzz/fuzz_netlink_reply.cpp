// What the kernel answers the arp and route tools over rtnetlink: a buffer of messages, each
// checked as an entry of the neighbour, route and address tables.
#include "net/netlink_socket_linux.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <vector>

namespace {

constexpr AttributeRule kNeighbourRules[] = {
    {NDA_DST, MNL_TYPE_U32}, {NDA_LLADDR, MNL_TYPE_BINARY}, {NDA_PROTOCOL, MNL_TYPE_U8}};
constexpr AttributeRule kRouteRules[] = {
    {RTA_TABLE, MNL_TYPE_U32},       {RTA_DST, MNL_TYPE_U32}, {RTA_GATEWAY, MNL_TYPE_U32},
    {RTA_PREFSRC, MNL_TYPE_U32},     {RTA_OIF, MNL_TYPE_U32}, {RTA_PRIORITY, MNL_TYPE_U32},
    {RTA_MULTIPATH, MNL_TYPE_BINARY}};
constexpr AttributeRule kAddressRules[] = {{IFA_LOCAL, MNL_TYPE_U32}, {IFA_ADDRESS, MNL_TYPE_U32}};

template <typename FamilyHeader>
void ReadEntry(const nlmsghdr& message, std::uint16_t type, std::span<const AttributeRule> rules) {
    if (Ipv4EntryHeader(message, type, sizeof(FamilyHeader)) == nullptr) {
        return;
    }
    if (const auto attributes = ParseAttributes(message, sizeof(FamilyHeader), rules)) {
        for (const nlattr* attribute : *attributes) {
            if (attribute != nullptr) {
                // Reading every byte of each accepted payload catches a bound taken too far.
                const auto* payload =
                    static_cast<const volatile std::uint8_t*>(mnl_attr_get_payload(attribute));
                for (std::uint16_t i = 0; i < mnl_attr_get_payload_len(attribute); ++i) {
                    (void)payload[i];
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The kernel's messages arrive in a buffer aligned for their headers.
    std::vector<std::uint32_t> aligned((size + 3) / 4);
    if (size == 0) {
        return 0;
    }
    std::memcpy(aligned.data(), data, size);
    auto* buffer = reinterpret_cast<char*>(aligned.data());
    TakeDumpInterrupted(buffer, size);
    auto* message = reinterpret_cast<const nlmsghdr*>(buffer);
    int left = static_cast<int>(size);
    while (MessageFits(message, left)) {
        ReadEntry<ndmsg>(*message, RTM_NEWNEIGH, kNeighbourRules);
        ReadEntry<rtmsg>(*message, RTM_NEWROUTE, kRouteRules);
        ReadEntry<ifaddrmsg>(*message, RTM_NEWADDR, kAddressRules);
        message = mnl_nlmsg_next(message, &left);
    }
    return 0;
}
