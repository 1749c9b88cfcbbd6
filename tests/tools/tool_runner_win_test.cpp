// The Windows tool runner against small helper programs: the command line a tool receives,
// its output, the result codes, and what the tool inherits.
#include "tools/tool_runner.h"

#include "base/wide_text_win.h"
#include "runner_arguments.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kNothingAtPath = -30;
constexpr int kStartFailed = -5;
constexpr int kTimeLimitExceeded = -31;

std::wstring TestDirectory() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L"\\/"));
}

// The helper program, built beside this test.
std::string ProbePath() {
    return Utf8FromWide(TestDirectory() + L"\\tool_runner_probe.exe");
}

int RunProbe(ToolRunner& runner, const std::string& command) {
    runner.m_toolPath = ProbePath();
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

// A directory of its own under the test's folder, removed with everything in it.
class ScratchDirectory final {
public:
    explicit ScratchDirectory(const std::wstring& name)
        : m_path(TestDirectory() + L"\\" + name + L"-" + std::to_wstring(GetCurrentProcessId())) {
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~ScratchDirectory() {
        for (const std::wstring& file : m_files) {
            DeleteFileW(file.c_str());
        }
        for (auto it = m_directories.rbegin(); it != m_directories.rend(); ++it) {
            RemoveDirectoryW(it->c_str());
        }
        RemoveDirectoryW(m_path.c_str());
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring MakeDirectory(const std::wstring& name) {
        const std::wstring path = m_path + L"\\" + name;
        CreateDirectoryW(path.c_str(), nullptr);
        m_directories.push_back(path);
        return path;
    }
    bool CopyProbeTo(const std::wstring& path) {
        m_files.push_back(path);
        return CopyFileW(WideFromUtf8(ProbePath()).c_str(), path.c_str(), FALSE) != FALSE;
    }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_directories;
    std::vector<std::wstring> m_files;
};

// Counts the processes this test starts: it runs inside a job, and children join it.
class ProcessCounter final {
public:
    ProcessCounter() : m_job(CreateJobObjectW(nullptr, nullptr)) {
        m_ok = m_job != nullptr && AssignProcessToJobObject(m_job, GetCurrentProcess()) != FALSE;
    }
    ~ProcessCounter() {
        if (m_job != nullptr) {
            CloseHandle(m_job);
        }
    }
    ProcessCounter(const ProcessCounter&) = delete;
    ProcessCounter& operator=(const ProcessCounter&) = delete;

    bool Ok() const { return m_ok; }
    // Every process that has belonged to the job, this one included.
    DWORD Total() const {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
        QueryInformationJobObject(m_job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                  nullptr);
        return info.TotalProcesses;
    }

private:
    HANDLE m_job;
    bool m_ok = false;
};

TEST(ToolRunnerWinTest, QuotesThePathAndAppendsTheArgumentsAfterOneBlank) {
    ToolRunner runner;
    ASSERT_EQ(RunProbe(runner, "cmdline -d 10.0.0.5"), 0);
    EXPECT_EQ(runner.m_toolOutput, "\"" + ProbePath() + "\" cmdline -d 10.0.0.5");
}

TEST(ToolRunnerWinTest, RunsTheFileAtAPathWithBlanksNotTheOneItsFirstWordNames) {
    // Unquoted, "<dir>\my tools\arp.exe" would start "<dir>\my.exe" first.
    ScratchDirectory scratch(L"blanks");
    const std::wstring tools = scratch.MakeDirectory(L"my tools");
    ASSERT_TRUE(scratch.CopyProbeTo(tools + L"\\arp.exe"));
    ASSERT_TRUE(scratch.CopyProbeTo(scratch.Path() + L"\\my.exe")); // the decoy
    ToolRunner runner;
    runner.m_toolPath = Utf8FromWide(tools + L"\\arp.exe");
    runner.m_toolArgs = ProbeWords("cmdline -s 10.0.0.5 00-11-22-33-44-55 10.0.0.1");
    ASSERT_EQ(runner.Run(), 0);
    EXPECT_EQ(runner.m_toolOutput,
              "\"" + runner.m_toolPath + "\" cmdline -s 10.0.0.5 00-11-22-33-44-55 10.0.0.1");
}

class ToolRunnerWinArguments : public testing::TestWithParam<ArgumentCase> {};

// The command line is built so that the C runtime's parsing gives the tool its arguments back
// exactly as the runner was given them.
TEST_P(ToolRunnerWinArguments, ReachTheToolAsTheyAre) {
    ToolRunner runner;
    runner.m_toolPath = ProbePath();
    runner.m_toolArgs = {"args"};
    runner.m_toolArgs.insert(runner.m_toolArgs.end(), GetParam().args.begin(),
                             GetParam().args.end());
    ASSERT_EQ(runner.Run(), 0);
    EXPECT_EQ(runner.m_toolOutput, ArgsOutput(ProbePath(), GetParam().args));
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolRunnerWinArguments, testing::ValuesIn(kArgumentCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ToolRunnerWinTest, HandsLongCommandLinesOverWhole) {
    ToolRunner runner;
    const std::string word(300, 'w');
    ASSERT_EQ(RunProbe(runner, "cmdline " + word + " end"), 0);
    EXPECT_EQ(runner.m_toolOutput, "\"" + ProbePath() + "\" cmdline " + word + " end");
}

TEST(ToolRunnerWinTest, JoinsOutputOfSeveralReadsInOrder) {
    ToolRunner runner;
    ASSERT_EQ(RunProbe(runner, "bytes 1000 100"), 0);
    EXPECT_EQ(runner.m_toolOutput, Pattern(1000));
}

TEST(ToolRunnerWinTest, KeepsTheFirst1023BytesAndReadsToTheEnd) {
    ToolRunner runner;
    // Far more than a pipe holds: the tool finishes only when the runner keeps reading.
    ASSERT_EQ(RunProbe(runner, "bytes 300000 30000"), 0);
    EXPECT_EQ(runner.m_toolOutput, Pattern(1023));
}

TEST(ToolRunnerWinTest, CapturesStandardErrorBesideStandardOutput) {
    ToolRunner runner;
    // The same runner again, with room to start a process on a loaded machine.
    runner.m_timeLimit = std::chrono::seconds(30);
    ASSERT_EQ(RunProbe(runner, "both"), 0);
    EXPECT_EQ(runner.m_toolOutput, "out-1\nerr-2\nout-3\n");
}

TEST(ToolRunnerWinTest, AnEmptyWriteDoesNotEndTheRun) {
    ToolRunner runner;
    ASSERT_EQ(RunProbe(runner, "empty-write"), 0);
    EXPECT_EQ(runner.m_toolOutput, "before\nafter\n");
}

TEST(ToolRunnerWinTest, GivesTheChildNothingToRead) {
    ToolRunner runner;
    ASSERT_EQ(RunProbe(runner, "input"), 0);
    EXPECT_EQ(runner.m_toolOutput, "stdin=nothing\n");
}

TEST(ToolRunnerWinTest, HandsDownNoHandleButThePipe) {
    // An inheritable handle of this process: the write end of a pipe of the test's own.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE leakRead = nullptr;
    HANDLE leakWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&leakRead, &leakWrite, &inheritable, 0));
    ToolRunner runner;
    const int result =
        RunProbe(runner, "write-to " + std::to_string(reinterpret_cast<std::uintptr_t>(leakWrite)));
    CloseHandle(leakWrite);
    DWORD available = 0;
    PeekNamedPipe(leakRead, nullptr, 0, nullptr, &available, nullptr);
    CloseHandle(leakRead);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(available, 0u) << "the tool wrote into a pipe it should never have had";
}

TEST(ToolRunnerWinTest, KeepsTheToolsExitStatusForTheCaller) {
    const struct {
        const char* args;
        int status;
    } cases[] = {{"silent", 0}, {"exit 1", 1}, {"exit 3", 3}, {"exit 255", 255}};
    for (const auto& c : cases) {
        ToolRunner runner;
        EXPECT_EQ(RunProbe(runner, c.args), 0) << c.args; // a failing tool still ran
        EXPECT_EQ(runner.m_exitStatus, c.status) << c.args;
        EXPECT_EQ(runner.m_runProblem, "") << c.args;
    }
}

TEST(ToolRunnerWinTest, EmptiesTheOutputOfTheLastRunBeforeStarting) {
    ToolRunner runner;
    // The same runner again, with room to start a process on a loaded machine.
    runner.m_timeLimit = std::chrono::seconds(30);
    ASSERT_EQ(RunProbe(runner, "both"), 0);
    ASSERT_EQ(RunProbe(runner, "silent"), 0);
    EXPECT_EQ(runner.m_toolOutput, "");
}

TEST(ToolRunnerWinTest, MissingToolGivesMinus30AndStartsNothing) {
    ScratchDirectory scratch(L"missing");
    ProcessCounter processes;
    ASSERT_TRUE(processes.Ok());
    const DWORD before = processes.Total();
    ToolRunner runner;
    runner.m_toolOutput = "from the last run";
    runner.m_toolPath = Utf8FromWide(scratch.Path() + L"\\Arp.exe");
    runner.m_toolArgs = {"-d", "10.0.0.5"};
    EXPECT_EQ(runner.Run(), kNothingAtPath);
    EXPECT_EQ(runner.m_toolOutput, "from the last run"); // returned before the output step
    EXPECT_NE(runner.m_runProblem, "");                  // the system's words for why
    EXPECT_EQ(processes.Total(), before);
}

TEST(ToolRunnerWinTest, WhatCannotBeStartedGivesMinus5) {
    // A directory passes the existence test; so does a file that is no program.
    ScratchDirectory scratch(L"unstartable");
    const std::wstring directory = scratch.MakeDirectory(L"Arp.exe");
    ToolRunner runner;
    runner.m_toolPath = Utf8FromWide(directory);
    EXPECT_EQ(runner.Run(), kStartFailed);
    EXPECT_NE(runner.m_runProblem, "");
}

TEST(ToolRunnerWinTest, ManyRunsLeaveNoHandleBehind) {
    ToolRunner runner;
    ASSERT_EQ(RunProbe(runner, "silent"), 0); // the first run's one-time allocations
    DWORD before = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(RunProbe(runner, i % 2 == 0 ? "both" : "exit 3"), 0) << "run " << i;
    }
    DWORD after = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &after));
    EXPECT_EQ(after, before);
}

// True once process `id` has ended, waiting a few seconds for an ended process to go.
bool ProcessEnds(DWORD id) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) {
        return true; // gone
    }
    const bool ended = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

struct HangCase {
    const char* name;
    const char* args;
    const char* output; // what the tool wrote before the limit
};

void PrintTo(const HangCase& hangCase, std::ostream* out) {
    *out << hangCase.args;
}

class ToolRunnerWinTimeLimitTest : public testing::TestWithParam<HangCase> {};

TEST_P(ToolRunnerWinTimeLimitTest, EndsTheToolAndWhatItStartedAtTheLimitAndRunsAgain) {
    ToolRunner runner;
    // Long enough for a loaded machine to start the tool and let it write, short enough to
    // wait for: the tool itself would hang for a minute.
    runner.m_timeLimit = std::chrono::seconds(2);
    ASSERT_EQ(RunProbe(runner, GetParam().args), kTimeLimitExceeded);
    EXPECT_EQ(runner.m_toolOutput.rfind(GetParam().output, 0), 0u) << runner.m_toolOutput;
    EXPECT_EQ(runner.m_runProblem, "did not end within 2 s and was stopped");
    if (std::string(GetParam().name) == "LeavesAnHeir") {
        // The process the tool started is ended with it.
        EXPECT_TRUE(ProcessEnds(static_cast<DWORD>(std::stoul(runner.m_toolOutput))));
    }

    // The same runner again, with room to start a process on a loaded machine.
    runner.m_timeLimit = std::chrono::seconds(30);
    ASSERT_EQ(RunProbe(runner, "both"), 0);
    EXPECT_EQ(runner.m_toolOutput, "out-1\nerr-2\nout-3\n");
}

INSTANTIATE_TEST_SUITE_P(HangingTools, ToolRunnerWinTimeLimitTest,
                         testing::Values(HangCase{"Sleeps", "sleep 60000", "sleeping\n"},
                                         HangCase{"ClosesItsOutputAndSleeps", "linger 60000", ""},
                                         HangCase{"LeavesAnHeir", "heir 60000", ""}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ToolRunnerWinTest, AToolEndingWithinTheLimitIsNotCutShort) {
    ToolRunner runner;
    runner.m_timeLimit = std::chrono::milliseconds(5000);
    ASSERT_EQ(RunProbe(runner, "sleep 200"), 0);
    EXPECT_EQ(runner.m_toolOutput, "sleeping\n");
}

} // namespace
