#include "app/cli_run.h"
#include "app/console_progress.h"
#include "assign/progress.h"
#include "counted_interrupts.h"
#include "fake_system_services.h"
#include "net/address_text.h"
#include "net/neighbour_table.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Standard output and standard error of one run, caught in a file of their own.
class CapturedStream final {
public:
    CapturedStream()
        : m_path(m_dir.Path() / "stream"), m_file(std::fopen(m_path.string().c_str(), "w+b")) {}
    ~CapturedStream() {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* File() { return m_file; }
    // What has reached the file so far, without flushing the stream.
    std::vector<std::string> FlushedLines() const { return SplitLines(Written()); }
    std::vector<std::string> Lines() {
        std::fflush(m_file);
        return SplitLines(Written());
    }

private:
    // Read through a stream of its own, so that the captured stream's buffer stays as it is.
    std::string Written() const {
        std::ifstream reader(m_path, std::ios::binary);
        std::ostringstream text;
        text << reader.rdbuf();
        return text.str();
    }

    const TempDir m_dir; // holds the file, removed with it
    const std::filesystem::path m_path;
    std::FILE* m_file;
};

class CliRunTest : public testing::Test {
protected:
    int Run(std::vector<std::string> args) {
        return RunCli(args, m_services, m_out.File(), m_err.File());
    }

    FakeSystemServices m_services;
    CapturedStream m_out;
    CapturedStream m_err;
};

const std::vector<std::string> kArgs{"0a:1b:2c:3d:4e:5f", "192.0.2.50"};

TEST_F(CliRunTest, SuccessWritesReadyAndTheSevenLinesAndExitsZero) {
    m_services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    EXPECT_EQ(Run(kArgs), kCliAssigned);
    EXPECT_EQ(m_out.Lines(),
              (std::vector<std::string>{
                  "Ready!", "Checking for an existing IP at: 192.0.2.50",
                  "Using Ethernet adapter: 192.0.2.10", "    - Assigning target IP address",
                  "    - Verifying target IP address", "    - COMPLETE",
                  "        MAC: 0A-1B-2C-3D-4E-5F", "        IP: 192.0.2.50"}));
    EXPECT_TRUE(m_err.Lines().empty());
}

TEST_F(CliRunTest, EachStatusLineIsOutBeforeTheNextStepRuns) {
    m_services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    std::vector<std::string> lastLineAtPing;
    m_services.onPing = [&] {
        const auto flushed = m_out.FlushedLines();
        lastLineAtPing.push_back(flushed.empty() ? std::string() : flushed.back());
    };
    EXPECT_EQ(Run(kArgs), kCliAssigned);
    EXPECT_EQ(lastLineAtPing,
              (std::vector<std::string>{"Checking for an existing IP at: 192.0.2.50",
                                        "    - Verifying target IP address"}));
}

struct FailureCase {
    const char* name;
    std::deque<ProbeResult> probes;
    const char* alert;
    const char* next = nullptr; // how the line after the alert starts; none: the alert is last
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class CliRunFailureTest : public CliRunTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(CliRunFailureTest, AlertGoesToBothStreamsOnceAndExitsOne) {
    m_services.probes = GetParam().probes;
    EXPECT_EQ(Run(kArgs), kCliNotAssigned);
    const auto out = m_out.Lines();
    ASSERT_GE(out.size(), 2u);
    if (GetParam().next != nullptr) {
        EXPECT_TRUE(out.back().starts_with(GetParam().next)) << out.back();
        EXPECT_EQ(out[out.size() - 2], GetParam().alert);
    } else {
        EXPECT_EQ(out.back(), GetParam().alert);
    }
    EXPECT_EQ(std::count(out.begin(), out.end(), GetParam().alert), 1);
    EXPECT_EQ(m_err.Lines(),
              (std::vector<std::string>{std::string("warning: ") + GetParam().alert}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRunFailureTest,
    testing::Values(
        FailureCase{"InUse",
                    {ProbeResult::Answered},
                    "[192.0.2.50] is already in used",
                    "  Next: another host answers at 192.0.2.50: choose a free address"},
        FailureCase{"NoAnswer",
                    {},
                    "Seting Failed !",
                    "  Next: check that the device 0A-1B-2C-3D-4E-5F is on, waits for an "
                    "address and is cabled to the network of 192.0.2.10, and that its MAC is "
                    "the one on its label"},
        FailureCase{
            "StackFailed", {ProbeResult::StackFailed}, "Failed to initialize Winsock Stack"},
        FailureCase{"EchoesNotAllowed",
                    {ProbeResult::NotAllowed},
                    "Cannot check for an existing IP at 192.0.2.50: echo requests are not "
                    "allowed"},
        FailureCase{"StackFailedDuringTry",
                    {ProbeResult::NoAnswer, ProbeResult::StackFailed},
                    "Seting Failed !",
                    "  Next: check that the device"}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

// What will not work is said before the run, on both streams like every warning.
TEST_F(CliRunTest, WhatWillNotWorkIsAWarningAfterReady) {
    m_services.notWorking = {"Echo requests are not allowed for this user"};
    m_services.arpToolRuns = false;
    EXPECT_EQ(Run(kArgs), kCliNotAssigned);
    EXPECT_EQ(m_out.Lines(),
              (std::vector<std::string>{"Ready!", "Echo requests are not allowed for this user",
                                        "Checking for an existing IP at: 192.0.2.50",
                                        "Can't run ARP.EXE!", "    - arp: Permission denied"}));
    EXPECT_EQ(m_err.Lines(),
              (std::vector<std::string>{"warning: Echo requests are not allowed for this user",
                                        "warning: Can't run ARP.EXE!"}));
}

TEST_F(CliRunTest, NoLocalAddressIsNotReadyAndRunsNothing) {
    m_services.addresses.clear();
    EXPECT_EQ(Run(kArgs), kCliNotReady);
    EXPECT_EQ(m_out.Lines(),
              (std::vector<std::string>{
                  "Adapters found: none", "IP address or command lines needed are not available",
                  "Error !",
                  "  Next: mend what the lines above name (a missing tool; an adapter that is up, "
                  "has a carrier and an IPv4 address), then start the program again"}));
    EXPECT_EQ(m_err.Lines(), (std::vector<std::string>{"warning: Error !"}));
    // The wanted address is checked against the interfaces start-up then uses: read once.
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"discover", "locate"}));
}

TEST_F(CliRunTest, MissingToolIsNotReady) {
    m_services.missingToolLines = {"Arp.exe not found!"};
    EXPECT_EQ(Run(kArgs), kCliNotReady);
    const auto out = m_out.Lines();
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], "Arp.exe not found!");
    // Where it was looked for, and the name the tool has on Linux.
    EXPECT_EQ(out[1], "  Next: the tool arp was looked for in " + m_services.toolDir +
                          "; put it back there (on Linux, reinstalling Quillon does)");
    EXPECT_EQ(out[out.size() - 2], "Error !");
}

// Beyond the five adapters tried, the others are named after the failure, with the option
// that tries them.
TEST_F(CliRunTest, AdaptersLeftOutByTheLimitAreNamedAfterAFailure) {
    m_services.addresses = {"192.0.2.10", "192.0.2.11", "192.0.2.12",
                            "192.0.2.13", "192.0.2.14", "192.0.2.15"};
    EXPECT_EQ(Run(kArgs), kCliNotAssigned);
    const auto out = m_out.Lines();
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(out.back().ends_with(
        "; not tried: 192.0.2.15 (at most five are tried: name the adapter with -a)"))
        << out.back();
}

TEST_F(CliRunTest, UnreadableHostNameIsNotReady) {
    m_services.hostNameKnown = false;
    EXPECT_EQ(Run(kArgs), kCliNotReady);
    EXPECT_EQ(m_out.Lines(), (std::vector<std::string>{"Hostname cannot be gotten"}));
    EXPECT_EQ(m_err.Lines(), (std::vector<std::string>{"warning: Hostname cannot be gotten"}));
}

TEST_F(CliRunTest, BadArgumentsTouchNothing) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{},
                                               {"0A-1B-2C-3D-4E-5F"},
                                               {"0A-1B-2C-3D-4E", "192.0.2.50"},
                                               {"0A-1B-2C-3D-4E-5F", "192.0.2.50", "extra"}}) {
        EXPECT_EQ(Run(args), kCliBadArguments);
    }
    EXPECT_TRUE(m_services.calls.empty());
    EXPECT_TRUE(m_out.Lines().empty());
    EXPECT_EQ(m_err.Lines().size(), 4u);
}

// Any address of the computer can be named: after the first five, or of an interface that
// would be left out.
// quillon-cli.exe from a console that is not elevated: one warning, status 3, nothing asked of
// the system; help and the version still answer.
TEST_F(CliRunTest, AProcessThatCanChangeNothingSaysWhatToDoAndTouchesNothing) {
    const std::string why = "quillon-cli needs administrator rights and changed nothing";
    for (const std::vector<std::string>& args :
         {kArgs, std::vector<std::string>{"--json", "0a:1b:2c:3d:4e:5f", "192.0.2.50"},
          std::vector<std::string>{"--batch", "devices.csv"}}) {
        EXPECT_EQ(RunCli(args, m_services, m_out.File(), m_err.File(), why), kCliNotReady);
    }
    // Only the summary JSON asks for.
    EXPECT_EQ(m_out.Lines(), (std::vector<std::string>{
                                 "{\"type\":\"summary\",\"devices\":1,\"set\":0,\"failed\":0,"
                                 "\"not_run\":1,\"unconfirmed\":0,\"seconds\":0.000,"
                                 "\"exit_status\":3,\"mistakes\":[]}"}));
    EXPECT_EQ(m_err.Lines(), std::vector<std::string>(3, "warning: " + why));
    EXPECT_TRUE(m_services.calls.empty());

    EXPECT_EQ(
        RunCli(std::vector<std::string>{"--version"}, m_services, m_out.File(), m_err.File(), why),
        kCliAssigned);
    EXPECT_EQ(m_out.Lines().size(), 2u);
}

TEST_F(CliRunTest, NamedAdaptersAreTriedInTheOrderGiven) {
    m_services.addresses = {"192.0.2.10", "198.51.100.1", "203.0.113.7",
                            "198.18.4.1", "198.18.5.1",   "198.18.6.1"};
    m_services.otherInterfaces = {IdleTunnel("tun0", "198.19.0.1")};
    EXPECT_EQ(Run({"-a", "198.18.6.1", "-a", "203.0.113.7", "-a", "198.19.0.1", "-a", "192.0.2.10",
                   "0A-1B-2C-3D-4E-5F", "192.0.2.50"}),
              kCliNotAssigned);
    std::vector<std::string> adapters;
    for (const std::string& line : m_out.Lines()) {
        if (line.rfind("Using Ethernet adapter: ", 0) == 0) {
            adapters.push_back(line.substr(24));
        }
    }
    EXPECT_EQ(adapters,
              (std::vector<std::string>{"198.18.6.1", "203.0.113.7", "198.19.0.1", "192.0.2.10"}));
}

TEST_F(CliRunTest, AnAdapterThatIsNotLocalIsABadArgument) {
    EXPECT_EQ(Run({"--adapter", "198.51.100.9", "0A-1B-2C-3D-4E-5F", "192.0.2.50"}),
              kCliBadArguments);
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"discover"}));
    EXPECT_EQ(m_err.Lines(), (std::vector<std::string>{
                                 "quillon-cli: --adapter 198.51.100.9 is not an address of this "
                                 "computer"}));
}

// An address no device can hold is refused in one line before anything runs.
TEST_F(CliRunTest, AnAddressNoDeviceCanHoldIsABadArgument) {
    const struct {
        const char* ip;
        const char* line;
    } cases[] = {
        {"224.0.0.1", "quillon-cli: no device can hold that address: 224.0.0.1 is a multicast "
                      "address"},
        {"192.0.2.255", "quillon-cli: no device can hold that address: 192.0.2.255 is the "
                        "broadcast address of 192.0.2.0/24"},
        {"192.0.2.10", "quillon-cli: no device can hold that address: 192.0.2.10 is an address "
                       "of this computer"},
    };
    for (const auto& c : cases) {
        CapturedStream out;
        CapturedStream err;
        m_services.calls.clear();
        EXPECT_EQ(RunCli(std::vector<std::string>{"0A-1B-2C-3D-4E-5F", c.ip}, m_services,
                         out.File(), err.File()),
                  kCliBadArguments)
            << c.ip;
        EXPECT_EQ(err.Lines(), (std::vector<std::string>{c.line}));
        EXPECT_TRUE(out.Lines().empty());
        EXPECT_EQ(m_services.calls, (std::vector<std::string>{"discover"})) << c.ip;
    }
}

// A route's gateway is refused by the engine, after start-up and before anything of the
// address is run: its line and warning, and the exit status of an address refused.
TEST_F(CliRunTest, ARoutesGatewayIsRefusedWithNothingRun) {
    RouteEntry throughTarget;
    throughTarget.destination = *ParseIpv4("10.50.0.0");
    throughTarget.prefixLength = 16;
    throughTarget.gateways = {*ParseIpv4("192.0.2.50")};
    m_services.routes = {throughTarget};
    EXPECT_EQ(Run(kArgs), kCliBadArguments);
    const std::string why = "Invalid IP address! 192.0.2.50 is the gateway of a route: no device "
                            "may take it; this run changed nothing";
    EXPECT_EQ(m_out.Lines(), (std::vector<std::string>{"Ready!", why}));
    EXPECT_EQ(m_err.Lines(), (std::vector<std::string>{"warning: " + why}));
    for (const std::string& call : m_services.calls) {
        EXPECT_EQ(call.find("192.0.2.50"), std::string::npos) << call;
    }
}

TEST_F(CliRunTest, HelpAndVersionRunNothing) {
    EXPECT_EQ(Run({"--help"}), kCliAssigned);
    EXPECT_EQ(Run({"--version"}), kCliAssigned);
    EXPECT_TRUE(m_services.calls.empty());
    EXPECT_EQ(m_out.Lines().front().rfind("usage: quillon-cli", 0), 0u);
    EXPECT_EQ(m_out.Lines().back().rfind("quillon-cli ", 0), 0u);
}

// On a terminal every line goes to standard output; an alert is a warning too, and a box of the
// run both a line and a warning, each time it comes.
TEST(ConsoleProgress, AlertsAreWarningsAndBoxesAreLinesAndWarnings) {
    CapturedStream out;
    CapturedStream err;
    ConsoleProgress console(out.File(), err.File());
    const auto show = [&](ProgressKind kind, Tool tool = Tool::Arp) {
        ProgressEvent event;
        event.kind = kind;
        event.tool = tool;
        console.OnProgress(event);
    };
    show(ProgressKind::Failed);
    show(ProgressKind::ToolCannotRun, Tool::Arp);
    show(ProgressKind::ToolCannotRun, Tool::Arp);
    show(ProgressKind::ToolCannotRun, Tool::Route);
    show(ProgressKind::Ready);
    EXPECT_EQ(out.Lines(),
              (std::vector<std::string>{"Seting Failed !",
                                        "  Next: no adapter was tried: connect one to the "
                                        "device's network",
                                        "Can't run ARP.EXE!", "Can't run ARP.EXE!",
                                        "Can't run ROUTE.EXE", "Ready!"}));
    EXPECT_EQ(err.Lines(), (std::vector<std::string>{
                               "warning: Seting Failed !", "warning: Can't run ARP.EXE!",
                               "warning: Can't run ARP.EXE!", "warning: Can't run ROUTE.EXE"}));
}

} // namespace

namespace {

// One run's events, as the engine reports a try that failed and one that completed.
std::vector<ProgressEvent> RunEvents() {
    std::vector<ProgressEvent> events;
    const auto add = [&](ProgressKind kind) {
        ProgressEvent event;
        event.kind = kind;
        event.target = *ParseIpv4("192.0.2.50");
        event.adapter = *ParseIpv4("192.0.2.10");
        event.mac = *ParseMac("0A-1B-2C-3D-4E-5F");
        events.push_back(event);
        return &events.back();
    };
    add(ProgressKind::Ready);
    add(ProgressKind::Checking);
    ProgressEvent* ran = add(ProgressKind::ToolRan);
    ran->detail = "/usr/libexec/quillon/arp -d 192.0.2.50";
    add(ProgressKind::EchoesAnswered)->detail = "0/3";
    add(ProgressKind::TryingAdapter);
    add(ProgressKind::Complete);
    add(ProgressKind::AddressInUse);
    return events;
}

std::vector<std::string> Shown(ConsoleStyle style, std::vector<std::string>* warnings = nullptr) {
    CapturedStream out;
    CapturedStream err;
    ConsoleProgress console(out.File(), err.File(), style);
    for (const ProgressEvent& event : RunEvents()) {
        console.OnProgress(event);
    }
    if (warnings != nullptr) {
        *warnings = err.Lines();
    }
    return out.Lines();
}

} // namespace

// -q keeps the outcome and what went wrong; -v adds each tool's command line and the echoes'
// answers, which the window never shows.
TEST(ConsoleStyleTest, QuietAndVerboseChooseTheLines) {
    const std::vector<std::string> normal = Shown({});
    EXPECT_EQ(normal.front(), "Ready!");
    EXPECT_EQ(std::count(normal.begin(), normal.end(),
                         "      $ /usr/libexec/quillon/arp -d "
                         "192.0.2.50"),
              0);

    const std::vector<std::string> quiet = Shown({.verbosity = CliVerbosity::Quiet});
    EXPECT_EQ(quiet, (std::vector<std::string>{
                         "    - COMPLETE", "        MAC: 0A-1B-2C-3D-4E-5F",
                         "        IP: 192.0.2.50", "[192.0.2.50] is already in used",
                         "  Next: the host 0A-1B-2C-3D-4E-5F answers at 192.0.2.50: choose a "
                         "free address, or take that host off first"}));

    const std::vector<std::string> verbose = Shown({.verbosity = CliVerbosity::Verbose});
    EXPECT_EQ(verbose.size(), normal.size() + 2);
    EXPECT_EQ(verbose[2], "      $ /usr/libexec/quillon/arp -d 192.0.2.50");
    EXPECT_EQ(verbose[3], "      echo replies from 192.0.2.50: 0/3");
}

// On one terminal an alert is shown once; colour marks the outcomes and nothing else.
TEST(ConsoleStyleTest, OneTerminalShowsAWarningOnceAndColourMarksOutcomes) {
    std::vector<std::string> warnings;
    Shown({}, &warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{"warning: [192.0.2.50] is already in used"}));
    Shown({.sameTerminal = true}, &warnings);
    EXPECT_TRUE(warnings.empty());

    const std::vector<std::string> coloured = Shown({.colour = true});
    EXPECT_EQ(coloured[0], "Ready!");
    EXPECT_EQ(coloured[3], "\x1b[32m    - COMPLETE\x1b[0m");
    EXPECT_EQ(coloured[4], "        MAC: 0A-1B-2C-3D-4E-5F");
    EXPECT_EQ(coloured[6], "\x1b[31m[192.0.2.50] is already in used\x1b[0m");
}

// Ctrl+C during a try: the run finishes and cleans up, its last line says it was interrupted
// and nothing of it is left, and only then does the request take effect.
TEST_F(CliRunTest, CtrlCDuringATrySaysSoAndEndsAfterTheCleanUp) {
    const CountedInterrupts interrupts;
    m_services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    int series = 0;
    m_services.onPing = [&] {
        if (++series == 2) { // the try's echoes: its ARP entry and route are in place
            interrupts.Raise();
        }
    };
    Run(kArgs);
    EXPECT_EQ(interrupts.Delivered(), 1);
    const auto out = m_out.Lines();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "Interrupted: the run stopped, and no ARP entry or route of it is left");
    // Said the moment it came, when the run lasted long enough for it: before the clean-up's end.
    const auto early = std::find(out.begin(), out.end(),
                                 "Interrupted: the run stops once it has removed its ARP entry "
                                 "and route");
    EXPECT_TRUE(early == out.end() || early < out.end() - 1);
    // The check's delete and the try's clean-up.
    EXPECT_EQ(std::count_if(m_services.calls.begin(), m_services.calls.end(),
                            [](const std::string& call) { return call.starts_with("arp -d"); }),
              2);
}
