/*
 * Feeds hand-made neighbour tables to HolderSeenDuringCheck and checks whether it names a MAC
 * address as the holder of the wanted address. The verdict depends on the entry's state, address,
 * interface and link address, and on how long ago it was confirmed compared with the age of the
 * check. Each table is judged twice, with and without an answered echo, because an echo makes an
 * old confirmation count. The last test covers the text form of a MAC address.
 */
#include "net/address_text.h"
#include "net/neighbour_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

constexpr Ipv4 kWanted = 0xC0A80032; // 192.168.0.50
constexpr MacAddress kHolder{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr unsigned kOnLink = 3; // the interface whose subnet holds the wanted address
// The check began this long ago.
constexpr milliseconds kCheckAge(3000);

// The defaults describe an entry that can name the holder, so a case spells out only what differs.
// An empty sinceConfirmed means that the table keeps no confirmation time, and an empty mac that
// no link address was resolved.
NeighbourEntry Entry(NeighbourState state, std::optional<milliseconds> sinceConfirmed,
                     std::optional<MacAddress> mac = kHolder, unsigned interfaceIndex = kOnLink,
                     Ipv4 address = kWanted) {
    NeighbourEntry entry;
    entry.address = address;
    entry.interfaceIndex = interfaceIndex;
    entry.state = state;
    entry.linkAddress = mac;
    entry.sinceConfirmed = sinceConfirmed;
    return entry;
}

struct VerdictCase {
    const char* name;
    NeighbourEntry entry;
    bool seenByArp;    // a holder when only ARP may have answered the check
    bool seenWithEcho; // a holder when one of the check's echoes was answered
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages.
void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

// The age limit is inclusive: with a check 3000 ms old, an entry confirmed 3000 ms ago counts by
// ARP alone, while one confirmed 3010 ms ago needs the echo. An echo lifts only that age limit; it
// does not rescue a wrong interface, a missing link address or a state such as Permanent.
const VerdictCase kVerdictCases[] = {
    {"ReachableConfirmedDuringTheCheck", Entry(NeighbourState::Reachable, milliseconds(40)), true,
     true},
    {"StaleConfirmedDuringTheCheck", Entry(NeighbourState::Stale, milliseconds(2000)), true, true},
    {"DelayConfirmedDuringTheCheck", Entry(NeighbourState::Delay, milliseconds(10)), true, true},
    {"ProbeConfirmedDuringTheCheck", Entry(NeighbourState::Probe, milliseconds(10)), true, true},
    {"ConfirmedJustAsTheCheckBegan", Entry(NeighbourState::Reachable, kCheckAge), true, true},
    // Left by an earlier run or by traffic: old news, unless it carried the check's echo.
    {"ConfirmedBeforeTheCheckBegan", Entry(NeighbourState::Reachable, kCheckAge + milliseconds(10)),
     false, true},
    {"StaleFromLongAgo", Entry(NeighbourState::Stale, milliseconds(600000)), false, true},
    {"DelayFromLongAgo", Entry(NeighbourState::Delay, milliseconds(600000)), false, true},
    {"Incomplete", Entry(NeighbourState::Incomplete, milliseconds(10), std::nullopt), false, false},
    {"Failed", Entry(NeighbourState::Failed, milliseconds(10), std::nullopt), false, false},
    // A static entry names whoever made it, not who answers, even when an echo went through it.
    {"Permanent", Entry(NeighbourState::Permanent, milliseconds(0)), false, false},
    {"NoArpLink", Entry(NeighbourState::Other, milliseconds(0)), false, false},
    {"ResolvedWithoutAddress", Entry(NeighbourState::Reachable, milliseconds(10), std::nullopt),
     false, false},
    {"OnAnotherInterface", Entry(NeighbourState::Reachable, milliseconds(10), kHolder, 7), false,
     false},
    {"OldOnAnotherInterface", Entry(NeighbourState::Stale, milliseconds(600000), kHolder, 7),
     false, false},
    {"AnotherAddress",
     Entry(NeighbourState::Reachable, milliseconds(10), kHolder, kOnLink, kWanted + 1), false,
     false},
    // A table that keeps no confirmation time: the check deleted the entry as it began.
    {"NoConfirmationTimeKept", Entry(NeighbourState::Reachable, std::nullopt), true, true},
};

// GoogleTest registers the parameterised tests as Cases/NeighbourVerdict, so they stay apart from
// the plain tests below that use the same suite name.
class NeighbourVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(NeighbourVerdict, OnlyAnEntryThatAnsweredThisCheckNamesAHolder) {
    const VerdictCase& c = GetParam();
    const NeighbourEntry entries[] = {c.entry};
    // Interface 1 is allowed as well, so the match must search the whole list; the cases on
    // interface 7 fall outside it.
    const unsigned interfaces[] = {1, kOnLink};
    for (const bool echoAnswered : {false, true}) {
        const std::optional<MacAddress> holder =
            HolderSeenDuringCheck(entries, kWanted, interfaces, kCheckAge, echoAnswered);
        EXPECT_EQ(holder.has_value(), echoAnswered ? c.seenWithEcho : c.seenByArp)
            << (echoAnswered ? "echo answered" : "only ARP");
        if (holder) {
            EXPECT_EQ(*holder, kHolder);
        }
    }
}

// GoogleTest accepts only unique names of letters, digits and underscores here, which binds the
// name field of each case.
INSTANTIATE_TEST_SUITE_P(Cases, NeighbourVerdict, testing::ValuesIn(kVerdictCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The static entry comes first and sits on an allowed interface, so neither position nor interface
// rules it out; its state alone must make the search go on to the second entry.
TEST(NeighbourVerdict, TheAnsweringEntryWinsOverAStaticOne) {
    constexpr MacAddress kStatic{0x02, 0, 0, 0, 0, 0x99};
    const NeighbourEntry entries[] = {
        Entry(NeighbourState::Permanent, milliseconds(0), kStatic, 1),
        Entry(NeighbourState::Reachable, milliseconds(5)),
    };
    const unsigned interfaces[] = {1, kOnLink};
    for (const bool echoAnswered : {false, true}) {
        EXPECT_EQ(HolderSeenDuringCheck(entries, kWanted, interfaces, kCheckAge, echoAnswered),
                  kHolder);
    }
}

// With an empty interface list even an entry confirmed 5 ms ago, well within the check's 3000 ms,
// names nobody.
TEST(NeighbourVerdict, NoInterfaceHoldsTheSubnet) {
    const NeighbourEntry entries[] = {Entry(NeighbourState::Reachable, milliseconds(5))};
    for (const bool echoAnswered : {false, true}) {
        EXPECT_FALSE(HolderSeenDuringCheck(entries, kWanted, {}, kCheckAge, echoAnswered));
    }
}

// Each byte takes two digits, so 0x00 gives "00" and not "0".
TEST(MacText, UpperCaseGroupsJoinedByDashes) {
    EXPECT_EQ(MacText({0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xff}), "00-1A-2B-C3-D4-FF");
}

} // namespace
