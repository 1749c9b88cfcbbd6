/*
 * Checks the JSON writer at its two levels. The table of cases feeds raw bytes to JsonString and
 * compares the quoted result, covering escapes, valid UTF-8 and malformed sequences. The object
 * tests chain calls on a JsonObject and compare the whole text, so member order, separators and
 * the absence of spaces all count.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

struct EscapeCase {
    const char* name;
    // A std::string and not a C string, because a case holds a NUL byte and needs its length
    // given.
    std::string text;
    std::string json;
};

// Found by GoogleTest through the parameter's type. The cases have no name generator, so tests are
// numbered and this is what puts the case's name in the output.
void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class JsonStringTest : public testing::TestWithParam<EscapeCase> {};

// Bytes that are not UTF-8 become U+FFFD one by one: E2 82 at the end of the text gives two of
// them, F4 90 80 80 gives four.
TEST_P(JsonStringTest, IsValidJsonForAnyBytes) {
    EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringTest,
    testing::Values(
        EscapeCase{"Plain", "    - COMPLETE", "\"    - COMPLETE\""},
        EscapeCase{"Empty", "", "\"\""},
        EscapeCase{"QuoteAndBackslash", "say \"C:\\arp\"", "\"say \\\"C:\\\\arp\\\"\""},
        EscapeCase{"NamedControls", "a\nb\rc\td", "\"a\\nb\\rc\\td\""},
        EscapeCase{"OtherControlsAndDelete", std::string("\x00\x01\x1b\x7f", 4),
                   "\"\\u0000\\u0001\\u001b\\u007f\""},
        EscapeCase{"Utf8PassesUnchanged", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                   "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        EscapeCase{"StrayContinuationByte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
        EscapeCase{"Latin1Byte", "caf\xE9", "\"caf\xEF\xBF\xBD\""},
        EscapeCase{"TruncatedSequenceAtTheEnd", "x\xE2\x82", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
        EscapeCase{"OverlongSlash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        EscapeCase{"Surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        EscapeCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80",
                   "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}));

TEST(JsonObjectTest, WritesMembersInOrderOnOneLine) {
    JsonObject object;
    // AddFixed rounds to the digits asked for, 3.0456 to 3.046, and AddRaw puts in text that is
    // already JSON without quoting it again.
    object.Add("mac", "02-51-00-00-00-01")
        .Add("line", 3)
        .Add("ok", true)
        .AddNull("adapter")
        .AddFixed("seconds", 3.0456, 3)
        .Add("status", std::vector<std::string>{"a\"b", "c"})
        .Add("none", std::vector<std::string>{})
        .AddRaw("inner", JsonObject().Add("n", -1).Text());
    EXPECT_EQ(object.Text(), "{\"mac\":\"02-51-00-00-00-01\",\"line\":3,\"ok\":true,"
                             "\"adapter\":null,\"seconds\":3.046,\"status\":[\"a\\\"b\",\"c\"],"
                             "\"none\":[],\"inner\":{\"n\":-1}}");
}

TEST(JsonObjectTest, NumbersThatJsonCannotHoldBecomeNull) {
    // JSON has no notation for infinity, so the member stays and its value is null.
    EXPECT_EQ(JsonObject().AddFixed("s", std::numeric_limits<double>::infinity(), 3).Text(),
              "{\"s\":null}");
    EXPECT_EQ(JsonObject().Text(), "{}");
}

} // namespace
