/*
 * Runs LocateTools on pairs of temporary directories filled from a table of cases, and compares
 * its result, the directory it chose and the lines it reported with what the case expects. The
 * fixture creates the entries under the paths ToolFilePath gives, so the table can speak of ping,
 * arp and route whatever the system calls the files.
 */
#include "tools/tool_locator.h"

#include "recording_status.h"
#include "support/temp_dir.h"
#include "tools/tool_files.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAreArray;

enum class Chosen { Windows, System };

struct LocatorCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only characters GoogleTest accepts there.
    const char* name;
    std::vector<std::string> windowsEntries; // ping, arp, route; ending in "/": a directory
    std::vector<std::string> systemEntries;
    Chosen chosen;
    std::vector<std::string> lines;
    bool result;
    // Matters when neither directory holds ping: true expects the directory with more of the
    // tools, false the second one. With arp and route in the first and arp in the second, true
    // chooses the first and reports Ping alone; false chooses the second and reports Ping and
    // Route.
    bool fullerWithoutPing = false;
};

void PrintTo(const LocatorCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolLocatorTest : public ::testing::TestWithParam<LocatorCase> {
protected:
    // Both candidates lie deeper than the 38 characters a fixed buffer would hold.
    std::filesystem::path Candidate(const char* name) const {
        return m_root.Path() / "a-directory-name-longer-than-any-fixed-buffer-would-hold" / name;
    }

    void Fill(const std::filesystem::path& dir, const std::vector<std::string>& entries) const {
        std::filesystem::create_directories(dir);
        for (const std::string& entry : entries) {
            // The slash is cut off before the lookup because ToolEntry compares whole names:
            // "ping/" would match neither ping nor arp and end up as route.
            if (entry.ends_with('/')) {
                std::filesystem::create_directory(
                    ToolEntry(dir, entry.substr(0, entry.size() - 1)));
            } else {
                m_root.AddFile(std::filesystem::relative(ToolEntry(dir, entry), m_root.Path()));
            }
        }
    }

    // The entry the locator looks for, named as this system names the tool.
    static std::filesystem::path ToolEntry(const std::filesystem::path& dir,
                                           const std::string& name) {
        const Tool tool = name == "ping" ? Tool::Ping : name == "arp" ? Tool::Arp : Tool::Route;
        return ToolFilePath(dir.string(), tool);
    }

    TempDir m_root;
};

// Must stay above kCases, which copies it: objects like these are initialized in the order of
// their definitions.
const std::vector<std::string> kAllTools{"ping", "arp", "route"};

const LocatorCase kCases[] = {
    {"WindowsHoldsAll", kAllTools, kAllTools, Chosen::Windows, {}, true},
    {"NoPingInWindows", {"arp", "route"}, kAllTools, Chosen::System, {}, true},
    {"WindowsLacksArp",
     {"ping", "route"},
     kAllTools,
     Chosen::Windows,
     {"Arp.exe not found!"},
     false},
    {"NoPingAnywhere",
     {"arp", "route"},
     {"arp"},
     Chosen::System,
     {"Ping.exe not found!", "Route.exe not found!"},
     false},
    {"NothingAnywhere",
     {},
     {},
     Chosen::System,
     {"Ping.exe not found!", "Arp.exe not found!", "Route.exe not found!"},
     false},
    {"DirectoriesCountAsPresent", {"ping/", "arp/", "route/"}, {}, Chosen::Windows, {}, true},
    // On Linux, where the first directory is the one beside the program: only what is missing
    // is named.
    {"NoPingAnywhereFullerFirst",
     {"arp", "route"},
     {"arp"},
     Chosen::Windows,
     {"Ping.exe not found!"},
     false,
     true},
    {"NoPingAnywhereFullerSecond",
     {"arp"},
     {"arp", "route"},
     Chosen::System,
     {"Ping.exe not found!"},
     false,
     true},
    {"PingInTheSecondStillDecides",
     {"arp", "route"},
     {"ping"},
     Chosen::System,
     {"Arp.exe not found!", "Route.exe not found!"},
     false,
     true},
};

TEST_P(ToolLocatorTest, ChoosesTheDirectoryAndReportsMissingTools) {
    const LocatorCase& c = GetParam();
    // The empty third member leaves out the check that the trust tests pass as ChangeableByOthers,
    // so only presence counts here.
    const ToolDirectories dirs{
        Candidate("windows").string(), Candidate("system").string(), {}, c.fullerWithoutPing};
    Fill(dirs.windowsDir, c.windowsEntries);
    Fill(dirs.systemDir, c.systemEntries);

    RecordingStatus status;
    // Not empty at first, so the check below shows that the old value is replaced, even in the
    // cases where LocateTools returns false.
    std::string toolDir = "left from before";
    EXPECT_EQ(LocateTools(dirs, status, toolDir), c.result);
    EXPECT_EQ(toolDir, c.chosen == Chosen::Windows ? dirs.windowsDir : dirs.systemDir);

    std::vector<std::string> texts;
    for (const RecordingStatus::Line& line : status.m_lines) {
        texts.push_back(line.text);
        EXPECT_FALSE(line.alert) << line.text;
    }
    EXPECT_THAT(texts, ElementsAreArray(c.lines));
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, ToolLocatorTest, ::testing::ValuesIn(kCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
