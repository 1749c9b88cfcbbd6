// Reading the kernel's netlink answers: attribute checks, inconsistent dumps, and deletions
// that go on past a failure.
#include "net/netlink_socket_linux.h"
#include "tools/helpers/neighbour_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <linux/rtnetlink.h>
#include <vector>

namespace {

constexpr AttributeRule kRouteRules[] = {
    {RTA_DST, MNL_TYPE_U32}, {RTA_OIF, MNL_TYPE_U32}, {RTA_GATEWAY, MNL_TYPE_U32}};

// A route message whose RTA_OIF payload is `oifLength` bytes long.
nlmsghdr* PutRoute(RequestBuffer& buffer, std::size_t oifLength) {
    nlmsghdr* message = PutRequest(buffer, RTM_NEWROUTE, 0, sizeof(rtmsg));
    mnl_attr_put_u32(message, RTA_DST, 0x0100000a);
    const std::uint8_t oif[8] = {7};
    mnl_attr_put(message, RTA_OIF, oifLength, oif);
    mnl_attr_put_u32(message, RTA_IIF, 5); // not asked for
    return message;
}

TEST(NetlinkAttributes, WellFormedOnesAreFoundByType) {
    RequestBuffer buffer;
    const auto attributes = ParseAttributes(*PutRoute(buffer, 4), sizeof(rtmsg), kRouteRules);
    ASSERT_TRUE(attributes);
    ASSERT_NE(attributes->at(RTA_OIF), nullptr);
    EXPECT_EQ(mnl_attr_get_u32(attributes->at(RTA_OIF)), 7u);
    EXPECT_NE(attributes->at(RTA_DST), nullptr);
    EXPECT_EQ(attributes->at(RTA_GATEWAY), nullptr);
    EXPECT_EQ(attributes->at(RTA_IIF), nullptr); // present but not asked for
}

TEST(NetlinkAttributes, AWrongLengthMakesTheEntryUnreadable) {
    constexpr std::size_t kWrongLengths[] = {0, 2, 3, 8};
    for (const std::size_t length : kWrongLengths) {
        RequestBuffer buffer;
        EXPECT_FALSE(ParseAttributes(*PutRoute(buffer, length), sizeof(rtmsg), kRouteRules))
            << length << " bytes";
    }
}

TEST(NetlinkAttributes, OnlyPaddingMayFollowTheLastWholeAttribute) {
    // The last attribute (RTA_IIF, 8 bytes with its header) claiming `lastLength` bytes, and
    // `tail` zero bytes added to the message behind it.
    struct Case {
        std::uint16_t lastLength;
        std::uint32_t tail;
        bool readable;
    };
    constexpr Case kCases[] = {
        {8, 0, true},   // as written
        {8, 3, true},   // padding
        {12, 0, false}, // longer than its message
        {8, 4, false},  // a header's room after it: an attribute cut short
    };
    for (const Case& test : kCases) {
        RequestBuffer buffer;
        nlmsghdr* message = PutRoute(buffer, 4);
        auto* last = reinterpret_cast<nlattr*>(reinterpret_cast<char*>(message) +
                                               message->nlmsg_len - MNL_ALIGN(8));
        last->nla_len = test.lastLength;
        std::fill_n(reinterpret_cast<char*>(message) + message->nlmsg_len, test.tail, '\0');
        message->nlmsg_len += test.tail;
        EXPECT_EQ(ParseAttributes(*message, sizeof(rtmsg), kRouteRules).has_value(), test.readable)
            << test.lastLength << " bytes claimed, " << test.tail << " after";
    }
}

// Three messages of one dump received together; `marked` of them carry NLM_F_DUMP_INTR.
struct ReceivedDump {
    alignas(nlmsghdr) char bytes[3 * 64] = {};
    std::size_t length = 0;

    explicit ReceivedDump(const std::vector<bool>& marked) {
        for (const bool mark : marked) {
            nlmsghdr* message = mnl_nlmsg_put_header(bytes + length);
            message->nlmsg_type = RTM_NEWROUTE;
            message->nlmsg_flags = NLM_F_MULTI | (mark ? NLM_F_DUMP_INTR : 0);
            mnl_nlmsg_put_extra_header(message, sizeof(rtmsg));
            length += message->nlmsg_len;
        }
    }
    bool AnyMarked() const {
        int remaining = static_cast<int>(length);
        for (auto* message = reinterpret_cast<const nlmsghdr*>(bytes);
             mnl_nlmsg_ok(message, remaining); message = mnl_nlmsg_next(message, &remaining)) {
            if ((message->nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
                return true;
            }
        }
        return false;
    }
};

TEST(NetlinkDump, AMarkAnywhereInTheBufferIsTakenOff) {
    ReceivedDump interrupted({false, true, false});
    EXPECT_TRUE(TakeDumpInterrupted(interrupted.bytes, interrupted.length));
    EXPECT_FALSE(interrupted.AnyMarked());

    ReceivedDump consistent({false, false, false});
    EXPECT_FALSE(TakeDumpInterrupted(consistent.bytes, consistent.length));
}

// Found by fuzzing: a length of 2 GiB or more passed libmnl's signed check, and the walk went
// far past the buffer.
TEST(NetlinkDump, AMessageLongerThanTheBufferEndsTheWalk) {
    alignas(nlmsghdr) char buffer[2 * sizeof(nlmsghdr)] = {};
    auto* first = reinterpret_cast<nlmsghdr*>(buffer);
    first->nlmsg_len = 0xff000038;
    first->nlmsg_flags = NLM_F_DUMP_INTR;
    EXPECT_FALSE(MessageFits(first, sizeof buffer));
    EXPECT_FALSE(TakeDumpInterrupted(buffer, sizeof buffer));
    first->nlmsg_len = sizeof(nlmsghdr);
    EXPECT_TRUE(MessageFits(first, sizeof buffer));
}

// An entry of interface `ifindex` for `address`.
NeighbourEntry EntryOn(unsigned ifindex, Ipv4 address) {
    NeighbourEntry entry;
    entry.interfaceIndex = ifindex;
    entry.address = address;
    return entry;
}

TEST(NeighbourDeletion, GoesOnPastAFailureAndReportsTheFirst) {
    const std::vector<NeighbourEntry> neighbours = {
        EntryOn(1, 0x0a000001), EntryOn(2, 0x0a000001), EntryOn(3, 0x0a000002),
        EntryOn(4, 0x0a000001), EntryOn(5, 0x0a000001)};
    std::vector<unsigned> tried;
    const int error = DeleteEveryEntryFor(neighbours, 0x0a000001, [&](unsigned ifindex) {
        tried.push_back(ifindex);
        return ifindex == 1 ? ENOENT : ifindex == 2 ? EPERM : ifindex == 4 ? EIO : 0;
    });
    EXPECT_EQ(tried, (std::vector<unsigned>{1, 2, 4, 5}));
    EXPECT_EQ(error, EPERM);
}

TEST(NeighbourDeletion, AnEntryGoneSinceTheListingCountsAsDeleted) {
    const std::vector<NeighbourEntry> neighbours = {EntryOn(1, 0x0a000001)};
    EXPECT_EQ(DeleteEveryEntryFor(neighbours, 0x0a000001, [](unsigned) { return ENOENT; }), 0);
    EXPECT_EQ(DeleteEveryEntryFor(neighbours, 0x0a000002, [](unsigned) { return 0; }), ENOENT);
}

} // namespace
