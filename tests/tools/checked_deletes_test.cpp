// What the tables say of a deletion where the tools do not: which static entry or host route is
// someone else's, and whether one of Quillon's is left. The same on every platform.
#include "tools/checked_deletes.h"

#include "support/address_values.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

constexpr MacAddress kDevice{0x02, 0x51, 0x00, 0x00, 0x00, 0x01};
constexpr MacAddress kOther{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr unsigned kOwn = 7;       // the interface of the adapter Quillon used
constexpr unsigned kElsewhere = 9; // another interface

// A `mac` of nullopt stands for a static entry with no hardware address; it equals no known own
// MAC, so such a row counts as foreign even on Quillon's interface.
TableRow Static(unsigned interfaceIndex, std::optional<MacAddress> mac) {
    return {interfaceIndex, true, mac};
}
// The false flag marks the row as not static. Such rows are neither foreign nor leftovers,
// whatever their interface or MAC.
TableRow Learnt(unsigned interfaceIndex, MacAddress mac) {
    return {interfaceIndex, false, mac};
}
// A host route is a static row without a MAC, so its cases pass no own MAC and the interface alone
// decides whose it is.
TableRow Route(unsigned interfaceIndex) {
    return {interfaceIndex, true, std::nullopt};
}

// One table with the facts known about Quillon's run, and both answers expected from it. The
// answers are independent: a table can hold a foreign row and a leftover at once.
struct RowsCase {
    const char* name;
    std::vector<TableRow> rows;
    std::vector<unsigned> ownInterfaces; // none: nothing is Quillon's (the opening deletes)
    std::optional<MacAddress> ownMac;    // none: not known (a killed run's, by the journal)
    int foreign;                         // the index of the row that is someone else's; -1: none
    bool ownLeft;
};

// googletest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const RowsCase& c, std::ostream* os) {
    *os << c.name;
}

// A static row is Quillon's when its interface is listed and its MAC matches, or the own MAC is
// unknown. In OwnAndForeignTogether, row 0 is learnt and skipped, row 1 matches interface 7 and
// kDevice, and row 2 on interface 9 is foreign: index 2, with a leftover.
const RowsCase kRowsCases[] = {
    {"NothingThere", {}, {kOwn}, kDevice, -1, false},
    {"LearntEntriesAreNobodys",
     {Learnt(kOwn, kOther), Learnt(kElsewhere, kDevice)},
     {kOwn},
     kDevice,
     -1,
     false},
    {"OpeningDeleteTakesNoStaticEntryForQuillons", {Static(kOwn, kDevice)}, {}, kDevice, 0, false},
    {"OpeningDeleteLeavesLearntEntriesToTheTool",
     {Learnt(kOwn, kOther)},
     {},
     std::nullopt,
     -1,
     false},
    {"TheTrysOwnEntry", {Static(kOwn, kDevice)}, {kOwn}, kDevice, -1, true},
    {"AnotherMacOnTheSameInterface", {Static(kOwn, kOther)}, {kOwn}, kDevice, 0, false},
    {"TheSameMacOnAnotherInterface", {Static(kElsewhere, kDevice)}, {kOwn}, kDevice, 0, false},
    {"UnresolvedStaticEntryIsNotTheDevices",
     {Static(kOwn, std::nullopt)},
     {kOwn},
     kDevice,
     0,
     false},
    {"KilledRunsEntryWithTheMacUnknown", {Static(kOwn, kOther)}, {kOwn}, std::nullopt, -1, true},
    {"KilledRunsAdaptersBothCount",
     {Static(kOwn, kOther), Static(kElsewhere, kDevice)},
     {kOwn, kElsewhere},
     std::nullopt,
     -1,
     true},
    {"OwnAndForeignTogether",
     {Learnt(kOwn, kOther), Static(kOwn, kDevice), Static(kElsewhere, kOther)},
     {kOwn},
     kDevice,
     2,
     true},
    {"OwnHostRoute", {Route(kOwn)}, {kOwn}, std::nullopt, -1, true},
    {"HostRouteThroughAnotherInterface", {Route(kElsewhere)}, {kOwn}, std::nullopt, 0, false},
    {"OpeningDeleteTakesNoHostRouteForQuillons", {Route(kOwn)}, {}, std::nullopt, 0, false},
};

class CheckedDeletesRows : public ::testing::TestWithParam<RowsCase> {};

// The result is compared by address, so it must point into `c.rows` itself; `c` is therefore a
// reference to the parameter, not a copy.
TEST_P(CheckedDeletesRows, ForeignRowsStayAndOwnRowsAreLeftovers) {
    const RowsCase& c = GetParam();
    const TableRow* foreign = ForeignRow(c.rows, c.ownInterfaces, c.ownMac);
    if (c.foreign < 0) {
        EXPECT_EQ(foreign, nullptr);
    } else {
        EXPECT_EQ(foreign, &c.rows[static_cast<std::size_t>(c.foreign)]);
    }
    EXPECT_EQ(OwnRowLeft(c.rows, c.ownInterfaces, c.ownMac), c.ownLeft);
}

// The names become parts of test names, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Rows, CheckedDeletesRows, ::testing::ValuesIn(kRowsCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The second add passes no MAC and repeats an adapter: it must neither erase the known MAC nor
// list the adapter twice. Deleting one address leaves the other's record.
TEST(AddedEntries, RemembersTheMacAndEveryAdapterUntilDeleted) {
    AddedEntries added;
    EXPECT_TRUE(added.For(Ip("192.0.2.50")).adapters.empty());
    added.Adding(Ip("192.0.2.50"), kDevice, Ip("192.0.2.1"));
    added.Adding(Ip("192.0.2.50"), std::nullopt, Ip("192.0.2.1")); // its route
    added.Adding(Ip("192.0.2.50"), kDevice, Ip("198.51.100.1"));
    added.Adding(Ip("192.0.2.60"), kOther, Ip("192.0.2.1"));
    const OwnEntries own = added.For(Ip("192.0.2.50"));
    EXPECT_EQ(own.mac, kDevice);
    EXPECT_EQ(own.adapters, (std::vector<Ipv4>{Ip("192.0.2.1"), Ip("198.51.100.1")}));
    added.Deleted(Ip("192.0.2.50"));
    EXPECT_TRUE(added.For(Ip("192.0.2.50")).adapters.empty());
    EXPECT_EQ(added.For(Ip("192.0.2.60")).mac, kOther);
}

} // namespace
