// quillon-cli against the simulated device, each test in a lab of its own: real ARP entries,
// real routes, real echoes.
#include "e2e/cli_lab.h"
#include "e2e/lab_run.h"
#include "net/maker_registry.h"
#include "net/neighbour_table.h"
#include "support/netns.h"
#include "support/run_as_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

TEST(CliEndToEnd, AssignsTheAddressThroughTheOnlyAdapter) {
    QUILLON_REQUIRE_NETNS();
    ExpectAssignedThroughTheOnlyAdapter(RunCli({}));
}

// Lab options and arguments of a successful run, with the status lines it must write after
// "Ready!".
struct ChoiceCase {
    const char* name;
    std::vector<std::string> labOptions;
    std::vector<std::string> args;
    std::vector<std::string> lines;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

// The lines of a run whose try through `first` is not answered and whose next, through
// `second`, is.
std::vector<std::string> FirstFailsThenSuccess(const std::string& first, const std::string& second,
                                               const std::string& target) {
    std::vector<std::string> lines = SuccessLines(second, target);
    std::vector<std::string> failed = TryLines(first);
    failed.push_back("    - SETTING FAILED");
    lines.insert(lines.begin() + 1, failed.begin(), failed.end());
    return lines;
}

// Which adapters a run tries, and in which order, when the device's interface is not the
// computer's first.
class CliEndToEndChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(CliEndToEndChoice, TriesTheLikeliestAdaptersFirst) {
    QUILLON_REQUIRE_NETNS();
    const ChoiceCase& c = GetParam();
    const std::string& target = c.args.back();
    const LabRun run = RunCli(c.labOptions, c.args, target);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    std::vector<std::string> expected{"Ready!"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(run.out, expected) << Transcript(run);
    // No route leads to an address outside the lab's subnets once the run is over, so the
    // device's own log tells that it took the address.
    EXPECT_TRUE(Contains(run.deviceLog, "took " + target)) << run.deviceLog;
    ExpectNothingLeftFor(run, target);
}

INSTANTIATE_TEST_SUITE_P(
    Labs, CliEndToEndChoice,
    testing::Values(
        // A VPN tunnel without carrier and a NOARP interface come first but are never tried.
        ChoiceCase{"IdleTunnelAndNoArpLeftOut",
                   {"--idle-tunnel", "--noarp-adapter"},
                   {kDeviceMac, kTargetElsewhere},
                   SuccessLines(kAdapter, kTargetElsewhere)},
        // The second adapter's subnet holds the wanted address: it is tried first.
        ChoiceCase{"SubnetHoldingTheAddressFirst",
                   {"--second-adapter"},
                   {kDeviceMac, kTarget},
                   SuccessLines(kAdapter)},
        // No subnet holds it: the system's order, the next adapter after a failed try.
        ChoiceCase{"SystemOrderWhenNoSubnetHoldsIt",
                   {"--second-adapter"},
                   {kDeviceMac, kTargetElsewhere},
                   FirstFailsThenSuccess(kDecoyAdapter, kAdapter, kTargetElsewhere)},
        // Five interfaces before the device's: the user names its address, the sixth.
        ChoiceCase{"SixthAddressNamedOnTheCommandLine",
                   {"--decoys", "5"},
                   {"-a", kAdapter, kDeviceMac, kTargetElsewhere},
                   SuccessLines(kAdapter, kTargetElsewhere)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(CliEndToEnd, StopsWhenTheAddressIsAlreadyInUse) {
    QUILLON_REQUIRE_NETNS();
    const std::string taken = "192.0.2.77";
    const LabRun run = RunCli({"--in-use", taken}, {kDeviceMac, taken}, taken);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 1) << Transcript(run);
    // Then the next step, naming the holder's MAC (one the kernel made up).
    ASSERT_EQ(run.out.size(), 4u) << Transcript(run);
    EXPECT_EQ(std::vector<std::string>(run.out.begin(), run.out.begin() + 3),
              (std::vector<std::string>{"Ready!", "Checking for an existing IP at: " + taken,
                                        "[" + taken + "] is already in used"}))
        << Transcript(run);
    EXPECT_TRUE(run.out[3].starts_with("  Next: the host ") &&
                run.out[3].ends_with(" answers at " + taken +
                                     ": choose a free address, or take that host off first"))
        << run.out[3];
    EXPECT_EQ(run.err, (std::vector<std::string>{"warning: [" + taken + "] is already in used"}));
    EXPECT_FALSE(Contains(run.deviceLog, "took")) << run.deviceLog;
    ExpectNothingLeftFor(run, taken);
}

// An administrator's static entry for the address outlives the run, which says why the address
// could not be set, and nothing of the run's own is left.
TEST(CliEndToEnd, AnAdministratorsStaticEntryForTheAddressStays) {
    QUILLON_REQUIRE_NETNS();
    const LabRun run = RunInLab({},
                                {"/bin/sh", "-c",
                                 "ip neigh replace " + kTarget +
                                     " lladdr 02:00:00:00:00:99 dev lan0 nud permanent && "
                                     "exec \"$0\" \"$@\"",
                                 CliPath(), kDeviceMac, kTarget},
                                kTarget);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 1) << Transcript(run);
    const std::string stays =
        "    - arp: " + kTarget + " has a static entry on lan0 that Quillon did not make; it stays";
    std::vector<std::string> expected{"Ready!",
                                      "Checking for an existing IP at: " + kTarget,
                                      stays,
                                      "Using Ethernet adapter: " + kAdapter,
                                      "    - Assigning target IP address",
                                      "    - arp: The ARP entry addition was refused: " + kTarget +
                                          " has a static entry on lan0 that Quillon did not make",
                                      "    - Verifying target IP address",
                                      "    - SETTING FAILED",
                                      stays,
                                      "Seting Failed !",
                                      NextAfterNoAnswer()};
    EXPECT_EQ(run.out, expected) << Transcript(run);
    EXPECT_FALSE(Contains(run.deviceLog, "took")) << run.deviceLog;
    EXPECT_TRUE(Contains(run.permanentAfter, kTarget + " dev lan0 lladdr 02:00:00:00:00:99"))
        << run.permanentAfter;
    EXPECT_FALSE(HasEntryFor(run.routeAfter, kTarget)) << run.routeAfter;
}

// A host that holds the address but ignores echo requests, as many desktop firewalls make it,
// still answers ARP for it: the check names it, and the device never hears an echo.
TEST(CliEndToEnd, FindsAHostThatIgnoresEchoesByItsArpAnswer) {
    QUILLON_REQUIRE_NETNS();
    const std::string taken = "192.0.2.77";
    const std::string holder = "02-77-00-00-00-07";
    const LabRun run =
        RunCli({"--in-use", taken, "--in-use-mac", holder, "--in-use-ignores-echoes"},
               {kDeviceMac, taken}, taken);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 1) << Transcript(run);
    EXPECT_EQ(run.out,
              (std::vector<std::string>{"Ready!", "Checking for an existing IP at: " + taken,
                                        "    - " + taken + " answers ARP from " + holder +
                                            " but not echo requests",
                                        "[" + taken + "] is already in used",
                                        "  Next: the host " + holder + " answers at " + taken +
                                            ": choose a free address, or take that host off "
                                            "first"}))
        << Transcript(run);
    EXPECT_FALSE(Contains(run.deviceLog, "echo seq")) << run.deviceLog;
    ExpectNothingLeftFor(run, taken);
}

// A route's gateway is never a target, for root too, even one that ignores echoes (it would
// seem free by them): the run refuses it before any change, nothing reaches the device, and the
// gateway gets no static entry.
TEST(CliEndToEnd, RefusesTheGatewayOfARouteBeforeAnyChange) {
    QUILLON_REQUIRE_NETNS();
    const std::string gateway = "192.0.2.77";
    const LabRun run =
        RunInLab({"--in-use", gateway, "--in-use-ignores-echoes"},
                 {"sh", "-c", "ip route add 10.99.0.0/16 via \"$2\" && exec \"$1\" \"$3\" \"$2\"",
                  "sh", CliPath(), gateway, kDeviceMac},
                 gateway);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 2) << Transcript(run);
    const std::string why = "Invalid IP address! " + gateway +
                            " is the gateway of a route: no device may take it; this run "
                            "changed nothing";
    EXPECT_EQ(run.out, (std::vector<std::string>{"Ready!", why})) << Transcript(run);
    EXPECT_EQ(run.err, (std::vector<std::string>{"warning: " + why})) << Transcript(run);
    EXPECT_FALSE(Contains(run.deviceLog, "echo")) << run.deviceLog;
    EXPECT_FALSE(HasEntryFor(run.permanentAfter, gateway)) << run.permanentAfter;
    EXPECT_EQ(run.neighAfter, run.neighBefore);
}

// The device already holds the address: nothing to do, and nothing is done.
TEST(CliEndToEnd, DeviceAlreadyHoldingTheAddressIsAlreadySet) {
    QUILLON_REQUIRE_NETNS();
    const std::vector<std::string> owner{"--device-opt", "--address", "--device-opt", kTarget};
    const LabRun run = RunCli(owner);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    EXPECT_EQ(run.out,
              (std::vector<std::string>{"Ready!", "Checking for an existing IP at: " + kTarget,
                                        kTarget + " is already the address of " + kDeviceMac}))
        << Transcript(run);
    EXPECT_TRUE(run.err.empty()) << Transcript(run);
    ExpectNothingLeftFor(run, kTarget);

    const LabRun json = RunCli(owner, {"--json", kDeviceMac, kTarget});
    ASSERT_EQ(json.problem, "");
    EXPECT_EQ(json.status, 0) << Transcript(json);
    ASSERT_FALSE(json.out.empty());
    EXPECT_TRUE(Contains(json.out.front(), "\"outcome\":\"already_set\"")) << Transcript(json);
    ExpectNothingLeftFor(json, kTarget);
}

// After COMPLETE the device is asked again through the system's own ARP: one that took the
// address for good answers, one that answers only echoes sent to its MAC does not.
struct ConfirmationCase {
    const char* name;
    std::vector<std::string> deviceOptions;
    const char* confirmedJson;
};

void PrintTo(const ConfirmationCase& c, std::ostream* os) {
    *os << c.name;
}

class CliEndToEndConfirmation : public testing::TestWithParam<ConfirmationCase> {};

TEST_P(CliEndToEndConfirmation, SaysWhetherTheDeviceKeptTheAddress) {
    QUILLON_REQUIRE_NETNS();
    std::vector<std::string> labOptions;
    for (const std::string& option : GetParam().deviceOptions) {
        labOptions.insert(labOptions.end(), {"--device-opt", option});
    }
    const LabRun run = RunCli(labOptions, {"--json", kDeviceMac, kTarget});
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    ASSERT_FALSE(run.out.empty());
    EXPECT_TRUE(Contains(run.out.front(), "\"outcome\":\"complete\"")) << Transcript(run);
    EXPECT_TRUE(Contains(run.out.front(), GetParam().confirmedJson)) << Transcript(run);
    ExpectNothingLeftFor(run, kTarget);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CliEndToEndConfirmation,
    testing::Values(ConfirmationCase{"KeepsTheAddress", {}, "\"confirmed\":true"},
                    ConfirmationCase{"NeverAnswersArp", {"--no-arp"}, "\"confirmed\":false"}),
    [](const auto& param) { return std::string(param.param.name); });

// A named list of words: the simulated device's options, or quillon-cli's arguments.
struct WordsCase {
    const char* name;
    std::vector<std::string> words;
};

void PrintTo(const WordsCase& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const testing::TestParamInfo<WordsCase>& info) {
    return info.param.name;
}

std::vector<std::string> DeviceOptions(const std::vector<std::string>& options) {
    std::vector<std::string> labOptions;
    for (const std::string& option : options) {
        labOptions.insert(labOptions.end(), {"--device-opt", option});
    }
    return labOptions;
}

// A host that holds the address and answers only the second echo of the check (busy, or
// limiting its rate of answers) is there: any answered echo of the series takes the address,
// though the last went unanswered. It is found by its echo, not by ARP alone (no ARP line).
TEST(CliEndToEnd, FindsAHostThatAnswersOnlyTheSecondEchoOfTheCheck) {
    QUILLON_REQUIRE_NETNS();
    const std::string someoneElse = "02-51-00-00-00-99";
    const LabRun run =
        RunCli(DeviceOptions({"--address", kTarget, "--pattern=010"}), {someoneElse, kTarget});
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 1) << Transcript(run);
    EXPECT_EQ(run.out, (std::vector<std::string>{
                           "Ready!", "Checking for an existing IP at: " + kTarget,
                           "[" + kTarget + "] is already in used",
                           "  Next: the host " + kDeviceMac + " answers at " + kTarget +
                               ": choose a free address, or take that host off "
                               "first"}))
        << Transcript(run);
    // The check's three echoes reached it, and it answered the second alone.
    EXPECT_TRUE(Contains(run.deviceLog, "echo seq 1 from " + kAdapter +
                                            ": skipped by the pattern\n"
                                            "quillon-devsim: echo seq 2 from " +
                                            kAdapter +
                                            ": answered\n"
                                            "quillon-devsim: echo seq 3 from " +
                                            kAdapter + ": skipped by the pattern"))
        << run.deviceLog;
    ExpectNothingLeftFor(run, kTarget);
}

// Device behaviours that must end in "Seting Failed !" after one unanswered try.
class CliEndToEndUnanswered : public testing::TestWithParam<WordsCase> {};

TEST_P(CliEndToEndUnanswered, ReportsSetingFailedAndExitsOne) {
    QUILLON_REQUIRE_NETNS();
    const LabRun run = RunCli(DeviceOptions(GetParam().words));
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 1) << Transcript(run);
    std::vector<std::string> expected{"Ready!", "Checking for an existing IP at: " + kTarget};
    for (const std::string& line : TryLines(kAdapter)) {
        expected.push_back(line);
    }
    expected.insert(expected.end(),
                    {"    - SETTING FAILED", "Seting Failed !", NextAfterNoAnswer()});
    EXPECT_EQ(run.out, expected) << Transcript(run);
    EXPECT_EQ(run.err, (std::vector<std::string>{"warning: Seting Failed !"}));
    ExpectNothingLeftFor(run, kTarget);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CliEndToEndUnanswered,
    testing::Values(WordsCase{"Silent", {"--silent"}}, WordsCase{"CorruptsEchoData", {"--corrupt"}},
                    // The series is decided by its last echo; the period of three keeps the
                    // pattern aligned with each series of three echoes.
                    WordsCase{"LastEchoOfEachSeriesUnanswered", {"--pattern=110"}},
                    WordsCase{"AnswersAfterTheEchoTimeout", {"--delay=1500"}}),
    CaseName);

// Device behaviours that still count as an answer.
class CliEndToEndAnswered : public testing::TestWithParam<WordsCase> {};

TEST_P(CliEndToEndAnswered, Completes) {
    QUILLON_REQUIRE_NETNS();
    const LabRun run = RunCli(DeviceOptions(GetParam().words));
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    EXPECT_NE(std::find(run.out.begin(), run.out.end(), "        IP: " + kTarget), run.out.end())
        << Transcript(run);
    ExpectNothingLeftFor(run, kTarget);
}

INSTANTIATE_TEST_SUITE_P(Devices, CliEndToEndAnswered,
                         testing::Values(WordsCase{"OnlyLastEchoOfEachSeriesAnswered",
                                                   {"--pattern=001"}},
                                         WordsCase{"AnswersLateWithinTheTimeout", {"--delay=300"}}),
                         CaseName);

class CliEndToEndBadArguments : public testing::TestWithParam<WordsCase> {};

TEST_P(CliEndToEndBadArguments, ExitsTwoAndTouchesNothing) {
    QUILLON_REQUIRE_NETNS();
    const LabRun run = RunCli({}, GetParam().words);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 2) << Transcript(run);
    EXPECT_TRUE(run.out.empty()) << Transcript(run);
    EXPECT_EQ(run.err.size(), 1u) << Transcript(run);
    EXPECT_EQ(run.neighAfter, run.neighBefore);
    EXPECT_EQ(run.routeAfter, run.routeBefore);
    EXPECT_FALSE(Contains(run.deviceLog, "echo")) << run.deviceLog;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliEndToEndBadArguments,
    testing::Values(WordsCase{"MissingIp", {"02-51-00-00-00-01"}},
                    WordsCase{"ShortMac", {"02-51-00-00-01", "192.0.2.50"}},
                    WordsCase{"BroadcastMac", {"FF-FF-FF-FF-FF-FF", "192.0.2.50"}},
                    WordsCase{"MulticastMac", {"01:00:5e:00:00:01", "192.0.2.50"}},
                    WordsCase{"ZeroMac", {"000000000000", "192.0.2.50"}},
                    WordsCase{"IpOutOfRange", {"02-51-00-00-00-01", "192.0.2.256"}},
                    WordsCase{"ExtraWord", {"02-51-00-00-00-01", "192.0.2.50", "now"}},
                    WordsCase{"AdapterNotLocal",
                              {"--adapter", "203.0.113.9", "02-51-00-00-00-01", "192.0.2.50"}}),
    CaseName);

// Start-up finds no adapter that can carry the method: the not-ready lines, after one that
// names what was found and why each was left out.
class CliEndToEndNotReady : public testing::TestWithParam<WordsCase> {};

TEST_P(CliEndToEndNotReady, NamesWhatWasFoundAndExitsThree) {
    QUILLON_REQUIRE_NETNS();
    std::vector<std::string> labOptions = GetParam().words;
    const std::string foundLine = labOptions.back();
    labOptions.pop_back();
    const LabRun run = RunCli(labOptions);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 3) << Transcript(run);
    EXPECT_EQ(run.out,
              (std::vector<std::string>{
                  foundLine, "IP address or command lines needed are not available", "Error !",
                  "  Next: mend what the lines above name (a missing tool; an adapter that is up, "
                  "has a carrier and an IPv4 address), then start the program again"}))
        << Transcript(run);
    EXPECT_EQ(run.err, (std::vector<std::string>{"warning: Error !"}));
    EXPECT_EQ(run.neighAfter, run.neighBefore);
    EXPECT_EQ(run.routeAfter, run.routeBefore);
}

// The lab's options, then the line expected.
INSTANTIATE_TEST_SUITE_P(
    Labs, CliEndToEndNotReady,
    testing::Values(WordsCase{"NoLocalAddress",
                              {"--no-address", "Adapters found: lan0: no IPv4 address"}},
                    WordsCase{"OnlyLeftOutAdapters",
                              {"--no-address", "--idle-tunnel", "--noarp-adapter",
                               "Adapters found: tun0: no carrier; quiet0: NOARP; "
                               "lan0: no IPv4 address"}}),
    CaseName);

// Stopped while a try has its ARP entry and host route in place, the run still removes both
// and only then ends by the signal.
TEST(CliEndToEnd, TerminationDuringATryWaitsForTheCleanUp) {
    QUILLON_REQUIRE_NETNS();
    // The first probe takes 3 s against a silent device; the signal comes once the try's entry
    // and route are in place, while its probe (3 s more) is under way.
    const std::string script = "\"$0\" \"$1\" \"$2\" & run=$!; i=0; "
                               "until [ -n \"$(ip -4 neigh show \"$2\" nud permanent)\" ] && "
                               "[ -n \"$(ip -4 route show \"$2\")\" ]; do "
                               "i=$((i + 1)); [ $i -gt 1200 ] && break; sleep 0.05; done; "
                               "kill -TERM $run; wait $run";
    const LabRun run = RunInLab(DeviceOptions({"--silent"}),
                                {"sh", "-c", script, CliPath(), kDeviceMac, kTarget}, kTarget);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 128 + SIGTERM) << Transcript(run);
    const auto line = [&](const std::string& text) {
        return std::find(run.out.begin(), run.out.end(), text) != run.out.end();
    };
    EXPECT_TRUE(line("Using Ethernet adapter: " + kAdapter)) << Transcript(run);
    EXPECT_TRUE(line("    - SETTING FAILED")) << Transcript(run);
    ExpectNothingLeftFor(run, kTarget);
}

} // namespace

// quillon-cli run in the lab as kTestUser from an installed tree (as_tools_member.sh), inside
// the tools' group or not.
std::vector<std::string> AsUser(bool member, const std::vector<std::string>& args) {
    std::vector<std::string> command{QUILLON_AS_TOOLS_MEMBER_SCRIPT};
    if (!member) {
        command.push_back("--not-member");
    }
    command.insert(command.end(), {QUILLON_TEST_TOOL_DIR, CliPath()});
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// --discover as a user outside the tools' group: the sweep through the system finds the host
// that holds an address, echoes ignored or not, and says that a device still waiting for an
// address cannot be found so, and who could hear it. The wire that leads nowhere is swept and
// finds nothing.
TEST(CliEndToEnd, DiscoverListsTheHostsThatAnswerOnTheSubnets) {
    QUILLON_REQUIRE_NETNS();
    if (const std::string reason = RunAsUserUnavailableReason("/tmp"); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const std::string host = "192.0.2.77";
    const std::string hostMac = "02-77-00-00-00-07";
    const std::vector<std::string> lab{
        "--in-use", host, "--in-use-mac", hostMac, "--in-use-ignores-echoes", "--second-adapter"};
    const LabRun plain = RunInLab(lab, AsUser(false, {"--discover"}), host);
    ASSERT_EQ(plain.problem, "");
    EXPECT_EQ(plain.status, 0) << Transcript(plain);
    ASSERT_EQ(plain.out.size(), 3u) << Transcript(plain);
    EXPECT_EQ(plain.out[0].rfind("MAC ", 0), 0u) << plain.out[0];
    EXPECT_EQ(plain.out[1], hostMac + "  " + host +
                                "       lan0      sweep             -                 "
                                "(locally administered)");
    EXPECT_EQ(plain.out[2], "1 device found");
    ASSERT_EQ(plain.err.size(), 4u) << Transcript(plain);
    EXPECT_EQ(std::vector<std::string>(plain.err.begin(), plain.err.begin() + 3),
              (std::vector<std::string>{"Sweeping 198.51.100.0/24 on nowhere0",
                                        "Sweeping 192.0.2.0/24 on lan0",
                                        "note: a sweep finds the devices that answer at an "
                                        "address; a device still without one is not listed"}));
    EXPECT_EQ(plain.err[3].rfind("note: devices without an address can be heard only by root "
                                 "and the members of the group quillon (only root and the "
                                 "members of the tools' group may run /tmp/",
                                 0),
              0u)
        << plain.err[3];
    EXPECT_FALSE(Contains(plain.deviceLog, "echo seq")) << plain.deviceLog;

    // Only the wire that leads nowhere: nothing found, and the JSON summary says so, the note
    // on who can hear more among its notes.
    const LabRun nothing =
        RunInLab(lab, AsUser(false, {"--discover", "--json", "-a", kDecoyAdapter}), host);
    ASSERT_EQ(nothing.problem, "");
    EXPECT_EQ(nothing.status, 1) << Transcript(nothing);
    ASSERT_EQ(nothing.out.size(), 1u) << Transcript(nothing);
    EXPECT_EQ(nothing.out[0].rfind(
                  "{\"type\":\"summary\",\"devices\":0,\"subnets_swept\":1,\"listened\":false,"
                  "\"exit_status\":1,\"notes\":[\"a sweep finds the devices that answer at an "
                  "address; a device still without one is not listed\",\"devices without an "
                  "address can be heard only by root and the members of the group quillon (",
                  0),
              0u)
        << nothing.out[0];
}

// A device that powers on during the run, with no address, asking DHCP for one: a member hears
// it with the host name and vendor class its DISCOVERs give and its maker's name, and the JSON
// says so.
TEST(CliEndToEnd, DiscoverHearsADeviceThatPowersOnWithoutAnAddress) {
    QUILLON_REQUIRE_NETNS();
    if (const std::string reason = RunAsUserUnavailableReason("/tmp"); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    // A MAC of the first block the registry ever gave a maker: the installed registry (the
    // test dependencies install ieee-data) names its holder.
    const MacAddress makersMac{0x00, 0x00, 0x0C, 0x51, 0x00, 0x01};
    const MakerLookup maker = InstalledMakerRegistry().Lookup(makersMac);
    ASSERT_EQ(maker.knowledge, MakerKnowledge::Named) << "the ieee-data registry is missing";
    ASSERT_EQ(std::string(maker.name).find_first_of("\"\\"), std::string::npos) << maker.name;
    // DISCOVERs at most 64 steps of 20 ms apart: several fall in the 5 s it listens.
    const std::vector<std::string> lab{
        "--device-opt", "--mac",       "--device-opt", MacText(makersMac),
        "--device-opt", "--dhcp",      "--device-opt", "--host-name",
        "--device-opt", "cam-7",       "--device-opt", "--vendor-class",
        "--device-opt", "ACME\x1b[2J", "--device-opt", "--step",
        "--device-opt", "20"};
    const LabRun run = RunInLab(
        lab, AsUser(true, {"--discover", "--seconds", "5", "--json", "-a", kAdapter}), kTarget);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    const std::string heard =
        "{\"type\":\"device\",\"mac\":\"" + MacText(makersMac) +
        "\",\"ip\":null,\"adapter\":\"lan0\",\"heard_by\":\"DHCP discover\","
        "\"host_name\":\"cam-7\",\"vendor_class\":\"ACME\\\\x1b[2J\",\"maker\":\"" +
        std::string(maker.name) + "\",\"locally_administered\":false,\"conflict\":false}";
    EXPECT_NE(std::find(run.out.begin(), run.out.end(), heard), run.out.end()) << Transcript(run);
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back().rfind("{\"type\":\"summary\",\"devices\":1,\"subnets_swept\":1,"
                                   "\"listened\":true,",
                                   0),
              0u)
        << run.out.back();
}

// Two hosts claim one address: the sweep hears both answer, and both are marked.
TEST(CliEndToEnd, DiscoverMarksTwoMacsClaimingOneAddress) {
    QUILLON_REQUIRE_NETNS();
    const std::string shared = "192.0.2.77";
    const std::vector<std::string> lab{"--in-use",          shared,         "--in-use-mac",
                                       "02-77-00-00-00-07", "--device-opt", "--address",
                                       "--device-opt",      shared};
    const LabRun run =
        RunCli(lab, {"--discover", "--seconds", "1", "--json", "-a", kAdapter}, shared);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    for (const std::string& mac : {std::string("02-77-00-00-00-07"), kDeviceMac}) {
        EXPECT_TRUE(std::any_of(run.out.begin(), run.out.end(),
                                [&](const std::string& line) {
                                    return Contains(line, "\"mac\":\"" + mac + "\",\"ip\":\"" +
                                                              shared + "\"") &&
                                           Contains(line, "\"conflict\":true");
                                }))
            << mac << "\n"
            << Transcript(run);
    }
}

// --discover as a member of the tools' group, through the listen tool with its file's
// capability alone: its sweep finds the host that drops echoes, and it listens as long as
// asked. As root, on the wire that leads nowhere, it hears nothing and says so.
TEST(CliEndToEnd, DiscoverHearsThroughTheListenTool) {
    QUILLON_REQUIRE_NETNS();
    if (const std::string reason = RunAsUserUnavailableReason("/tmp"); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const std::string host = "192.0.2.77";
    const std::string hostMac = "02-77-00-00-00-07";
    const std::vector<std::string> lab{
        "--in-use", host, "--in-use-mac", hostMac, "--in-use-ignores-echoes", "--second-adapter"};
    const LabRun member = RunInLab(lab, AsUser(true, {"--discover", "--seconds", "1"}), host);
    ASSERT_EQ(member.problem, "");
    EXPECT_EQ(member.status, 0) << Transcript(member);
    EXPECT_EQ(member.out,
              (std::vector<std::string>{
                  "MAC                ADDRESS          ADAPTER   HEARD             HOST NAME"
                  "         MAKER",
                  hostMac + "  " + host +
                      "       lan0      sweep             -                 "
                      "(locally administered)",
                  "1 device found"}))
        << Transcript(member);
    EXPECT_EQ(member.err, (std::vector<std::string>{"Sweeping 198.51.100.0/24 on nowhere0",
                                                    "Sweeping 192.0.2.0/24 on lan0",
                                                    "Then listening for 1 second"}));

    const LabRun nothing =
        RunCli(lab, {"--discover", "--seconds", "1", "--json", "-a", kDecoyAdapter}, host);
    ASSERT_EQ(nothing.problem, "");
    EXPECT_EQ(nothing.status, 1) << Transcript(nothing);
    EXPECT_EQ(nothing.out,
              (std::vector<std::string>{
                  "{\"type\":\"summary\",\"devices\":0,\"subnets_swept\":1,\"listened\":true,"
                  "\"frames_heard\":0,\"frames_malformed\":0,\"exit_status\":1,\"notes\":[]}"}))
        << Transcript(nothing);
}
