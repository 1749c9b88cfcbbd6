/*
 * Feeds lists of words to ParseCliArguments and checks what comes back: an optional that holds the
 * settings read, or an empty one with the reason written to the caller's error string. Two tables
 * drive the parameterized tests. One pairs whole command lines with a part of the expected error,
 * the other pairs written MAC forms with their normal form or refusal. The plain tests after them
 * look at what the tables don't: the values of the parsed fields, the order of adapters, and how a
 * hostile argument is repeated in an error. Each test keeps its own error string, so the tests can
 * run in any order.
 */
#include "app/cli_arguments.h"
#include "net/address_text.h"
#include "net/neighbour_table.h"
#include "support/mac_entry_cases.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// One command line and its expected outcome. The name becomes the last part of the test's name, so
// it must be unique in the table and hold only letters, digits and underscores, as GoogleTest
// demands.
struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    const char* errorPart; // nullptr: accepted
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ArgsCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ArgsCase& c, std::ostream* os) {
    *os << c.name;
}

class CliArgumentsTest : public testing::TestWithParam<ArgsCase> {};

TEST_P(CliArgumentsTest, AcceptsOrNamesTheMistakeInOneLine) {
    std::string error;
    const auto parsed = ParseCliArguments(GetParam().args, error);
    if (GetParam().errorPart == nullptr) {
        EXPECT_TRUE(parsed.has_value()) << error;
        return;
    }
    // Fatal, because the error text is worth checking only once the arguments were refused.
    ASSERT_FALSE(parsed.has_value());
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Limits are tested on both sides: --seconds takes 600 and refuses 0 and 601, --jobs takes 256 and
// refuses 0 and 257. Rows with shortened names depend on the whole set of long options: --verb
// fits only --verbose, while --ver fits --version too and is refused. A new long option that
// begins with --disc, --bat, --jo or --verb would therefore make an accepted row ambiguous.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliArgumentsTest,
    testing::Values(
        ArgsCase{"Hyphens", {"0A-1B-2C-3D-4E-5F", "192.0.2.50"}, nullptr},
        ArgsCase{"ExtremeAddress", {"0A-1B-2C-3D-4E-5F", "255.255.255.255"}, nullptr},
        ArgsCase{"ColonsLowerCase", {"0a:1b:2c:3d:4e:5f", "192.0.2.50"}, nullptr},
        ArgsCase{"MixedCase", {"0a-1B-2c-3D-4e-5F", "10.0.0.5"}, nullptr},
        ArgsCase{"AdaptersBeforeWords",
                 {"-a", "192.0.2.1", "--adapter=198.51.100.1", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 nullptr},
        ArgsCase{"DoubleDash", {"--", "0A-1B-2C-3D-4E-5F", "192.0.2.50"}, nullptr},
        ArgsCase{"Nothing", {}, "missing the MAC address and the IP address"},
        ArgsCase{"OnlyMac", {"0A-1B-2C-3D-4E-5F"}, "missing the IP address"},
        ArgsCase{
            "ExtraWord", {"0A-1B-2C-3D-4E-5F", "192.0.2.50", "now"}, "unexpected argument 'now'"},
        ArgsCase{"MacAndIpSwapped", {"192.0.2.50", "0A-1B-2C-3D-4E-5F"}, "'192.0.2.50'"},
        ArgsCase{"PartAbove255", {"0A-1B-2C-3D-4E-5F", "192.0.2.256"}, "'192.0.2.256'"},
        ArgsCase{"ThreeParts", {"0A-1B-2C-3D-4E-5F", "192.0.2"}, "is not an IPv4 address"},
        ArgsCase{"FiveParts", {"0A-1B-2C-3D-4E-5F", "192.0.2.50.1"}, "is not an IPv4 address"},
        ArgsCase{"EmptyPart", {"0A-1B-2C-3D-4E-5F", "192..2.50"}, "is not an IPv4 address"},
        ArgsCase{"TrailingDot", {"0A-1B-2C-3D-4E-5F", "192.0.2.50."}, "is not an IPv4 address"},
        ArgsCase{"LeadingZero", {"0A-1B-2C-3D-4E-5F", "192.0.2.050"}, "is not an IPv4 address"},
        ArgsCase{"Sign", {"0A-1B-2C-3D-4E-5F", "192.0.+2.50"}, "is not an IPv4 address"},
        ArgsCase{"HostName", {"0A-1B-2C-3D-4E-5F", "device.local"}, "is not an IPv4 address"},
        ArgsCase{"UnknownOption",
                 {"--fast", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 "unknown option '--fast'"},
        ArgsCase{"AdapterWithoutValue",
                 {"0A-1B-2C-3D-4E-5F", "192.0.2.50", "--adapter"},
                 "--adapter needs an adapter address"},
        ArgsCase{"BadAdapter",
                 {"-a", "eth0", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 "-a: 'eth0' is not an IPv4 address"},
        ArgsCase{"Batch", {"--batch", "rack7.csv", "--jobs", "3", "--json"}, nullptr},
        ArgsCase{"BatchFromStandardInput", {"--batch=-", "-j", "1", "-a", "192.0.2.1"}, nullptr},
        ArgsCase{"JsonForOneDevice", {"--json", "0A-1B-2C-3D-4E-5F", "192.0.2.50"}, nullptr},
        ArgsCase{"Discover", {"--discover", "-a", "192.0.2.1", "--json"}, nullptr},
        ArgsCase{"DiscoverShortened", {"--disc"}, nullptr},
        ArgsCase{"DiscoverWithADevice",
                 {"--discover", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 "unexpected argument '0A-1B-2C-3D-4E-5F': --discover lists devices"},
        ArgsCase{"DiscoverAndBatch",
                 {"--discover", "--batch", "rack7.csv"},
                 "--discover and --batch cannot go together"},
        ArgsCase{"DiscoverWithJobs", {"--discover", "-j4"}, "--jobs goes with --batch"},
        ArgsCase{"DiscoverForSeconds", {"--discover", "--seconds=600"}, nullptr},
        ArgsCase{"DiscoverForNoSeconds",
                 {"--discover", "--seconds", "0"},
                 "--seconds: '0' is not a number from 1 to 600"},
        ArgsCase{"DiscoverForTooLong",
                 {"--discover", "--seconds", "601"},
                 "--seconds: '601' is not a number from 1 to 600"},
        ArgsCase{"SecondsWithoutDiscover",
                 {"--seconds", "5", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 "--seconds goes with --discover"},
        ArgsCase{"BatchWithoutFile", {"--batch"}, "--batch needs a value"},
        ArgsCase{"BatchWithEmptyName", {"--batch="}, "--batch needs a file name"},
        ArgsCase{"BatchAndADevice",
                 {"--batch", "rack7.csv", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 "unexpected argument '0A-1B-2C-3D-4E-5F'"},
        ArgsCase{"NoJobs", {"--batch", "rack7.csv", "--jobs", "0"}, "--jobs: '0' is not a number"},
        ArgsCase{"MostJobs", {"--batch", "rack7.csv", "--jobs=256"}, nullptr},
        ArgsCase{"TooManyJobs", {"--batch", "rack7.csv", "--jobs=257"}, "from 1 to 256"},
        ArgsCase{"JobsWithoutBatch",
                 {"--jobs", "2", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 "--jobs goes with --batch"},
        // As getopt_long reads them.
        ArgsCase{"BundledValues", {"-qj4", "--batch=rack7.csv", "-a192.0.2.1"}, nullptr},
        ArgsCase{"ShortenedLongNames", {"--bat", "rack7.csv", "--jo=4", "--verb"}, nullptr},
        ArgsCase{"AmbiguousLongName",
                 {"--ver", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 "option '--ver' is ambiguous: --verbose, --version"},
        ArgsCase{"ValueOfAnOptionWithout",
                 {"--json=yes", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 "option '--json' takes no value"},
        ArgsCase{"UnknownShortInABundle",
                 {"-qx", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 "unknown option '-x'"},
        ArgsCase{"OptionsAfterWords",
                 {"0A-1B-2C-3D-4E-5F", "-q", "192.0.2.50", "-v"},
                 "--quiet and --verbose cannot go together"},
        ArgsCase{"VersionWithMore", {"--version", "extra"}, "unexpected argument 'extra'"},
        ArgsCase{"HelpWithMore", {"-h", "0A-1B-2C-3D-4E-5F"}, "unexpected argument"},
        ArgsCase{"SixAdapters",
                 {"-a", "192.0.2.1", "-a", "192.0.2.2", "-a", "192.0.2.3", "-a", "192.0.2.4", "-a",
                  "192.0.2.5", "-a", "192.0.2.6", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                 "at most 5 adapters can be named"}),
    [](const testing::TestParamInfo<ArgsCase>& p) { return std::string(p.param.name); });

// A terminal's title escape and 100 KB behind it, in each place an error repeats an argument.
// The MAC forms every front end takes: a refused address stops the command line, which makes
// quillon-cli exit with status 2 before anything is sent.
class CliMacTest : public testing::TestWithParam<MacEntryCase> {};

// Each row is either accepted, and then compared in its normal form, or refused, and then compared
// with the full text for its reason.
TEST_P(CliMacTest, TakesTheWrittenFormsAndRefusesWhatNamesNoOneDevice) {
    const MacEntryCase& c = GetParam();
    std::string error;
    // The IP address is a valid one, so only the MAC can be the cause of a refusal.
    const std::vector<std::string> args{c.written, "192.0.2.50"};
    const auto parsed = ParseCliArguments(args, error);
    if (c.refusal == MacRefusal::None) {
        ASSERT_TRUE(parsed.has_value()) << error;
        // Comparing the formatted text shows that different spellings of one address end up as the
        // same value.
        EXPECT_EQ(MacText(parsed->mac), c.normal);
        return;
    }
    EXPECT_FALSE(parsed.has_value());
    // Compared whole, unlike the errors of the other table: the argument as written, in single
    // quotes, then a space and the reason.
    EXPECT_EQ(error,
              "'" + std::string(c.written) + "' " + std::string(MacRefusalReason(c.refusal)));
}

INSTANTIATE_TEST_SUITE_P(Forms, CliMacTest, testing::ValuesIn(kMacEntryCases),
                         [](const testing::TestParamInfo<MacEntryCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(CliArguments, RepeatsBadArgumentsEscapedAndCut) {
    // The run of A's is appended as a separate string because A is a hexadecimal digit: written
    // straight after \x07 in the literal, it would be read as part of that escape.
    const std::string bad = "\x1b]0;owned\x07" + std::string(100000, 'A');
    const std::string mac = "0A-1B-2C-3D-4E-5F";
    // The bad text stands in turn as the MAC, the IP address, an extra word, an option's name, an
    // adapter, a number of jobs and an extra word beside a batch. A new error that repeats an
    // argument needs a row here.
    const std::vector<std::vector<std::string>> cases = {{bad, "192.0.2.50"},
                                                         {mac, bad},
                                                         {mac, "192.0.2.50", bad},
                                                         {"--" + bad, mac, "192.0.2.50"},
                                                         {"-a", bad, mac, "192.0.2.50"},
                                                         {"--batch", "list.csv", "--jobs", bad},
                                                         {"--batch", "list.csv", bad}};
    for (const std::vector<std::string>& args : cases) {
        std::string error;
        ASSERT_FALSE(ParseCliArguments(args, error).has_value());
        // Only printable ASCII passes, which also rules out line breaks. A byte from 0x80 up fails
        // whether char is signed or not: as a negative number it is below 0x20, otherwise it is
        // not below 0x7F.
        EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](char c) {
            return c >= 0x20 && c < 0x7F;
        })) << error;
        // The argument alone is 100,010 characters long, so this holds only if it was cut.
        EXPECT_LT(error.size(), 200u) << error;
        EXPECT_NE(error.find("\\x1b]0;owned\\x07AAAA"), std::string::npos) << error;
        // The dots come before the closing quote, so the cut is marked inside the repeated
        // argument.
        EXPECT_NE(error.find("A...'"), std::string::npos) << error;
    }
}

TEST(CliArguments, ReadsTheAddressesOfOneDevice) {
    std::string error;
    const std::vector<std::string> args{"0a:1b:2c:3d:4e:5f", "192.0.2.50"};
    const auto parsed = ParseCliArguments(args, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(FormatIpv4(parsed->ip), "192.0.2.50");
    EXPECT_TRUE(parsed->adapters.empty());
}

TEST(CliArguments, ReadsTheBatchOptions) {
    std::string error;
    const std::vector<std::string> args{"--batch", "-", "--json"};
    const auto parsed = ParseCliArguments(args, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_TRUE(parsed->IsBatch());
    EXPECT_EQ(parsed->batchFile, "-");
    // Zero can't be confused with a number the user gave, since --jobs 0 is refused.
    EXPECT_EQ(parsed->jobs, 0); // the batch's default
    EXPECT_TRUE(parsed->json);
}

TEST(CliArguments, ReadsADiscoveryLimitedToAnAdapter) {
    std::string error;
    const std::vector<std::string> args{"-a192.0.2.1", "--discover", "--json"};
    const auto parsed = ParseCliArguments(args, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(parsed->action, CliArguments::Action::Discover);
    EXPECT_EQ(parsed->adapters, std::vector<Ipv4>{0xC0000201});
    EXPECT_TRUE(parsed->json);
}

TEST(CliArguments, KeepsTheAdaptersInTheOrderGiven) {
    std::string error;
    // The two adapters stand on either side of the device's words and not in numeric order, so
    // sorting them or reading only leading options would show.
    const std::vector<std::string> args{"-a",         "198.51.100.1", "0A-1B-2C-3D-4E-5F",
                                        "192.0.2.50", "--adapter",    "192.0.2.1"};
    const auto parsed = ParseCliArguments(args, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    // The parentheses around the vector keep the macro from splitting its arguments at the comma
    // inside the braces.
    EXPECT_EQ(parsed->adapters,
              (std::vector<Ipv4>{*ParseIpv4("198.51.100.1"), *ParseIpv4("192.0.2.1")}));
}

// Bundles, attached values, shortened names and "--" give what the long forms give.
TEST(CliArguments, ReadsOptionsAsGetoptLongDoes) {
    std::string error;
    // In -qj4, q takes no value, so reading goes on to j, which takes the rest, 4. --bat is short
    // for --batch with its value after the equals sign, and --ad is short for --adapter with its
    // value in the next word.
    const std::vector<std::string> args{"-qj4", "--bat=-", "-a192.0.2.1", "--ad", "192.0.2.2"};
    const auto parsed = ParseCliArguments(args, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(parsed->verbosity, CliVerbosity::Quiet);
    EXPECT_EQ(parsed->jobs, 4);
    EXPECT_EQ(parsed->batchFile, "-");
    EXPECT_EQ(parsed->adapters,
              (std::vector<Ipv4>{*ParseIpv4("192.0.2.1"), *ParseIpv4("192.0.2.2")}));

    // After "--" a word that looks like an option is a word.
    const std::vector<std::string> words{"-v", "--", "0A-1B-2C-3D-4E-5F", "192.0.2.50"};
    const auto verbose = ParseCliArguments(words, error);
    ASSERT_TRUE(verbose.has_value()) << error;
    EXPECT_EQ(verbose->verbosity, CliVerbosity::Verbose);
    // Without the "--" this word would be read as a bundle of short options. After it, the word
    // takes the MAC's place and is refused there.
    const std::vector<std::string> dashWord{"--", "-0A-1B", "192.0.2.50"};
    EXPECT_FALSE(ParseCliArguments(dashWord, error).has_value());
    // The whole word in quotes is what tells the two readings apart: an unknown letter in a bundle
    // is named alone, as '-x' is for -qx.
    EXPECT_NE(error.find("'-0A-1B'"), std::string::npos) << error;
}

TEST(CliArguments, HelpAndVersionNeedNoAddresses) {
    std::string error;
    for (const char* option : {"-h", "--help"}) {
        const std::vector<std::string> args{option};
        const auto parsed = ParseCliArguments(args, error);
        // Names the spelling that failed, since both run through the same line.
        ASSERT_TRUE(parsed.has_value()) << option;
        EXPECT_EQ(parsed->action, CliArguments::Action::Help);
    }
    for (const char* option : {"-V", "--version"}) {
        const std::vector<std::string> args{option};
        const auto parsed = ParseCliArguments(args, error);
        ASSERT_TRUE(parsed.has_value()) << option;
        EXPECT_EQ(parsed->action, CliArguments::Action::Version);
    }
}

} // namespace
