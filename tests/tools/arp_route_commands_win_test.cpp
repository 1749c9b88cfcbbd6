// The four command lines as the Windows tools receive them: the runner's helper program,
// copied as Arp.exe and route.exe into a directory with a blank in its name, writes back the
// command line it was given.
#include "tools/arp_route_commands.h"

#include "support/address_values.h"
#include "support/temp_dir.h"
#include "tools/tool_runner.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// One row of the suite: run makes the call under test, while tool and arguments say which program
// must have been started and what must follow its quoted path.
struct CommandCase {
    const char* name;
    std::function<ToolRun(ToolRunner&, const std::string&)> run;
    const char* tool;
    const char* arguments;
};

// gtest finds this overload through the argument's namespace and prints the short name when a case
// fails; without it the struct would be dumped as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class ArpRouteCommandsWinTest : public ::testing::TestWithParam<CommandCase> {
protected:
    void SetUp() override {
        wchar_t self[MAX_PATH];
        // The helper is looked up beside the running test executable, not in the working
        // directory, so it has to be built into that directory. If it is missing, copy_file throws
        // and the set-up fails.
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::filesystem::path probe =
            std::filesystem::path(std::wstring(self, length)).parent_path() /
            "tool_runner_probe.exe";
        // The blank makes the quotes matter: unquoted, the path would fall apart at "system" into
        // two arguments.
        m_toolDir = m_dir.Path() / "system 32";
        std::filesystem::create_directory(m_toolDir);
        for (const char* name : {"Arp.exe", "route.exe"}) {
            std::filesystem::copy_file(probe, m_toolDir / name);
        }
    }

    TempDir m_dir;
    std::filesystem::path m_toolDir;
};

TEST_P(ArpRouteCommandsWinTest, TheToolReceivesItsQuotedPathAndTheArguments) {
    const CommandCase& c = GetParam();
    ToolRunner runner;
    const ToolRun run = c.run(runner, m_toolDir.string());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.problem, "");
    // The whole line is compared, so a missing quote or a doubled blank fails too. For ArpDelete
    // it must end in \system 32\Arp.exe" -d 192.168.0.50.
    EXPECT_EQ(runner.m_toolOutput,
              "\"" + (m_toolDir / c.tool).string() + "\" " + std::string(c.arguments));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ArpRouteCommandsWinTest,
    ::testing::Values(
        CommandCase{"ArpAdd",
                    [](ToolRunner& r, const std::string& d) {
                        return RunArp(r, d, Mac("00-11-22-33-44-55"), Ip("192.168.0.50"),
                                      Ip("192.168.0.10"), true);
                    },
                    "Arp.exe", "-s 192.168.0.50 00-11-22-33-44-55 192.168.0.10"},
        CommandCase{"ArpDelete",
                    [](ToolRunner& r, const std::string& d) {
                        // A deletion passes an empty MAC and 0 as the interface address, and
                        // neither may leave a trace in the arguments.
                        return RunArp(r, d, {}, Ip("192.168.0.50"), 0, false);
                    },
                    "Arp.exe", "-d 192.168.0.50"},
        CommandCase{"RouteAdd",
                    [](ToolRunner& r, const std::string& d) {
                        return RunRoute(r, d, Ip("192.168.0.50"), Ip("192.168.0.10"), true);
                    },
                    "route.exe", "add 192.168.0.50 mask 255.255.255.255 192.168.0.10"},
        CommandCase{"RouteDelete",
                    [](ToolRunner& r, const std::string& d) {
                        return RunRoute(r, d, Ip("192.168.0.50"), 0, false);
                    },
                    "route.exe", "delete 192.168.0.50"},
        // The longest forms reach the tools whole.
        CommandCase{"LongestArpAdd",
                    [](ToolRunner& r, const std::string& d) {
                        // Both addresses have 15 characters, the most a dotted IPv4 address can
                        // take, which makes the arguments 3 + 15 + 1 + 17 + 1 + 15 = 52 characters
                        // long.
                        return RunArp(r, d, Mac("AA-BB-CC-DD-EE-FF"), Ip("192.168.200.200"),
                                      Ip("192.168.100.100"), true);
                    },
                    "Arp.exe", "-s 192.168.200.200 AA-BB-CC-DD-EE-FF 192.168.100.100"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Nothing is copied into the directory here, so neither program exists and both calls have to fail
// at the start.
TEST(ArpRouteCommandsWinMissingTest, AToolThatCannotBeRunIsReported) {
    TempDir dir;
    ToolRunner runner;
    const ToolRun arp = RunArp(runner, dir.Path().string(), {}, Ip("192.168.0.50"), 0, false);
    EXPECT_FALSE(arp.started);
    EXPECT_NE(arp.problem, ""); // the system's words for why
    EXPECT_FALSE(RunRoute(runner, dir.Path().string(), Ip("192.168.0.50"), 0, false).started);
}

} // namespace
