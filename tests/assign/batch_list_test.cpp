/*
 * Feeds small comma-separated lists to ParseBatchList and compares either the devices read or the
 * mistakes named, with their line numbers. A table of cases drives the first test; a second reads
 * lines one by one, numbers them itself and passes them to CheckBatchDevices, which must report
 * what the whole list reported. The last suite takes its MAC spellings from a shared table and
 * puts each in the first field of a one-line list, expecting either the normal form or the
 * refusal's own wording.
 */
#include "assign/batch_list.h"
#include "support/mac_entry_cases.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct ExpectedDevice {
    int line;
    std::string mac;
    std::string ip;
    std::string adapter;
};

struct ExpectedError {
    // 0 stands for a mistake of the list as a whole, such as one that names no device.
    int line;
    std::string part; // a part of the message
};

// A case fills either devices or errors: once errors are expected, the test returns before it
// looks at the devices.
struct ListCase {
    const char* name;
    std::string text;
    std::vector<ExpectedDevice> devices;
    std::vector<ExpectedError> errors;
};

// GoogleTest finds this through the namespace of ListCase and prints the name instead of the raw
// bytes. The suite below passes no name generator, so its tests are only numbered and this is what
// tells which case failed.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchListTest : public testing::TestWithParam<ListCase> {};

TEST_P(BatchListTest, ReadsEveryDeviceOrNamesEveryMistakeWithItsLine) {
    const ListCase& c = GetParam();
    const BatchList list = ParseBatchList(c.text);

    // Fatal, since the loop below indexes both vectors by the expected count. The lambda runs only
    // on a mismatch and then lists each mistake found, which a bare difference in counts would not
    // show.
    ASSERT_EQ(list.errors.size(), c.errors.size()) << [&] {
        std::string all;
        for (const BatchListError& error : list.errors) {
            all += std::to_string(error.line) + ": " + error.message + "\n";
        }
        return all;
    }();
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
        EXPECT_EQ(list.errors[i].line, c.errors[i].line) << list.errors[i].message;
        EXPECT_NE(list.errors[i].message.find(c.errors[i].part), std::string::npos)
            << list.errors[i].message;
        // One line each, printable, however odd the list.
        for (const char ch : list.errors[i].message) {
            // Where char is signed, bytes from 0x80 up are negative and fail the first comparison;
            // where it is unsigned they fail the second.
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << list.errors[i].message;
        }
    }
    if (!c.errors.empty()) {
        return; // a list with mistakes runs nothing, so its devices do not matter
    }
    ASSERT_EQ(list.devices.size(), c.devices.size());
    for (std::size_t i = 0; i < c.devices.size(); ++i) {
        EXPECT_EQ(list.devices[i].line, c.devices[i].line);
        EXPECT_EQ(list.devices[i].mac, ParseMac(c.devices[i].mac));
        EXPECT_EQ(list.devices[i].ip, ParseIpv4(c.devices[i].ip));
        EXPECT_EQ(list.devices[i].adapter, ParseIpv4(c.devices[i].adapter));
    }
}

const std::string kMac1 = "02-51-00-00-00-01";
const std::string kMac2 = "02-51-00-00-00-02";

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchListTest,
    testing::Values(
        ListCase{"TwoColumns",
                 "02-51-00-00-00-01,192.0.2.50\n02:51:00:00:00:02,192.0.2.51\n",
                 {{1, kMac1, "192.0.2.50", ""}, {2, kMac2, "192.0.2.51", ""}},
                 {}},
        ListCase{"AdapterColumnEmptyOrSet",
                 "02-51-00-00-00-01,192.0.2.50,192.0.2.1\n02-51-00-00-00-02,192.0.2.51,\n",
                 {{1, kMac1, "192.0.2.50", "192.0.2.1"}, {2, kMac2, "192.0.2.51", ""}},
                 {}},
        ListCase{"HeaderCommentsBlanksAndSpreadsheetHabits",
                 "\xEF\xBB\xBF# rack 7\r\n\r\nMAC, IP, Adapter\r\n"
                 "  \"02-51-00-00-00-01\" , \"192.0.2.50\"  # first unit\r\n"
                 "\t\n02-51-00-00-00-02,192.0.2.51",
                 {{4, kMac1, "192.0.2.50", ""}, {6, kMac2, "192.0.2.51", ""}},
                 {}},
        ListCase{"LowerCaseMacIsShownInUpperCase",
                 "mac,ip\n0a:1b:2c:3d:4e:5f,10.0.0.5\n",
                 {{2, "0A-1B-2C-3D-4E-5F", "10.0.0.5", ""}},
                 {}},
        ListCase{"EmptyList", "", {}, {{0, "names no device"}}},
        ListCase{"OnlyHeaderAndComments", "# nothing yet\nmac,ip\n", {}, {{0, "names no device"}}},
        ListCase{"BadMac",
                 "02-51-00-00-00,192.0.2.50\n",
                 {},
                 {{1, "'02-51-00-00-00' is not a MAC address"}}},
        ListCase{"BadAddressAndBadAdapterOnOneLine",
                 "02-51-00-00-00-01,192.0.2.050,192.0.2\n",
                 {},
                 {{1, "'192.0.2.050' is not an IPv4 address"},
                  {1, "adapter '192.0.2' is not an IPv4 address"}}},
        ListCase{"WrongNumberOfFields",
                 "02-51-00-00-00-01\n02-51-00-00-00-02,192.0.2.51,192.0.2.1,x\n",
                 {},
                 {{1, "found 1 field"}, {2, "found 4 fields"}}},
        ListCase{"SemicolonsAreNotSeparators",
                 "02-51-00-00-00-01;192.0.2.50\n",
                 {},
                 {{1, "found 1 field"}}},
        ListCase{"HeaderAfterADevice",
                 "02-51-00-00-00-01,192.0.2.50\nmac,ip\n",
                 {},
                 {{2, "may only come first"}}},
        ListCase{"DuplicateMacInAnotherSpelling",
                 "02-51-00-00-00-01,192.0.2.50\n\n02:51:00:00:00:01,192.0.2.51\n",
                 {},
                 {{3, "MAC 02-51-00-00-00-01 is already on line 1"}}},
        ListCase{"DuplicateAddress",
                 "02-51-00-00-00-01,192.0.2.50\n02-51-00-00-00-02,192.0.2.50\n",
                 {},
                 {{2, "address 192.0.2.50 is already on line 1"}}},
        ListCase{"BothDuplicatedOnOneLine",
                 "02-51-00-00-00-01,192.0.2.50\n02-51-00-00-00-01,192.0.2.50\n",
                 {},
                 {{2, "MAC 02-51-00-00-00-01 is already on line 1"},
                  {2, "address 192.0.2.50 is already on line 1"}}},
        ListCase{"EveryMistakeOfTheFileAtOnce",
                 "mac,ip\n02-51-00-00-00-01,192.0.2.50\nxx,192.0.2.51\n"
                 "02-51-00-00-00-03,192.0.2.50\n02-51-00-00-00-04,300.0.0.1\n",
                 {},
                 {{3, "'xx' is not a MAC address"},
                  {4, "address 192.0.2.50 is already on line 2"},
                  {5, "'300.0.0.1'"}}},
        ListCase{"JunkIsEscapedAndCut",
                 "\x1b[2J" + std::string(100, 'A') + ",192.0.2.50\n",
                 {},
                 {{1, "'\\x1b[2J" + std::string(57, 'A') + "...'"}}}));

// Devices read into values elsewhere (the device window's picks) meet the same checks as a
// list's lines: the same mistakes on the same lines, the same devices kept.
TEST(CheckBatchDevicesTest, FindsWhatTheListFinds) {
    const std::string text = "02-51-00-00-00-01,192.0.2.50\n02-51-00-00-00-02,192.0.2.51\n"
                             "02-51-00-00-00-01,192.0.2.50\n02-51-00-00-00-04,192.0.2.51\n"
                             "02-51-00-00-00-05,192.0.2.55\n";
    const BatchList parsed = ParseBatchList(text);
    // The same devices, each line read alone and so checked against no other.
    std::vector<BatchDevice> devices;
    // Each line ends in a newline, so find succeeds each time, and after the last one start equals
    // the size and ends the loop.
    for (std::size_t start = 0, line = 1; start < text.size(); ++line) {
        const std::size_t end = text.find('\n', start);
        const BatchList one = ParseBatchList(text.substr(start, end - start));
        ASSERT_EQ(one.devices.size(), 1u);
        devices.push_back(one.devices[0]);
        devices.back().line = static_cast<int>(line);
        start = end + 1;
    }
    const BatchList checked = CheckBatchDevices(devices);
    ASSERT_EQ(checked.errors.size(), parsed.errors.size());
    for (std::size_t i = 0; i < parsed.errors.size(); ++i) {
        EXPECT_EQ(checked.errors[i].line, parsed.errors[i].line);
        EXPECT_EQ(checked.errors[i].message, parsed.errors[i].message);
    }
    ASSERT_EQ(checked.devices.size(), 3u);
    for (std::size_t i = 0; i < parsed.devices.size(); ++i) {
        EXPECT_EQ(checked.devices[i].line, parsed.devices[i].line);
        EXPECT_EQ(checked.devices[i].mac, parsed.devices[i].mac);
    }
    EXPECT_TRUE(CheckBatchDevices({}).errors.empty()); // the caller says what an empty one lacks
}

// The MAC forms every front end takes, as a list's first field.
class BatchListMacTest : public testing::TestWithParam<MacEntryCase> {};

TEST_P(BatchListMacTest, TakesTheWrittenFormsAndRefusesWhatNamesNoOneDevice) {
    const MacEntryCase& c = GetParam();
    const BatchList list = ParseBatchList(std::string(c.written) + ",192.0.2.50\n");
    if (c.refusal == MacRefusal::None) {
        // The streamed message is evaluated only when the assertion fails, so errors[0] is not
        // touched while the vector is empty.
        ASSERT_TRUE(list.errors.empty()) << list.errors[0].message;
        ASSERT_EQ(list.devices.size(), 1u);
        EXPECT_EQ(list.devices[0].mac, ParseMac(c.normal));
        return;
    }
    ASSERT_EQ(list.errors.size(), 1u);
    EXPECT_EQ(list.errors[0].line, 1);
    EXPECT_EQ(list.errors[0].message,
              "'" + std::string(c.written) + "' " + std::string(MacRefusalReason(c.refusal)));
}

INSTANTIATE_TEST_SUITE_P(Forms, BatchListMacTest, testing::ValuesIn(kMacEntryCases),
                         [](const testing::TestParamInfo<MacEntryCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
