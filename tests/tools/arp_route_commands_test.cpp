#include "tools/arp_route_commands.h"

#include "temp_dir.h"
#include "tools/tool_runner.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Stands in for both tools: appends its words, each in brackets, as one line to the file
// "calls" beside itself, then fails, which the commands report in the tool's words.
constexpr const char* kRecordingTool = "#!/bin/sh\n"
                                       "printf '[%s]' \"$0\" \"$@\" >> \"${0%/*}/calls\"\n"
                                       "echo >> \"${0%/*}/calls\"\n"
                                       "echo 'The entry could not be changed.' >&2\n"
                                       "exit 1\n";

// A command line as the recording tool writes it: every blank-separated word in brackets.
std::string Recorded(const std::string& commandLine) {
    std::istringstream words(commandLine);
    std::string recorded;
    for (std::string word; std::getline(words, word, ' ');) {
        recorded += "[" + word + "]";
    }
    return recorded + "\n";
}

class ArpRouteCommandsTest : public ::testing::Test {
protected:
    // Deeper than the 38 characters a fixed buffer would hold.
    std::string ToolDir() const {
        return (m_dir.Path() / "tools-in-a-long-directory-name").string();
    }

    void InstallRecordingTools() const {
        m_dir.AddFile("tools-in-a-long-directory-name/arp", kRecordingTool, true);
        m_dir.AddFile("tools-in-a-long-directory-name/route", kRecordingTool, true);
    }

    std::string Calls() const {
        std::ifstream file(m_dir.Path() / "tools-in-a-long-directory-name" / "calls");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempDir m_dir;
    ToolRunner m_runner;
};

struct CommandCase {
    const char* name;
    std::function<ToolRun(ToolRunner&, const std::string&)> run;
    const char* commandLine; // D stands for the tool directory
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

const CommandCase kCommands[] = {
    {"ArpAdd",
     [](ToolRunner& r, const std::string& d) {
         return RunArp(r, d, "00-11-22-33-44-55", "192.168.0.50", "192.168.0.10", true);
     },
     "D/arp -s 192.168.0.50 00-11-22-33-44-55 192.168.0.10"},
    {"ArpDelete",
     [](ToolRunner& r, const std::string& d) {
         return RunArp(r, d, {}, "192.168.0.50", {}, false);
     },
     "D/arp -d 192.168.0.50"},
    {"RouteAdd",
     [](ToolRunner& r, const std::string& d) {
         return RunRoute(r, d, "192.168.0.50", "192.168.0.10", true);
     },
     "D/route add 192.168.0.50 mask 255.255.255.255 192.168.0.10"},
    {"RouteDelete",
     [](ToolRunner& r, const std::string& d) { return RunRoute(r, d, "192.168.0.50", {}, false); },
     "D/route delete 192.168.0.50"},
    // The longest texts: 52 and 56 characters of arguments.
    {"LongestArpAdd",
     [](ToolRunner& r, const std::string& d) {
         return RunArp(r, d, "AA-BB-CC-DD-EE-FF", "192.168.200.200", "192.168.100.100", true);
     },
     "D/arp -s 192.168.200.200 AA-BB-CC-DD-EE-FF 192.168.100.100"},
    {"LongestRouteAdd",
     [](ToolRunner& r, const std::string& d) {
         return RunRoute(r, d, "192.168.200.200", "192.168.100.100", true);
     },
     "D/route add 192.168.200.200 mask 255.255.255.255 192.168.100.100"},
};

class ArpRouteCommandLineTest : public ArpRouteCommandsTest,
                                public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ArpRouteCommandLineTest, ReachesTheToolWordForWordAndReportsItsFailure) {
    InstallRecordingTools();
    const ToolRun run = GetParam().run(m_runner, ToolDir());
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.problem, "The entry could not be changed.");

    std::string expected = GetParam().commandLine;
    expected.replace(0, 1, ToolDir());
    EXPECT_EQ(m_runner.m_toolPath + " " + m_runner.m_toolArgs, expected);
    EXPECT_EQ(Calls(), Recorded(expected));
}

INSTANTIATE_TEST_SUITE_P(FourForms, ArpRouteCommandLineTest, ::testing::ValuesIn(kCommands),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A tool's exit status decides whether it failed or left something alone; its first line of
// output says how.
TEST_F(ArpRouteCommandsTest, AProblemOrANoticeIsTheFirstLineOfTheRun) {
    struct Case {
        const char* body;
        std::string problem;
        std::string notice;
    };
    const Case cases[] = {
        {"echo 'Entry added.'\nexit 0\n", "", ""},
        {"echo 'The ARP entry deletion failed: no entry for 192.168.0.50' >&2\nexit 3\n", "", ""},
        {"printf '192.168.0.50 has a static entry on eth0 that Quillon did not make; it "
         "stays\\nmore\\n' >&2\nexit 4\n",
         "", "192.168.0.50 has a static entry on eth0 that Quillon did not make; it stays"},
        {"printf 'The ARP entry addition failed: Permission denied\\r\\nmore\\n' >&2\nexit 1\n",
         "The ARP entry addition failed: Permission denied", ""},
        {"exit 2\n", "failed with exit status 2", ""},
        {"printf 'Refused: \\033[2J%0300d\\n' 0 >&2\nexit 1\n",
         "Refused: \\x1b[2J" + std::string(240 - 16, '0') + "...", ""},
        {"kill -TERM $$\n", "ended by a signal", ""},
    };
    for (const Case& c : cases) {
        m_dir.AddFile("tools-in-a-long-directory-name/arp", std::string("#!/bin/sh\n") + c.body,
                      true);
        const ToolRun run = RunArp(m_runner, ToolDir(), {}, "192.168.0.50", {}, false);
        EXPECT_TRUE(run.started) << c.body;
        EXPECT_EQ(run.problem, c.problem) << c.body;
        EXPECT_EQ(run.notice, c.notice) << c.body;
    }
}

TEST_F(ArpRouteCommandsTest, MissingArpFailsOnEveryCall) {
    for (const bool add : {false, true}) {
        const ToolRun run =
            RunArp(m_runner, ToolDir(), "00-11-22-33-44-55", "192.168.0.50", "192.168.0.10", add);
        EXPECT_FALSE(run.started);
        EXPECT_EQ(run.problem, "No such file or directory");
    }
}

TEST_F(ArpRouteCommandsTest, RouteThatCannotStartSaysWhy) {
    // Present but not executable: found, then refused by the system when started.
    m_dir.AddFile("tools-in-a-long-directory-name/route", "not a program");
    const ToolRun run = RunRoute(m_runner, ToolDir(), "192.168.0.50", "192.168.0.10", true);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.problem, "Permission denied");
}

TEST_F(ArpRouteCommandsTest, HangingToolsCountAsToolsThatCannotBeRun) {
    // The tool's shell and its sleep share the process group the runner ends.
    m_dir.AddFile("tools-in-a-long-directory-name/arp", "#!/bin/sh\nsleep 60\n", true);
    m_dir.AddFile("tools-in-a-long-directory-name/route", "#!/bin/sh\nsleep 60\n", true);
    m_runner.m_timeLimit = std::chrono::milliseconds(200);
    const ToolRun arp =
        RunArp(m_runner, ToolDir(), "00-11-22-33-44-55", "192.168.0.50", "192.168.0.10", true);
    EXPECT_FALSE(arp.started);
    EXPECT_EQ(arp.problem, "did not end within 1 s and was stopped");
    EXPECT_FALSE(RunRoute(m_runner, ToolDir(), "192.168.0.50", {}, false).started);
}

} // namespace
