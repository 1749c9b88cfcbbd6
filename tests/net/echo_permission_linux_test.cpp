/*
 * Checks the line that tells a user why echo requests are not allowed and which command would
 * change that. Each case feeds in facts about the system's ping group range and the user, and
 * compares the whole line, so a change of wording must be made here too. The advice runs from
 * joining a group, through widening the range, to a general hint when the range could not be read.
 */
#include "net/echo_permission_linux.h"

#include <gtest/gtest.h>

namespace {

// The facts hold, in order, the range's low and high ends, the id of the group quillon if there is
// one, whether the user is in it, the user's name and the user's own group id.
struct RangeCase {
    const char* name;
    EchoRangeFacts facts;
    const char* expected; // after "Echo requests are not allowed for this user: "
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class EchoesNotAllowedLineTest : public testing::TestWithParam<RangeCase> {};

TEST_P(EchoesNotAllowedLineTest, SaysWhyAndTheCommandThatMendsIt) {
    EXPECT_EQ(EchoesNotAllowedLine(GetParam().facts),
              std::string("Echo requests are not allowed for this user: ") + GetParam().expected);
}

// The advised range is the old one stretched to take in the group: 2000 to 2999 with group 110
// becomes 110 to 2999. In "1 0" the low end is above the high one, so the range is empty and the
// group's id alone makes both ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoesNotAllowedLineTest,
    testing::Values(
        // The package admitted its group; this user has not joined it (or not logged in again).
        RangeCase{"RangeAdmitsTheToolsGroupOnly",
                  {110, 110, 110, false, "ana", 1000},
                  "net.ipv4.ping_group_range (now \"110 110\") admits the group quillon, which "
                  "this user is not in; join it with: sudo adduser ana quillon, then log in "
                  "again"},
        // Debian's default, the package's set-up undone or never made.
        RangeCase{"DebianDefaultWithTheToolsGroup",
                  {1, 0, 110, true, "ana", 1000},
                  "net.ipv4.ping_group_range (now \"1 0\") admits none of this user's groups; an "
                  "administrator admits the group quillon with: sudo sysctl -w "
                  "net.ipv4.ping_group_range=\"110 110\" (and the same line in /etc/sysctl.d to "
                  "keep it)"},
        RangeCase{"DebianDefaultWithoutTheToolsGroup",
                  {1, 0, std::nullopt, false, "ana", 1000},
                  "net.ipv4.ping_group_range (now \"1 0\") admits none of this user's groups; an "
                  "administrator admits this user's group with: sudo sysctl -w "
                  "net.ipv4.ping_group_range=\"1000 1000\" (and the same line in /etc/sysctl.d "
                  "to keep it)"},
        // A range that admits other groups is widened, never narrowed.
        RangeCase{"OtherGroupsKeepTheirRight",
                  {2000, 2999, 110, true, "ana", 1000},
                  "net.ipv4.ping_group_range (now \"2000 2999\") admits none of this user's "
                  "groups; an administrator admits the group quillon with: sudo sysctl -w "
                  "net.ipv4.ping_group_range=\"110 2999\" (and the same line in /etc/sysctl.d to "
                  "keep it)"},
        RangeCase{"UnreadableRange",
                  {std::nullopt, std::nullopt, 110, false, "ana", 1000},
                  "net.ipv4.ping_group_range must include one of its groups, or run as root"}),
    [](const testing::TestParamInfo<RangeCase>& p) { return std::string(p.param.name); });

} // namespace
