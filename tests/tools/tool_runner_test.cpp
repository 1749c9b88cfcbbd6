#include "tools/tool_runner.h"

#include "runner_arguments.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kNothingAtPath = -30;
constexpr int kStartFailed = -5;
constexpr int kTimeLimitExceeded = -31;

int RunProbe(ToolRunner& runner, const std::string& command) {
    runner.m_toolPath = QUILLON_TEST_RUNNER_PROBE;
    runner.m_toolArgs = ProbeWords(command);
    return runner.Run();
}

std::string Pattern(std::size_t count) {
    std::string pattern;
    for (std::size_t i = 0; i < count; ++i) {
        pattern += static_cast<char>('a' + i % 26);
    }
    return pattern;
}

int OpenDescriptorCount() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(dir);
    return count - 1; // the listing's own descriptor
}

// True when this process has no child left, reaped or not.
bool HasNoChildren() {
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

class ToolRunnerArguments : public testing::TestWithParam<ArgumentCase> {};

// The tool is started from its path and the argument vector as given: no shell ever sees them.
TEST_P(ToolRunnerArguments, ReachTheToolAsTheyAre) {
    ToolRunner runner;
    runner.m_toolPath = QUILLON_TEST_RUNNER_PROBE;
    runner.m_toolArgs = {"args"};
    runner.m_toolArgs.insert(runner.m_toolArgs.end(), GetParam().args.begin(),
                             GetParam().args.end());
    ASSERT_EQ(runner.Run(), 0);
    EXPECT_EQ(runner.m_toolOutput, ArgsOutput(QUILLON_TEST_RUNNER_PROBE, GetParam().args));
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolRunnerArguments, testing::ValuesIn(kArgumentCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ToolRunnerTest, JoinsOutputOfSeveralReadsInOrder) {
    ToolRunner runner;
    ASSERT_EQ(RunProbe(runner, "bytes 1000 100"), 0);
    EXPECT_EQ(runner.m_toolOutput, Pattern(1000));
}

TEST(ToolRunnerTest, KeepsTheFirst1023BytesAndReadsToTheEnd) {
    ToolRunner runner;
    // Far more than a pipe holds: the tool finishes only when the runner keeps reading.
    ASSERT_EQ(RunProbe(runner, "bytes 300000 30000"), 0);
    EXPECT_EQ(runner.m_toolOutput, Pattern(1023));
}

TEST(ToolRunnerTest, CapturesStandardErrorBesideStandardOutput) {
    ToolRunner runner;
    // The same runner again, with room to start a process on a loaded machine.
    runner.m_timeLimit = std::chrono::seconds(30);
    ASSERT_EQ(RunProbe(runner, "both"), 0);
    EXPECT_EQ(runner.m_toolOutput, "out-1\nerr-2\nout-3\n");
}

TEST(ToolRunnerTest, GivesTheChildOnlyNullInputAndThePipe) {
    // A descriptor this process opened without close-on-exec must not reach the tool either.
    const int inheritable = open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 0);
    ToolRunner runner;
    const int result = RunProbe(runner, "fds");
    close(inheritable);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(runner.m_toolOutput, "stdin=/dev/null\nfds=0,1,2\n");
}

TEST(ToolRunnerTest, IgnoresTheToolsExitStatus) {
    for (const char* args : {"exit 1", "exit 255", "crash"}) {
        ToolRunner runner;
        EXPECT_EQ(RunProbe(runner, args), 0) << args;
    }
}

TEST(ToolRunnerTest, EmptiesTheOutputOfTheLastRunBeforeStarting) {
    ToolRunner runner;
    // The same runner again, with room to start a process on a loaded machine.
    runner.m_timeLimit = std::chrono::seconds(30);
    ASSERT_EQ(RunProbe(runner, "both"), 0);
    ASSERT_EQ(RunProbe(runner, "silent"), 0);
    EXPECT_EQ(runner.m_toolOutput, "");
}

TEST(ToolRunnerTest, MissingToolGivesMinus30AndStartsNothing) {
    TempDir dir;
    ToolRunner runner;
    runner.m_toolOutput = "from the last run";
    runner.m_toolPath = (dir.Path() / "arp").string();
    runner.m_toolArgs = {"-d", "10.0.0.5"};
    EXPECT_EQ(runner.Run(), kNothingAtPath);
    EXPECT_EQ(runner.m_toolOutput, "from the last run"); // returned before the output step
    EXPECT_TRUE(HasNoChildren());
}

TEST(ToolRunnerTest, DirectoryPassesTheExistenceTestButCannotStart) {
    TempDir dir;
    ToolRunner runner;
    runner.m_toolPath = dir.Path().string();
    EXPECT_EQ(runner.Run(), kStartFailed);
    EXPECT_TRUE(HasNoChildren());
}

TEST(ToolRunnerTest, ManyRunsLeaveNoZombieAndNoDescriptor) {
    const int before = OpenDescriptorCount();
    ToolRunner runner;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(RunProbe(runner, i % 2 == 0 ? "both" : "exit 3"), 0) << "run " << i;
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_TRUE(HasNoChildren());
}

// True once process `pid` has ended (gone, or a zombie nobody reaped yet); waits a few
// seconds for a killed process to leave the kernel.
bool ProcessEnds(pid_t pid) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text)) {
            return true;
        }
        // The state follows the parenthesised command name.
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct HangCase {
    const char* name;
    const char* args;
    const char* output; // what the tool wrote before the limit
};

void PrintTo(const HangCase& c, std::ostream* os) {
    *os << c.args;
}

class ToolRunnerTimeLimitTest : public ::testing::TestWithParam<HangCase> {};

TEST_P(ToolRunnerTimeLimitTest, EndsTheToolsGroupAtTheLimitAndRunsAgain) {
    ToolRunner runner;
    // Long enough for a loaded machine to start the tool and let it write, short enough to
    // wait for: the tool itself would hang for a minute.
    runner.m_timeLimit = std::chrono::seconds(2);
    ASSERT_EQ(RunProbe(runner, GetParam().args), kTimeLimitExceeded);
    EXPECT_EQ(runner.m_toolOutput.rfind(GetParam().output, 0), 0u) << runner.m_toolOutput;
    EXPECT_TRUE(HasNoChildren());
    if (std::string(GetParam().name) == "LeavesAnHeir") {
        // The process the tool left behind in its group is ended with it.
        EXPECT_TRUE(ProcessEnds(std::stoi(runner.m_toolOutput)));
    }

    // The same runner again, with room to start a process on a loaded machine.
    runner.m_timeLimit = std::chrono::seconds(30);
    ASSERT_EQ(RunProbe(runner, "both"), 0);
    EXPECT_EQ(runner.m_toolOutput, "out-1\nerr-2\nout-3\n");
}

INSTANTIATE_TEST_SUITE_P(HangingTools, ToolRunnerTimeLimitTest,
                         ::testing::Values(HangCase{"Sleeps", "sleep 60000", "sleeping\n"},
                                           HangCase{"ClosesItsOutputAndSleeps", "linger 60000", ""},
                                           HangCase{"LeavesAnHeir", "heir 60000", ""}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ToolRunnerTest, ToolEndingWithinTheLimitIsNotCutShort) {
    ToolRunner runner;
    runner.m_timeLimit = std::chrono::milliseconds(5000);
    ASSERT_EQ(RunProbe(runner, "sleep 200"), 0);
    EXPECT_EQ(runner.m_toolOutput, "sleeping\n");
}

} // namespace
