/*
 * Checks the path of a MAC address from typed or pasted text to the form an assignment accepts.
 * IsValidMac is tried on strict hyphenated text, ComposeMacText on joining six fields without
 * judging them, ReadMacEntry on a shared table of written forms, and PastedMacDigits on reducing a
 * paste to bare digits.
 */
#include "assign/mac_address.h"
#include "support/mac_entry_cases.h"

#include <gtest/gtest.h>

namespace {

struct MacCase {
    const char* name;
    const char* text;
    bool valid;
};

// GoogleTest finds this by argument type and prints the text in failure messages instead of the
// struct's raw bytes.
void PrintTo(const MacCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class IsValidMacTest : public testing::TestWithParam<MacCase> {};

TEST_P(IsValidMacTest, DecidesLikeTheGroupScan) {
    EXPECT_EQ(IsValidMac(GetParam().text), GetParam().valid) << GetParam().text;
}

// Several wrong cases are 17 characters long like a valid address, so a length check is not
// enough: 0A-1B-2C-3D-4E5F- even has the right five hyphens, but in the wrong places. In the first
// byte only the lowest bit, the group bit, refuses: 01 has it set, while FE has it clear and
// passes despite its locally administered bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsValidMacTest,
    testing::Values(MacCase{"Valid", "0A-1B-2C-3D-4E-5F", true},
                    MacCase{"AllZeros", "00-00-00-00-00-00", false},
                    MacCase{"Broadcast", "FF-FF-FF-FF-FF-FF", false},
                    MacCase{"Multicast", "01-00-5E-00-00-FB", false},
                    MacCase{"LocallyAdministered", "FE-FF-FF-FF-FF-FF", true},
                    MacCase{"LowerCase", "0a-1b-2c-3d-4e-5f", false},
                    MacCase{"OneLowerCaseLetter", "0A-1B-2C-3D-4E-5f", false},
                    MacCase{"OneCharacterField", "A-1B-2C-3D-4E-5F", false},
                    MacCase{"AllFieldsEmpty", "-----", false},
                    MacCase{"Colons", "0A:1B:2C:3D:4E:5F", false},
                    MacCase{"GroupOfFourAndTrailingHyphen", "0A-1B-2C-3D-4E5F-", false},
                    MacCase{"NonHexLetter", "0A-1B-2C-3D-4E-5G", false},
                    MacCase{"BlankInGroup", "0A-1B-2C- D-4E-5F", false},
                    MacCase{"LeadingHyphen", "-0A-1B-2C-3D-4E-5", false},
                    MacCase{"DoubleHyphen", "0A-1B--2C-3D-4E5F", false},
                    MacCase{"Length16", "0A-1B-2C-3D-4E-5", false},
                    MacCase{"Length18TrailingHyphen", "0A-1B-2C-3D-4E-5F-", false},
                    MacCase{"Empty", "", false}),
    [](const testing::TestParamInfo<MacCase>& p) { return std::string(p.param.name); });

TEST(ComposeMacText, JoinsTheFieldsUnchanged) {
    EXPECT_EQ(ComposeMacText({"0A", "1B", "2C", "3D", "4E", "5F"}), "0A-1B-2C-3D-4E-5F");
    EXPECT_EQ(ComposeMacText({"A", "1B", "2C", "3D", "4E", "5F"}), "A-1B-2C-3D-4E-5F");
    // Six empty fields still give the five hyphens between them, which IsValidMac refuses above as
    // AllFieldsEmpty.
    EXPECT_EQ(ComposeMacText({"", "", "", "", "", ""}), "-----");
    EXPECT_EQ(ComposeMacText({"0a", "1b", "", "3D", "4E", "5F"}), "0a-1b--3D-4E-5F");
}

TEST(ComposeMacText, OneCharacterFieldIsNotPaddedAndIsRejected) {
    const std::string text = ComposeMacText({"A", "1B", "2C", "3D", "4E", "5F"});
    // One digit, five pairs and five hyphens: 1 + 10 + 5 = 16, one short of a full address.
    EXPECT_EQ(text.size(), 16u);
    EXPECT_FALSE(IsValidMac(text));
}

class ReadMacEntryTest : public testing::TestWithParam<MacEntryCase> {};

TEST_P(ReadMacEntryTest, GivesTheHyphenFormOrTheRefusal) {
    const MacEntry entry = ReadMacEntry(GetParam().written);
    EXPECT_EQ(entry.refusal, GetParam().refusal);
    EXPECT_EQ(entry.text, GetParam().normal);
    // What the entry gives is what the assignment takes, and nothing else.
    EXPECT_EQ(IsValidMac(entry.text), entry.refusal == MacRefusal::None);
    // The value is the address the text spells, so that no front end parses the text again.
    EXPECT_EQ(entry.address,
              entry.refusal == MacRefusal::None ? *ParseMac(entry.text) : MacAddress{});
    // A refusal must come with a reason to show, and an accepted entry with none.
    EXPECT_EQ(MacRefusalReason(entry.refusal).empty(), entry.refusal == MacRefusal::None);
}

INSTANTIATE_TEST_SUITE_P(Forms, ReadMacEntryTest, testing::ValuesIn(kMacEntryCases),
                         [](const testing::TestParamInfo<MacEntryCase>& p) {
                             // GoogleTest needs these names unique within the suite and made of
                             // letters, digits or underscores.
                             return std::string(p.param.name);
                         });

TEST(PastedMacDigits, SkipsSeparatorsAndRefusesOtherCharacters) {
    EXPECT_EQ(PastedMacDigits("02:51:00:00:00:01"), "025100000001");
    EXPECT_EQ(PastedMacDigits(" 001a.2b3c.4d5e\t"), "001A2B3C4D5E");
    // No full length is asked for, so part of an address is accepted, and the digits come back in
    // upper case.
    EXPECT_EQ(PastedMacDigits("aB"), "AB");
    EXPECT_EQ(PastedMacDigits("0A-1B-2C-3D-4E-5G"), std::nullopt);
    // One foreign character refuses the whole paste: the M is not skipped, although hex digits
    // follow it.
    EXPECT_EQ(PastedMacDigits("MAC 0A1B"), std::nullopt);
    // Separators alone give no value rather than an empty string, the same as an empty paste.
    EXPECT_EQ(PastedMacDigits(":-. "), std::nullopt);
    EXPECT_EQ(PastedMacDigits(""), std::nullopt);
}

} // namespace
