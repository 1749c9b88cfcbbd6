/*
 * Checks how a command-line argument is made fit to print: bytes outside printable ASCII become \x
 * and two hex digits, a backslash is doubled, and long text is cut with "...". Each case pairs raw
 * text with its expected form.
 */
#include "app/shown_argument.h"

#include <gtest/gtest.h>

namespace {

struct ShownCase {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.name;
}

class ShownArgumentTest : public testing::TestWithParam<ShownCase> {};

// The limit counts characters after escaping and never splits an escape. 60 letters and a
// four-character escape make exactly 64 and stay; 62 letters and an escape would make 66, so the
// escape is dropped whole and "..." follows.
TEST_P(ShownArgumentTest, EscapesWhatIsNotPrintableAndCutsAt64Characters) {
    EXPECT_EQ(ShownArgument(GetParam().text), GetParam().shown);
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownArgumentTest,
    testing::Values(
        ShownCase{"Empty", "", ""}, ShownCase{"Printable", "eth0 ~'\"", "eth0 ~'\""},
        ShownCase{"TerminalEscape", "\x1b[31mred\x1b]0;title\x07",
                  "\\x1b[31mred\\x1b]0;title\\x07"},
        ShownCase{"ControlsAndDelete", "\n\t\r\x7f", "\\x0a\\x09\\x0d\\x7f"},
        ShownCase{"NulAndHighBytes", std::string("a\0\xff\xc3\xa9", 5), "a\\x00\\xff\\xc3\\xa9"},
        ShownCase{"Backslash", "a\\x41", "a\\\\x41"},
        ShownCase{"Exactly64", std::string(64, 'A'), std::string(64, 'A')},
        ShownCase{"65", std::string(65, 'A'), std::string(64, 'A') + "..."},
        ShownCase{"HundredKilobytes", std::string(100000, 'A'), std::string(64, 'A') + "..."},
        ShownCase{"EscapeNotSplitAtTheCut", std::string(62, 'A') + "\x01",
                  std::string(62, 'A') + "..."},
        ShownCase{"EscapeEndingAt64", std::string(60, 'A') + "\x01",
                  std::string(60, 'A') + "\\x01"}),
    [](const testing::TestParamInfo<ShownCase>& p) { return std::string(p.param.name); });

} // namespace
