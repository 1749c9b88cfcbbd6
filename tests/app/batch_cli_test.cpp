// quillon-cli --batch and --json over a scripted computer: the list's checks, start-up, the
// outputs and the exit statuses. The real thing, in labs, is in tests/e2e.
#include "app/cli_run.h"
#include "base/json_text.h"
#include "fake_system_services.h"
#include "support/captured_stream.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// A batch list in a directory of its own, removed with it.
class ListFile final {
public:
    // The file is written here and goes with the object, so a ListFile has to live until the run
    // that reads it has returned.
    explicit ListFile(const std::string& text) { m_dir.AddFile("list.csv", text); }
    std::string Path() const { return (m_dir.Path() / "list.csv").string(); }

private:
    TempDir m_dir;
};

const std::string kThreeDevices = "mac,ip\n"
                                  "02-51-00-00-00-01,192.0.2.50\n"
                                  "02-51-00-00-00-02,192.0.2.51\n"
                                  "02-51-00-00-00-03,192.0.2.52\n";

// One worker, so that the scripted computer's answers go to the devices in list order.
class BatchCliTest : public testing::Test {
protected:
    int Run(std::vector<std::string> args) {
        return RunCli(args, m_services, m_out.File(), m_err.File());
    }
    // The list is a local that outlives the call to Run, which reads it. Options in `more` go
    // behind the fixed ones.
    int RunList(const std::string& text, std::vector<std::string> more = {}) {
        const ListFile list(text);
        std::vector<std::string> args{"--batch", list.Path(), "--jobs", "1"};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }

    FakeSystemServices m_services;
    CapturedStream m_out;
    CapturedStream m_err;
};

// The first two scripted answers are device 1's probes before and after its assignment, the third
// is device 2's first probe, and nothing is scripted for device 3. The failed devices are repeated
// below the summary: 1 ready line, 3 device lines, 1 summary and 2 repeats make the 7 lines
// expected.
TEST_F(BatchCliTest, OneLinePerDeviceThenTheSummary) {
    // Device 1 set, device 2's address in use, device 3 silent.
    m_services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered, ProbeResult::Answered};
    EXPECT_EQ(RunList(kThreeDevices), kCliNotAssigned);
    const std::vector<std::string> out = m_out.Lines();
    ASSERT_EQ(out.size(), 7u) << m_out.Text();
    EXPECT_EQ(out[0], "Ready!");
    // rfind with start 0 gives 0 only when the line begins with the text. What follows the adapter
    // is left open; the repeated lines further down are compared whole.
    EXPECT_EQ(out[1].rfind("02-51-00-00-00-01  192.0.2.50       complete through 192.0.2.10  ", 0),
              0u);
    EXPECT_EQ(out[2].rfind("02-51-00-00-00-02  192.0.2.51       failed: address already in use", 0),
              0u);
    EXPECT_EQ(out[3].rfind("02-51-00-00-00-03  192.0.2.52       failed: no answer", 0), 0u);
    EXPECT_EQ(out[4], "1 of 3 set, 2 failed");
    EXPECT_EQ(out[5], "  02-51-00-00-00-02  192.0.2.51       failed: address already in use");
    EXPECT_EQ(out[6], "  02-51-00-00-00-03  192.0.2.52       failed: no answer");
    EXPECT_EQ(m_err.Text(), "");
}

// Side by side, each device's run makes the calls of a single device's run, whatever the order
// in which the threads come: the scripted computer answers each address for itself.
TEST_F(BatchCliTest, EveryDeviceRunsTheWholeSingleDeviceProcedure) {
    // Each address has its own two answers: silence while it is still free, then a reply once the
    // device has taken it.
    m_services.probesFor = {{"192.0.2.50", {ProbeResult::NoAnswer, ProbeResult::Answered}},
                            {"192.0.2.51", {ProbeResult::NoAnswer, ProbeResult::Answered}}};
    const ListFile list("02-51-00-00-00-01,192.0.2.50\n02-51-00-00-00-02,192.0.2.51,192.0.2.10\n");
    EXPECT_EQ(Run({"--batch", list.Path(), "--jobs", "2"}), kCliAssigned);
    const std::vector<std::string>& calls = m_services.calls;
    // The interfaces are read once, for the list's check and start-up alike.
    const std::vector<std::string> startUp{"discover", "locate", "not working"};
    // Has to stop the test here: with fewer than three calls, begin() + 3 below would point past
    // the end.
    ASSERT_GE(calls.size(), startUp.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3), startUp);
    std::size_t deviceCalls = 0;
    for (const std::string& n : {std::string("1"), std::string("2")}) {
        const std::string ip = "192.0.2.5" + std::to_string(std::stoi(n) - 1);
        const std::string mac = "02-51-00-00-00-0" + n;
        // The order matters: the journal entry is written before the ARP entry and the route are
        // added, and closed only after both are gone again. The two pings use up the two scripted
        // answers.
        const std::vector<std::string> expected{"arp -d " + ip,
                                                "ping " + ip + " x3",
                                                "route delete " + ip,
                                                "journal try " + ip + " 192.0.2.10",
                                                "arp -s " + ip + " " + mac + " 192.0.2.10",
                                                "route add " + ip + " 192.0.2.10",
                                                "ping " + ip + " x3",
                                                "route delete " + ip,
                                                "arp -d " + ip,
                                                "journal done " + ip};
        std::vector<std::string> ofDevice;
        // Picks out one device's calls in the order they were made, however the two threads
        // interleaved. Matching by text works because neither device's address is part of the
        // other's or of the adapter's.
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(ofDevice),
                     [&](const std::string& call) { return call.find(ip) != std::string::npos; });
        EXPECT_EQ(ofDevice, expected) << ip;
        deviceCalls += ofDevice.size();
    }
    // Catches calls that belong to neither device: 3 for start-up and 10 for each device make 23,
    // and one more would break the sum.
    EXPECT_EQ(calls.size(), startUp.size() + deviceCalls);
}

// With --json the ready line moves to standard error, so that a script can parse each line of
// standard output as an object.
TEST_F(BatchCliTest, JsonLeavesStandardOutputToTheObjects) {
    m_services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    EXPECT_EQ(RunList("02-51-00-00-00-01,192.0.2.50\n", {"--json"}), kCliAssigned);
    const std::vector<std::string> out = m_out.Lines();
    ASSERT_EQ(out.size(), 2u) << m_out.Text();
    // The comparison stops at "seconds":, since the time a run takes differs from one run to the
    // next.
    EXPECT_EQ(out[0].rfind("{\"type\":\"device\",\"line\":1,\"mac\":\"02-51-00-00-00-01\","
                           "\"ip\":\"192.0.2.50\",\"adapter\":\"192.0.2.10\","
                           "\"outcome\":\"complete\",\"confirmed\":null,"
                           "\"adapters_tried\":[\"192.0.2.10\"],\"holder_mac\":null,\"seconds\":",
                           0),
              0u)
        << out[0];
    EXPECT_NE(out[0].find("\"status\":[\"Checking for an existing IP at: 192.0.2.50\","),
              std::string::npos);
    EXPECT_EQ(out[1].rfind("{\"type\":\"summary\",\"devices\":1,\"set\":1,\"failed\":0,", 0), 0u);
    EXPECT_EQ(m_err.Lines(), (std::vector<std::string>{"Ready!"}));
}

// A single device without --batch gets the same two objects. The MAC is written in capitals with
// dashes whatever form it was typed in. The address answers the first probe, so no adapter is
// tried and "adapter" is null.
TEST_F(BatchCliTest, JsonForOneDeviceOfTheCommandLine) {
    m_services.probes = {ProbeResult::Answered};
    EXPECT_EQ(Run({"--json", "0a:1b:2c:3d:4e:5f", "192.0.2.50"}), kCliNotAssigned);
    const std::vector<std::string> out = m_out.Lines();
    ASSERT_EQ(out.size(), 2u) << m_out.Text();
    EXPECT_NE(out[0].find("\"mac\":\"0A-1B-2C-3D-4E-5F\",\"ip\":\"192.0.2.50\",\"adapter\":null,"
                          "\"outcome\":\"address_in_use\""),
              std::string::npos)
        << out[0];
    EXPECT_NE(out[1].find("\"exit_status\":1,"), std::string::npos) << out[1];
}

struct BadListCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must be unique among the cases.
    const char* name;
    std::string list;
    // What follows "quillon-cli: <path>:" on each line of standard error. A mistake in a line
    // starts with its number; the one about the whole list has none and starts with a space.
    std::vector<std::string> err;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadListCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchCliBadListTest : public BatchCliTest, public testing::WithParamInterface<BadListCase> {};

TEST_P(BatchCliBadListTest, NamesEveryMistakeAndRunsNothing) {
    // The second address serves two cases: as a device's adapter it is accepted, as the address a
    // device is to get it is refused.
    m_services.addresses = {"192.0.2.10", "198.51.100.1"};
    const ListFile list(GetParam().list);
    EXPECT_EQ(Run({"--batch", list.Path()}), kCliBadArguments);
    std::vector<std::string> expected;
    for (const std::string& line : GetParam().err) {
        expected.push_back("quillon-cli: " + list.Path() + ":" + line);
    }
    EXPECT_EQ(m_err.Lines(), expected);
    EXPECT_EQ(m_out.Text(), "");
    // Also passes when no call was made. Anything of start-up or of a device's run would fail it.
    for (const std::string& call : m_services.calls) {
        EXPECT_EQ(call, "discover"); // reading the addresses is all
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchCliBadListTest,
    testing::Values(
        BadListCase{"Mistakes",
                    "mac,ip\n02-51-00-00-00-01,192.0.2.50\n02-51-00-00-00-01,192.0.2.51\nx,y\n",
                    {"3: MAC 02-51-00-00-00-01 is already on line 2",
                     "4: 'x' is not a MAC address: 0A-1B-2C-3D-4E-5F, 0a:1b:2c:3d:4e:5f, "
                     "0a1b.2c3d.4e5f or 0a1b2c3d4e5f expected",
                     "4: 'y' is not an IPv4 address: four decimal parts of 0 to 255 expected"}},
        BadListCase{"Empty", "# nothing\n", {" the list names no device (one 'mac,ip' a line)"}},
        BadListCase{"AdaptersNotOfThisComputer",
                    "02-51-00-00-00-01,192.0.2.50,198.51.100.1\n"
                    "02-51-00-00-00-02,192.0.2.51,203.0.113.1\n"
                    "02-51-00-00-00-03,192.0.2.52,203.0.113.2\n",
                    {"2: adapter 203.0.113.1 is not an address of this computer",
                     "3: adapter 203.0.113.2 is not an address of this computer"}},
        // Reported with the other mistakes, in line order, not after them.
        BadListCase{"AdapterAmongOtherMistakes",
                    "02-51-00-00-00-01,192.0.2.50,203.0.113.1\nx,192.0.2.51\n",
                    {"1: adapter 203.0.113.1 is not an address of this computer",
                     "2: 'x' is not a MAC address: 0A-1B-2C-3D-4E-5F, 0a:1b:2c:3d:4e:5f, "
                     "0a1b.2c3d.4e5f or 0a1b2c3d4e5f expected"}},
        // Addresses no device can hold, with the words of the single device's refusal, in line
        // order among the other mistakes.
        BadListCase{"AddressesNoDeviceCanHold",
                    "02-51-00-00-00-01,224.0.0.1\nx,192.0.2.51\n02-51-00-00-00-03,192.0.2.255\n"
                    "02-51-00-00-00-04,198.51.100.1\n02-51-00-00-00-05,192.0.2.52\n",
                    {"1: no device can hold that address: 224.0.0.1 is a multicast address",
                     "2: 'x' is not a MAC address: 0A-1B-2C-3D-4E-5F, 0a:1b:2c:3d:4e:5f, "
                     "0a1b.2c3d.4e5f or 0a1b2c3d4e5f expected",
                     "3: no device can hold that address: 192.0.2.255 is the broadcast address "
                     "of 192.0.2.0/24",
                     "4: no device can hold that address: 198.51.100.1 is an address of this "
                     "computer"}}),
    [](const testing::TestParamInfo<BadListCase>& p) { return std::string(p.param.name); });

// Scripts get one summary object whatever went wrong, the mistakes in it, a bad list's as
// much as a command line's. "LIST" stands for the name of a list of two lines, the second bad.
struct NoRunCase {
    const char* name;
    std::vector<std::string> args;
    int exitStatus;
    // Expected both as "devices" and as "not_run", since none of them is started.
    int devices;
    // Without the "quillon-cli: " in front and without errEnd, because the summary object carries
    // neither.
    std::vector<std::string> mistakes;
    std::string cannotRun; // why this process could change nothing, when it cannot
    std::string errEnd;    // what standard error says after each mistake
};

void PrintTo(const NoRunCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchCliNoRunTest : public BatchCliTest, public testing::WithParamInterface<NoRunCase> {};

TEST_P(BatchCliNoRunTest, JsonStillWritesTheSummary) {
    // One good line and one bad: the summary of BadList counts 1 device, the good one.
    const ListFile list("02-51-00-00-00-01,192.0.2.50\nx,192.0.2.51\n");
    // Takes its text by value because the parameters are const and shared. It replaces the first
    // "LIST" only, so a text may name the list once. A text without it comes back unchanged.
    const auto named = [&](std::string text) {
        if (const std::size_t at = text.find("LIST"); at != std::string::npos) {
            text.replace(at, 4, list.Path());
        }
        return text;
    };
    // --json goes first, so it has been read by the time a mistake further along ends the reading
    // of the command line.
    std::vector<std::string> args{"--json"};
    std::transform(GetParam().args.begin(), GetParam().args.end(), std::back_inserter(args), named);
    // Calls RunCli directly, as Run has no way to pass the reason why the process can change
    // nothing. An empty reason means that nothing stands in the way.
    EXPECT_EQ(RunCli(args, m_services, m_out.File(), m_err.File(), GetParam().cannotRun),
              GetParam().exitStatus);
    std::string mistakes;
    std::vector<std::string> err;
    for (const std::string& mistake : GetParam().mistakes) {
        // Each mistake is expected twice: as a quoted and escaped JSON string in the summary, and
        // as plain text on standard error. The escaping matters for list paths with backslashes.
        mistakes += (mistakes.empty() ? "" : ",") + JsonString(named(mistake));
        err.push_back("quillon-cli: " + named(mistake) + GetParam().errEnd);
    }
    // The reason is a warning on standard error, after the mistakes. It does not appear among the
    // summary's mistakes.
    if (!GetParam().cannotRun.empty()) {
        err.push_back("warning: " + GetParam().cannotRun);
    }
    const std::string devices = std::to_string(GetParam().devices);
    // No device ran, so even the seconds are fixed at 0.000 and the whole line can be compared.
    // Being the only line, it also shows that no device object was written.
    EXPECT_EQ(m_out.Lines(),
              (std::vector<std::string>{"{\"type\":\"summary\",\"devices\":" + devices +
                                        ",\"set\":0,\"failed\":0,\"not_run\":" + devices +
                                        ",\"unconfirmed\":0,\"seconds\":0.000,\"exit_status\":" +
                                        std::to_string(GetParam().exitStatus) + ",\"mistakes\":[" +
                                        mistakes + "]}"}));
    EXPECT_EQ(m_err.Lines(), err);
    for (const std::string& call : m_services.calls) {
        EXPECT_EQ(call, "discover"); // reading the addresses is all
    }
}

const std::string kNotAMac = "'x' is not a MAC address: 0A-1B-2C-3D-4E-5F, 0a:1b:2c:3d:4e:5f, "
                             "0a1b.2c3d.4e5f or 0a1b2c3d4e5f expected";

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchCliNoRunTest,
    testing::Values(
        NoRunCase{
            "BadList", {"--batch", "LIST"}, kCliBadArguments, 1, {"LIST:2: " + kNotAMac}, "", ""},
        NoRunCase{"AdapterNotOfThisComputer",
                  {"-a", "198.51.100.9", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                  kCliBadArguments,
                  1,
                  {"--adapter 198.51.100.9 is not an address of this computer"},
                  "",
                  ""},
        // Every mistake of the command line at once, not one per try.
        NoRunCase{"AdaptersAndAddressNoDeviceCanHold",
                  {"-a", "198.51.100.9", "-a", "192.0.2.10", "-a", "203.0.113.7",
                   "0A-1B-2C-3D-4E-5F", "192.0.2.255"},
                  kCliBadArguments,
                  1,
                  {"--adapter 198.51.100.9 is not an address of this computer",
                   "--adapter 203.0.113.7 is not an address of this computer",
                   "no device can hold that address: 192.0.2.255 is the broadcast address of "
                   "192.0.2.0/24"},
                  "",
                  ""},
        // The adapters are judged before the list is read: it counts no device yet.
        NoRunCase{"BatchWithAnAdapterNotOfThisComputer",
                  {"-a", "198.51.100.9", "--batch", "LIST"},
                  kCliBadArguments,
                  0,
                  {"--adapter 198.51.100.9 is not an address of this computer"},
                  "",
                  ""},
        NoRunCase{"ProcessThatCanChangeNothing",
                  {"0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                  kCliNotReady,
                  1,
                  {},
                  "quillon-cli needs administrator rights and changed nothing",
                  ""},
        // A command line that cannot be read, --json among its options before the mistake.
        NoRunCase{"BadCommandLine",
                  {"-q", "--jobs", "0", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                  kCliBadArguments,
                  0,
                  {"--jobs: '0' is not a number from 1 to 256"},
                  "",
                  " (see quillon-cli --help)"},
        NoRunCase{"UnknownOptionAfterJson",
                  {"--frobnicate", "0A-1B-2C-3D-4E-5F", "192.0.2.50"},
                  kCliBadArguments,
                  0,
                  {"unknown option '--frobnicate'"},
                  "",
                  " (see quillon-cli --help)"}),
    [](const testing::TestParamInfo<NoRunCase>& p) { return std::string(p.param.name); });

// The first run compares the whole message, the second only its beginning, up to the reason.
TEST_F(BatchCliTest, AListThatCannotBeReadIsABadArgument) {
    EXPECT_EQ(Run({"--batch", "/nonexistent/quillon/list.csv"}), kCliBadArguments);
    EXPECT_EQ(m_err.Lines(), (std::vector<std::string>{
                                 "quillon-cli: cannot read /nonexistent/quillon/list.csv: No such "
                                 "file or directory"}));
    // The name is outside text: escaped and cut like any other.
    CapturedStream err;
    // The name holds an escape character, which would act on a terminal if it were printed as it
    // is.
    const std::vector<std::string> args{"--batch", "/nonexistent/\x1b[2J" + std::string(100, 'A')};
    // A stream of its own, since m_err still holds the message of the first run.
    EXPECT_EQ(RunCli(args, m_services, m_out.File(), err.File()), kCliBadArguments);
    // Why it cannot be read is the system's word: Windows refuses such a name outright.
    const std::string shown =
        "quillon-cli: cannot read /nonexistent/\\x1b[2J" + std::string(44, 'A') + "...: ";
    ASSERT_EQ(err.Lines().size(), 1u);
    // The cut counts the text as shown, after escaping: 13 characters of "/nonexistent/", 4 of
    // "\x1b", 3 of "[2J" and 44 of the 100 letters make 64 before the dots.
    EXPECT_EQ(err.Lines().front().substr(0, shown.size()), shown);
    // Covers both runs: an unreadable list ends the run before even the computer's addresses are
    // read.
    EXPECT_TRUE(m_services.calls.empty());
}

// All 3 devices count as not run and none as failed. The missing tool is no mistake of the list or
// the command line, so "mistakes" stays empty and only the exit status tells.
TEST_F(BatchCliTest, NotReadyRunsNoDeviceAndSaysSoInJsonToo) {
    m_services.missingToolLines = {"Arp.exe not found!"};
    EXPECT_EQ(RunList(kThreeDevices, {"--json"}), kCliNotReady);
    EXPECT_EQ(m_out.Lines(), (std::vector<std::string>{
                                 "{\"type\":\"summary\",\"devices\":3,\"set\":0,\"failed\":0,"
                                 "\"not_run\":3,\"unconfirmed\":0,\"seconds\":0.000,"
                                 "\"exit_status\":3,\"mistakes\":[]}"}));
    // The list's lines are checked against the interfaces start-up then uses: read once.
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"discover", "locate"}));
}

} // namespace
