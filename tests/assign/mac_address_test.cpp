#include "assign/mac_address.h"

#include <gtest/gtest.h>

namespace {

struct MacCase {
    const char* name;
    const char* text;
    bool valid;
};

void PrintTo(const MacCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class IsValidMacTest : public testing::TestWithParam<MacCase> {};

TEST_P(IsValidMacTest, DecidesLikeTheGroupScan) {
    EXPECT_EQ(IsValidMac(GetParam().text), GetParam().valid) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsValidMacTest,
    testing::Values(MacCase{"Valid", "0A-1B-2C-3D-4E-5F", true},
                    MacCase{"AllZeros", "00-00-00-00-00-00", true},
                    MacCase{"AllOnes", "FF-FF-FF-FF-FF-FF", true},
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
    EXPECT_EQ(ComposeMacText({"", "", "", "", "", ""}), "-----");
    EXPECT_EQ(ComposeMacText({"0a", "1b", "", "3D", "4E", "5F"}), "0a-1b--3D-4E-5F");
}

TEST(ComposeMacText, OneCharacterFieldIsNotPaddedAndIsRejected) {
    const std::string text = ComposeMacText({"A", "1B", "2C", "3D", "4E", "5F"});
    EXPECT_EQ(text.size(), 16u);
    EXPECT_FALSE(IsValidMac(text));
}

} // namespace
