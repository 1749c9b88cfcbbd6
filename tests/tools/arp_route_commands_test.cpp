/*
 * Tests how ARP and route changes are handed to external tools and how the outcome is judged.
 * Shell scripts in a temporary directory take the tools' place: they can record their arguments in
 * a file, print a chosen line and end with a chosen status. The first tests cover plain runs: the
 * command line, the reported text and whether the tool counts as started. The later ones add
 * scripted tables, whose rows before the call decide whether the tool runs and, for a deletion,
 * whose rows afterwards decide whether it failed. An empty record shows that no tool ran.
 */
#include "tools/arp_route_commands.h"

#include "support/address_values.h"
#include "support/temp_dir.h"
#include "tools/checked_deletes.h"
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

// GoogleTest builds a new fixture for each test, so recorded calls and a changed time limit do not
// carry over to the next.
class ArpRouteCommandsTest : public ::testing::Test {
protected:
    // Deeper than the 38 characters a fixed buffer would hold.
    std::string ToolDir() const {
        return (m_dir.Path() / "tools-in-a-long-directory-name").string();
    }

    // Both tools are the same script and append to the same file; the path in the first brackets
    // tells them apart.
    void InstallRecordingTools() const {
        m_dir.AddFile("tools-in-a-long-directory-name/arp", kRecordingTool, true);
        m_dir.AddFile("tools-in-a-long-directory-name/route", kRecordingTool, true);
    }

    // Before a recording tool has run there is no file. Inserting the unopened file's buffer then
    // adds nothing, and the empty string means "no tool ran" to the tests and to the scripted
    // tables.
    std::string Calls() const {
        std::ifstream file(m_dir.Path() / "tools-in-a-long-directory-name" / "calls");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempDir m_dir;
    ToolRunner m_runner;
};

// One command and the line it must produce. `run` is a function because the runner and the tool
// directory exist only once the fixture does.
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
         return RunArp(r, d, Mac("00-11-22-33-44-55"), Ip("192.168.0.50"), Ip("192.168.0.10"),
                       true);
     },
     "D/arp -s 192.168.0.50 00-11-22-33-44-55 192.168.0.10"},
    {"ArpDelete",
     [](ToolRunner& r, const std::string& d) {
         // A deletion names only the target: the empty MAC and the zero address do not appear on
         // the command line.
         return RunArp(r, d, {}, Ip("192.168.0.50"), 0, false);
     },
     "D/arp -d 192.168.0.50"},
    {"RouteAdd",
     [](ToolRunner& r, const std::string& d) {
         return RunRoute(r, d, Ip("192.168.0.50"), Ip("192.168.0.10"), true);
     },
     "D/route add 192.168.0.50 mask 255.255.255.255 192.168.0.10"},
    {"RouteDelete",
     [](ToolRunner& r, const std::string& d) {
         return RunRoute(r, d, Ip("192.168.0.50"), 0, false);
     },
     "D/route delete 192.168.0.50"},
    // The longest texts: 52 and 56 characters of arguments.
    {"LongestArpAdd",
     [](ToolRunner& r, const std::string& d) {
         // 2 + 15 + 17 + 15 characters and three blanks make 52.
         return RunArp(r, d, Mac("AA-BB-CC-DD-EE-FF"), Ip("192.168.200.200"), Ip("192.168.100.100"),
                       true);
     },
     "D/arp -s 192.168.200.200 AA-BB-CC-DD-EE-FF 192.168.100.100"},
    {"LongestRouteAdd",
     [](ToolRunner& r, const std::string& d) {
         // 3 + 15 + 4 + 15 + 15 characters and four blanks make 56.
         return RunRoute(r, d, Ip("192.168.200.200"), Ip("192.168.100.100"), true);
     },
     "D/route add 192.168.200.200 mask 255.255.255.255 192.168.100.100"},
};

class ArpRouteCommandLineTest : public ArpRouteCommandsTest,
                                public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ArpRouteCommandLineTest, ReachesTheToolWordForWordAndReportsItsFailure) {
    InstallRecordingTools();
    const ToolRun run = GetParam().run(m_runner, ToolDir());
    // The script ends with status 1, yet it counts as started: `started` tells whether the tool
    // could be run, `problem` what came of it.
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.problem, "The entry could not be changed.");

    std::string expected = GetParam().commandLine;
    // Only the leading D is replaced, so each command line in the table must begin with it.
    expected.replace(0, 1, ToolDir());
    std::string commandLine = m_runner.m_toolPath;
    for (const std::string& arg : m_runner.m_toolArgs) {
        commandLine += " " + arg;
    }
    EXPECT_EQ(commandLine, expected);
    // The runner's own account was compared above; this compares what the script really received.
    // Recorded splits at blanks, so the temporary directory's path must not contain one.
    EXPECT_EQ(Calls(), Recorded(expected));
}

INSTANTIATE_TEST_SUITE_P(FourForms, ArpRouteCommandLineTest, ::testing::ValuesIn(kCommands),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A tool's exit status decides whether it failed or left something alone; its first line of
// output says how.
TEST_F(ArpRouteCommandsTest, AProblemOrANoticeIsTheFirstLineOfTheRun) {
    // `body` is the script after its first line; the two texts are what the run must report, empty
    // for nothing.
    struct Case {
        const char* body;
        std::string problem;
        std::string notice;
    };
    // Status 0 and 3 report nothing, 4 gives a notice, and 1, 2 or a signal a problem, with a
    // stock text when the tool printed nothing. The carriage return before the line end is
    // dropped. In the long case the escape byte is written out as \x1b and the text cut at 240
    // characters before "...": "Refused: " takes 9, \x1b 4 and [2J 3, together 16, which leaves
    // 224 of the 300 zeros.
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
        // Each round overwrites the script under the same name; a deletion is run because it needs
        // the fewest arguments.
        m_dir.AddFile("tools-in-a-long-directory-name/arp", std::string("#!/bin/sh\n") + c.body,
                      true);
        const ToolRun run = RunArp(m_runner, ToolDir(), {}, Ip("192.168.0.50"), 0, false);
        EXPECT_TRUE(run.started) << c.body;
        EXPECT_EQ(run.problem, c.problem) << c.body;
        EXPECT_EQ(run.notice, c.notice) << c.body;
    }
}

TEST_F(ArpRouteCommandsTest, MissingArpFailsOnEveryCall) {
    // Both rounds share one runner, so the second shows that the missing file is reported again
    // and not only the first time.
    for (const bool add : {false, true}) {
        const ToolRun run = RunArp(m_runner, ToolDir(), Mac("00-11-22-33-44-55"),
                                   Ip("192.168.0.50"), Ip("192.168.0.10"), add);
        EXPECT_FALSE(run.started);
        EXPECT_EQ(run.problem, "No such file or directory");
    }
}

TEST_F(ArpRouteCommandsTest, RouteThatCannotStartSaysWhy) {
    // Present but not executable: found, then refused by the system when started.
    m_dir.AddFile("tools-in-a-long-directory-name/route", "not a program");
    const ToolRun run = RunRoute(m_runner, ToolDir(), Ip("192.168.0.50"), Ip("192.168.0.10"), true);
    EXPECT_FALSE(run.started);
    // Linux refuses to execute a file without any execute bit even for root, so this also holds
    // when the tests run as root.
    EXPECT_EQ(run.problem, "Permission denied");
}

TEST_F(ArpRouteCommandsTest, HangingToolsCountAsToolsThatCannotBeRun) {
    // The tool's shell and its sleep share the process group the runner ends.
    m_dir.AddFile("tools-in-a-long-directory-name/arp", "#!/bin/sh\nsleep 60\n", true);
    m_dir.AddFile("tools-in-a-long-directory-name/route", "#!/bin/sh\nsleep 60\n", true);
    // Far below the 60 seconds the scripts sleep, so the test stays quick. The message gives whole
    // seconds and tells these 200 ms as 1 s, not 0 s.
    m_runner.m_timeLimit = std::chrono::milliseconds(200);
    const ToolRun arp = RunArp(m_runner, ToolDir(), Mac("00-11-22-33-44-55"), Ip("192.168.0.50"),
                               Ip("192.168.0.10"), true);
    // The script did start, but a tool stopped at the time limit is reported like one that could
    // not be run.
    EXPECT_FALSE(arp.started);
    EXPECT_EQ(arp.problem, "did not end within 1 s and was stopped");
    EXPECT_FALSE(RunRoute(m_runner, ToolDir(), Ip("192.168.0.50"), 0, false).started);
}

// Where the tables judge a deletion (as on Windows), the tool's exit status says nothing: the
// table read before decides whether the tool runs, the one read after whether it failed. The
// tables here are scripted, the tools recording ones that answer as Windows' tools do.
class CheckedDeletesTest : public ArpRouteCommandsTest {
protected:
    // The interface the scripted lookup gives for the program's own adapter; a row on another one,
    // such as 9, belongs to someone else.
    static constexpr unsigned kOwnInterface = 7;
    // The same address as the text 02-51-00-00-00-01 used for additions below.
    static constexpr MacAddress kDevice{0x02, 0x51, 0x00, 0x00, 0x00, 0x01};

    // Tools that record their call, write `line` and end with `status`.
    void InstallTools(const std::string& line, int status) const {
        // Keeps the recording script up to its message, that is the lines that log the call, and
        // adds a new ending. The search text must go on matching kRecordingTool: if it were not
        // found, the whole script would stay, with its own message and exit 1. `line` stands in
        // single quotes in the shell, so it must not contain one.
        const std::string body =
            std::string(kRecordingTool).substr(0, std::string(kRecordingTool).find("echo 'The")) +
            "echo '" + line + "'\nexit " + std::to_string(status) + "\n";
        m_dir.AddFile("tools-in-a-long-directory-name/arp", body, true);
        m_dir.AddFile("tools-in-a-long-directory-name/route", body, true);
    }

    // Tables that show `before` until the tool has run, then `after`; an empty optional: the
    // table cannot be read.
    DeletionTables Tables(std::optional<std::vector<TableRow>> before,
                          std::optional<std::vector<TableRow>> after) const {
        // The rows are captured by value because the returned tables outlive the parameters; the
        // fixture itself must outlive the tables.
        auto read = [this, before, after](Ipv4 address, std::vector<TableRow>& rows) {
            EXPECT_EQ(address, 0xC0A80032u); // 192.168.0.50
            // Chosen anew at each read. The record is not cleared within a test, not even by
            // InstallTools, so once a tool has run, tables made later show `after` from their
            // first read.
            const std::optional<std::vector<TableRow>>& now = Calls().empty() ? before : after;
            rows = now.value_or(std::vector<TableRow>{});
            // False means the table could not be read, which is not the same as a table without
            // rows.
            return now.has_value();
        };
        // One reader serves both table slots. The lookup gives interface 7 for any list of adapter
        // addresses and nothing for an empty one, so with empty OwnEntries no interface counts as
        // the program's own. The last function turns index 7 into "eth7", the name the messages
        // show.
        return DeletionTables{read, read,
                              [](std::span<const Ipv4> adapters) {
                                  return adapters.empty() ? std::vector<unsigned>{}
                                                          : std::vector<unsigned>{kOwnInterface};
                              },
                              [](unsigned index) { return "eth" + std::to_string(index); }};
    }

    const OwnEntries m_own{kDevice, {Ip("192.168.0.10")}};
};

TEST_F(CheckedDeletesTest, WithoutTablesTheToolsWordStands) {
    // Without tables the exit status decides as in a plain run: 3 is no problem, while 1 is one in
    // the tool's words.
    InstallTools("The ARP entry deletion failed: no entry for 192.168.0.50", 3);
    EXPECT_EQ(DeleteArpEntry(m_runner, ToolDir(), Ip("192.168.0.50"), m_own, std::nullopt).problem,
              "");
    InstallTools("The route deletion failed: Element not found.", 1);
    EXPECT_EQ(DeleteHostRoute(m_runner, ToolDir(), Ip("192.168.0.50"), m_own, std::nullopt).problem,
              "The route deletion failed: Element not found.");
}

TEST_F(CheckedDeletesTest, NothingLeftIsNoProblemWhateverTheToolSaid) {
    for (const int status : {0, 1, 3, 4}) {
        InstallTools("The route deletion failed: Element not found.", status);
        const TableRow own{kOwnInterface, true, kDevice};
        // {{}} is a table that was read and holds no row, unlike std::nullopt, a table that cannot
        // be read. With nothing left afterwards, even status 1 with an error text is no problem.
        const ToolRun arp =
            DeleteArpEntry(m_runner, ToolDir(), Ip("192.168.0.50"), m_own, Tables({{own}}, {{}}));
        EXPECT_TRUE(arp.started);
        EXPECT_EQ(arp.problem, "") << status;
        EXPECT_EQ(arp.notice, "") << status;
        const ToolRun route =
            DeleteHostRoute(m_runner, ToolDir(), Ip("192.168.0.50"), m_own, Tables({{}}, {{}}));
        EXPECT_EQ(route.problem, "") << status;
    }
    EXPECT_NE(Calls(), "");
}

TEST_F(CheckedDeletesTest, WhatIsLeftOfQuillonsIsAProblemInTheToolsWordsOrOurs) {
    const TableRow own{kOwnInterface, true, kDevice};
    // The entry is still there after the run. A tool that failed has said why, so its line is
    // used; one that ended with status 0 gave no reason, and the problem then names the entry left
    // behind.
    InstallTools("The ARP entry deletion failed: Access is denied.", 1);
    EXPECT_EQ(
        DeleteArpEntry(m_runner, ToolDir(), Ip("192.168.0.50"), m_own, Tables({{own}}, {{own}}))
            .problem,
        "The ARP entry deletion failed: Access is denied.");
    InstallTools("Ok.", 0);
    EXPECT_EQ(
        DeleteArpEntry(m_runner, ToolDir(), Ip("192.168.0.50"), m_own, Tables({{own}}, {{own}}))
            .problem,
        "the static entry for 192.168.0.50 is still there");
    // A route has no MAC address, so this row is told as the program's own without one.
    const TableRow route{kOwnInterface, true, std::nullopt};
    EXPECT_EQ(DeleteHostRoute(m_runner, ToolDir(), Ip("192.168.0.50"), m_own,
                              Tables({{route}}, {{route}}))
                  .problem,
              "the host route to 192.168.0.50 is still there");
}

TEST_F(CheckedDeletesTest, SomeoneElsesEntryKeepsTheToolFromRunning) {
    InstallTools("Deleted.", 0);
    // Both the interface and the MAC differ from m_own.
    const TableRow foreign{9, true, MacAddress{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
    const ToolRun arp = DeleteArpEntry(m_runner, ToolDir(), Ip("192.168.0.50"), m_own,
                                       Tables({{foreign}}, {{foreign}}));
    // True although no tool ran: leaving the entry alone is not a failure to start, and the reason
    // goes into the notice.
    EXPECT_TRUE(arp.started);
    EXPECT_EQ(arp.problem, "");
    EXPECT_EQ(arp.notice,
              "192.168.0.50 has a static entry on eth9 that Quillon did not make; it stays");
    // The opening delete expects nothing of Quillon's: any static entry is someone else's.
    const TableRow staticOnOwn{kOwnInterface, true, kDevice};
    // The same row would be the program's own under m_own; empty OwnEntries alone make it foreign.
    EXPECT_EQ(DeleteArpEntry(m_runner, ToolDir(), Ip("192.168.0.50"), OwnEntries{},
                             Tables({{staticOnOwn}}, {{staticOnOwn}}))
                  .notice,
              "192.168.0.50 has a static entry on eth7 that Quillon did not make; it stays");
    // A host route stays as quietly as this project's route tool leaves one.
    const ToolRun route = DeleteHostRoute(m_runner, ToolDir(), Ip("192.168.0.50"), OwnEntries{},
                                          Tables({{TableRow{9, true, std::nullopt}}}, {}));
    EXPECT_TRUE(route.started);
    EXPECT_EQ(route.problem, "");
    EXPECT_EQ(route.notice, "");
    EXPECT_EQ(Calls(), "");
}

// ARP.EXE's -s overwrites whatever entry it finds: someone else's static entry keeps it from
// running, as this project's arp tool refuses.
TEST_F(CheckedDeletesTest, AnAddDoesNotOverwriteSomeoneElsesStaticEntry) {
    InstallTools("Added.", 0);
    // On the program's own interface this time, so the MAC address alone makes the entry foreign.
    const TableRow foreign{kOwnInterface, true, MacAddress{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
    const ToolRun refused =
        AddArpEntry(m_runner, ToolDir(), Mac("02-51-00-00-00-01"), Ip("192.168.0.50"),
                    Ip("192.168.0.10"), Tables({{foreign}}, {{foreign}}));
    EXPECT_TRUE(refused.started);
    // Unlike a deletion, which leaves a foreign entry with a notice, a refused addition is a
    // problem, because the wanted entry was not made.
    EXPECT_EQ(refused.problem, "The ARP entry addition was refused: 192.168.0.50 has a static "
                               "entry on eth7 that Quillon did not make");
    EXPECT_EQ(Calls(), "");
    // A learnt entry, or the device's own static one left from before, is the tool's to replace.
    const TableRow learnt{kOwnInterface, false, MacAddress{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
    const TableRow own{kOwnInterface, true, kDevice};
    const ToolRun added =
        AddArpEntry(m_runner, ToolDir(), Mac("02-51-00-00-00-01"), Ip("192.168.0.50"),
                    Ip("192.168.0.10"), Tables({{learnt, own}}, {{own}}));
    EXPECT_EQ(added.problem, "");
    EXPECT_NE(Calls(), "");
}

TEST_F(CheckedDeletesTest, TablesThatCannotBeReadLeaveItToTheTool) {
    InstallTools("The ARP entry deletion failed: Element not found.", 1);
    // Tables are given, but each read fails, so the tool runs and its status and words count as if
    // there were no tables.
    EXPECT_EQ(DeleteArpEntry(m_runner, ToolDir(), Ip("192.168.0.50"), m_own,
                             Tables(std::nullopt, std::nullopt))
                  .problem,
              "The ARP entry deletion failed: Element not found.");
    EXPECT_NE(Calls(), "");
}

} // namespace
