/*
 * Checks how text from outside is made fit to print while staying readable. Control characters,
 * bidirectional controls and bytes that are not valid UTF-8 are escaped byte by byte, while
 * printable UTF-8 passes through. A single backslash is left as it is, so Windows paths read
 * normally, but an escape cannot be told from the same characters typed out.
 */
#include "base/shown_text.h"

#include <gtest/gtest.h>

namespace {

struct ShownCase {
    const char* name;
    std::string text;
    // The expected form; for non-ASCII text it can be longer than 64 bytes.
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.name;
}

class ShownTextTest : public testing::TestWithParam<ShownCase> {};

// The limit counts characters, not bytes: 63 letters and one "é" are 64 characters in 65 bytes and
// are kept, and the second "é" gives way to "...". An escape counts as four and is kept or dropped
// whole.
TEST_P(ShownTextTest, EscapesWhatIsNotPrintableAndCutsAt64Characters) {
    EXPECT_EQ(ShownText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownTextTest,
    testing::Values(
        ShownCase{"Empty", "", ""}, ShownCase{"Printable", "eth0 ~'\"", "eth0 ~'\""},
        ShownCase{"TerminalEscape", "\x1b[31mred\x1b]0;title\x07",
                  "\\x1b[31mred\\x1b]0;title\\x07"},
        ShownCase{"ControlsAndDelete", "\n\t\r\x7f", "\\x0a\\x09\\x0d\\x7f"},
        ShownCase{"NulAndBytesThatAreNotUtf8", std::string("a\0\xff\xc3", 4), "a\\x00\\xff\\xc3"},
        ShownCase{"PrintableUtf8StaysReadable", "Ethernet-Verbindung für LAN, Подключение",
                  "Ethernet-Verbindung für LAN, Подключение"},
        // U+009B is a terminal's one-byte CSI; U+202E shows what follows backwards.
        ShownCase{"C1AndBidirectionalControls",
                  "a\xc2\x9b"
                  "2J\xe2\x80\xae"
                  "fdp.exe",
                  "a\\xc2\\x9b2J\\xe2\\x80\\xaefdp.exe"},
        ShownCase{"OverlongAndSurrogates", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
        ShownCase{"WindowsPathKeepsItsBackslashes", "C:\\Users\\tech\\rack.csv",
                  "C:\\Users\\tech\\rack.csv"},
        ShownCase{"Exactly64", std::string(64, 'A'), std::string(64, 'A')},
        ShownCase{"65", std::string(65, 'A'), std::string(64, 'A') + "..."},
        ShownCase{"HundredKilobytes", std::string(100000, 'A'), std::string(64, 'A') + "..."},
        ShownCase{"EscapeNotSplitAtTheCut", std::string(62, 'A') + "\x01",
                  std::string(62, 'A') + "..."},
        ShownCase{"EscapeEndingAt64", std::string(60, 'A') + "\x01",
                  std::string(60, 'A') + "\\x01"},
        ShownCase{"CharacterNotSplitAtTheCut", std::string(63, 'A') + "éé",
                  std::string(63, 'A') + "é..."}),
    [](const testing::TestParamInfo<ShownCase>& p) { return std::string(p.param.name); });

} // namespace
