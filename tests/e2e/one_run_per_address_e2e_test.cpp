// One run per address and a journal that cannot be fooled, in labs of their own: a second run
// for an address another run is setting changes nothing, records that can never apply change
// nothing and are dropped with one line once, and a journal that cannot be kept is reported.
#include "e2e/cli_lab.h"
#include "e2e/lab_script.h"
#include "support/netns.h"
#include "support/run_as_user.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string kAnotherRun = "Another run is setting " + kTarget + "; this run changed nothing";

// Two runs for one address: the first holds it from its check to its end, and a second one
// started meanwhile (the first held still by SIGSTOP, so that nothing depends on timing) says
// so and ends with status 1, before it looks at or changes anything: the first run's entry
// and route stay, and the first run ends as it would have alone.
TEST(OneRunPerAddressEndToEnd, ASecondRunForTheAddressChangesNothing) {
    QUILLON_REQUIRE_NETNS();
    const struct {
        const char* name;
        std::vector<std::string> labOptions;
        const char* holdWhen; // the first run is stopped once this shell condition holds
        std::string firstLast;
        int firstStatus;
    } cases[] = {
        {"during the check",
         {},
         "wait_for_line \"$1/first.out\" 'Checking for an existing IP'",
         ConfirmedLine(),
         0},
        // The device never answers: the try's entry and route are there for 3 s.
        {"during a try",
         {"--device-opt", "--silent"},
         "wait_until has_entries \"$4\"",
         "Seting Failed !",
         1},
    };
    for (const auto& c : cases) {
        TempDir notes;
        const std::string script = std::string(kWaitFunctions) +
                                   "\"$2\" \"$3\" \"$4\" >\"$1/first.out\" 2>&1 & first=$!\n" +
                                   c.holdWhen +
                                   "\nkill -STOP $first\n"
                                   "ip -4 neigh show \"$4\" nud permanent >\"$1/neigh-before\"\n"
                                   "\"$2\" \"$3\" \"$4\"; status=$?\n"
                                   "ip -4 neigh show \"$4\" nud permanent >\"$1/neigh-after\"\n"
                                   "ip -4 route show \"$4\" >\"$1/route-after\"\n"
                                   "kill -CONT $first; wait $first; echo $? >\"$1/first.status\"\n"
                                   "exit $status";
        const LabRun run = RunScriptInLab(c.labOptions, script, notes);
        ASSERT_EQ(run.problem, "") << c.name;
        EXPECT_EQ(run.status, 1) << c.name << Transcript(run);
        EXPECT_EQ(run.out, (std::vector<std::string>{"Ready!", kAnotherRun}))
            << c.name << Transcript(run);
        EXPECT_EQ(run.err, (std::vector<std::string>{"warning: " + kAnotherRun}))
            << c.name << Transcript(run);
        // What the first run had added is still there.
        EXPECT_EQ(ReadFile(notes.Path() / "neigh-after"), ReadFile(notes.Path() / "neigh-before"))
            << c.name;
        if (std::string(c.name) == "during a try") {
            EXPECT_TRUE(HasEntryFor(ReadFile(notes.Path() / "neigh-after"), kTarget));
            EXPECT_TRUE(HasEntryFor(ReadFile(notes.Path() / "route-after"), kTarget));
        }
        const std::string first = ReadFile(notes.Path() / "first.out");
        EXPECT_EQ(ReadFile(notes.Path() / "first.status"), std::to_string(c.firstStatus) + "\n")
            << c.name << ": " << first;
        EXPECT_TRUE(Contains(first, c.firstLast + "\n")) << c.name << ": " << first;
        EXPECT_FALSE(Contains(first, "Another run")) << c.name << ": " << first;
        ExpectNothingLeftFor(run, kTarget);
    }
}

// The programs of an installation, run as a member of the tools' group from a script.
std::string AsMember() {
    return std::string("as_member() { \"") + QUILLON_AS_TOOLS_MEMBER_SCRIPT +
           "\" --ping-groups tools \"$@\"; }\n"
           "tools=\"" QUILLON_TEST_TOOL_DIR "\"\n";
}

// Where the runs of every user once locked an address, in a directory its members could write,
// they placed a link, a FIFO, a directory or a file of their own under the lock's name, which
// stopped every later run for the address. Nothing there decides a run now: a member's run, or
// root's, sets the device.
TEST(OneRunPerAddressEndToEnd, NothingPlacedWhereLocksWereKeptStopsARun) {
    QUILLON_REQUIRE_NETNS();
    if (const std::string reason = RunAsUserUnavailableReason("/tmp"); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const struct {
        const char* name;
        const char* place; // makes $p
        const char* run;   // the run: a member's or root's
    } cases[] = {
        {"a link", "ln -s /run/quillon/elsewhere \"$p\"", "as_member \"$tools\" "},
        {"a FIFO", "mkfifo \"$p\"", ""},
        {"a directory", "mkdir \"$p\"", "as_member \"$tools\" "},
        {"a member's 0600 file", "echo x >\"$p\"; chmod 0600 \"$p\"; chown 64021 \"$p\"", ""},
    };
    for (const auto& c : cases) {
        TempDir notes;
        const std::string script = AsMember() +
                                   "here=$(\"$5\")\n"
                                   "mkdir -p /run/quillon/locks\n"
                                   "chown root:64022 /run/quillon/locks\n"
                                   "chmod 1770 /run/quillon/locks\n"
                                   "p=/run/quillon/locks/address-$4@${here#*/}.lock\n" +
                                   c.place + "\n" + c.run + "\"$2\" \"$3\" \"$4\"";
        const LabRun run = RunScriptInLab({}, script, notes);
        ASSERT_EQ(run.problem, "") << c.name;
        EXPECT_EQ(run.status, 0) << c.name << Transcript(run);
        EXPECT_EQ(run.out.back(), ConfirmedLine()) << c.name << Transcript(run);
        ExpectNothingLeftFor(run, kTarget);
    }
}

// While one member's run holds the address (held still during its try by SIGSTOP), a second
// member's arp and route commands for it are refused with a line naming the holder, and change
// nothing; the first run ends as it would have alone.
TEST(OneRunPerAddressEndToEnd, ASecondMembersToolsLeaveAHeldAddressAlone) {
    QUILLON_REQUIRE_NETNS();
    if (const std::string reason = RunAsUserUnavailableReason("/tmp"); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    TempDir notes;
    const std::string script =
        std::string(kWaitFunctions) + AsMember() +
        "as_member \"$tools\" \"$2\" \"$3\" \"$4\" >\"$1/first.out\" 2>&1 & first=$!\n"
        "wait_until has_entries \"$4\"\n"
        // The run, below the shell and the script that started it.
        "cli=$first\n"
        "while [ -n \"$cli\" ] && [ \"$(cat /proc/$cli/comm)\" != quillon-cli ]; do\n"
        "    cli=$(pgrep -P $cli | head -n 1)\n"
        "done\n"
        "kill -STOP $cli\n"
        "echo $cli >\"$1/holder\"\n"
        "ip -4 neigh show \"$4\" >\"$1/neigh-before\"\n"
        "ip -4 route show \"$4\" >\"$1/route-before\"\n"
        "cat >\"$1/second\" <<EOF\n"
        "#!/bin/sh\n"
        "t=\\$(dirname \"\\$0\")/../libexec/quillon\n"
        "\\$t/arp -s $4 02-66-66-66-66-66 192.0.2.1; echo \"status \\$?\"\n"
        "\\$t/arp -d $4; echo \"status \\$?\"\n"
        "\\$t/route add $4 mask 255.255.255.255 192.0.2.1; echo \"status \\$?\"\n"
        "\\$t/route delete $4; echo \"status \\$?\"\n"
        "EOF\n"
        "chmod 0755 \"$1/second\"\n"
        "as_member --user 64023 \"$tools\" \"$1/second\" >\"$1/second.out\" 2>&1\n"
        "ip -4 neigh show \"$4\" >\"$1/neigh-after\"\n"
        "ip -4 route show \"$4\" >\"$1/route-after\"\n"
        "kill -CONT $cli; wait $first; echo $? >\"$1/first.status\"\n";
    const LabRun run = RunScriptInLab({"--device-opt", "--silent"}, script, notes);
    ASSERT_EQ(run.problem, "");
    std::string holder = ReadFile(notes.Path() / "holder");
    ASSERT_FALSE(holder.empty()) << Transcript(run);
    holder.pop_back();
    const std::string refusal = " was refused: another run is setting " + kTarget +
                                " (process " + holder + " of user 64021)\n";
    EXPECT_EQ(ReadFile(notes.Path() / "second.out"),
              "The ARP entry addition" + refusal + "status 2\nThe ARP entry deletion" + refusal +
                  "status 2\nThe route addition" + refusal + "status 2\nThe route deletion" +
                  refusal + "status 2\n")
        << Transcript(run);
    EXPECT_TRUE(HasEntryFor(ReadFile(notes.Path() / "neigh-after"), kTarget));
    EXPECT_EQ(ReadFile(notes.Path() / "neigh-after"), ReadFile(notes.Path() / "neigh-before"));
    EXPECT_EQ(ReadFile(notes.Path() / "route-after"), ReadFile(notes.Path() / "route-before"));
    const std::string first = ReadFile(notes.Path() / "first.out");
    EXPECT_EQ(ReadFile(notes.Path() / "first.status"), "1\n") << first;
    EXPECT_TRUE(Contains(first, "Seting Failed !\n")) << first;
    ExpectNothingLeftFor(run, kTarget);
}

// An entry and route root set with Quillon's tools outside a run are root's: a member's run for
// the address removes neither, says so, and the device is not set over them.
TEST(OneRunPerAddressEndToEnd, RootsPinnedEntrySurvivesAMembersRun) {
    QUILLON_REQUIRE_NETNS();
    if (const std::string reason = RunAsUserUnavailableReason("/tmp"); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    TempDir notes;
    const std::string script =
        AsMember() +
        "\"$tools/arp\" -s \"$4\" 02-51-00-00-00-77 192.0.2.1\n"
        "\"$tools/route\" add \"$4\" mask 255.255.255.255 192.0.2.1\n"
        "ip -4 neigh show \"$4\" nud permanent >\"$1/neigh-before\"\n"
        "ip -4 route show \"$4\" >\"$1/route-before\"\n"
        "as_member \"$tools\" \"$2\" \"$3\" \"$4\"\n"
        "ip -4 neigh show \"$4\" nud permanent >\"$1/neigh-after\"\n"
        "ip -4 route show \"$4\" >\"$1/route-after\"\n"
        // Root's own deletions take them.
        "\"$tools/arp\" -d \"$4\" && \"$tools/route\" delete \"$4\"";
    const LabRun run = RunScriptInLab({}, script, notes);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    const std::string before = ReadFile(notes.Path() / "neigh-before");
    EXPECT_TRUE(Contains(before, "02:51:00:00:00:77 PERMANENT proto 81")) << before;
    EXPECT_EQ(ReadFile(notes.Path() / "neigh-after"), before);
    EXPECT_TRUE(HasEntryFor(ReadFile(notes.Path() / "route-before"), kTarget));
    EXPECT_EQ(ReadFile(notes.Path() / "route-after"), ReadFile(notes.Path() / "route-before"));
    EXPECT_NE(std::find(run.out.begin(), run.out.end(),
                        "    - arp: " + kTarget +
                            " has a static entry on lan0 that root set with Quillon's tools; it "
                            "stays"),
              run.out.end())
        << Transcript(run);
    EXPECT_FALSE(Contains(run.deviceLog, "took " + kTarget)) << run.deviceLog;
    ExpectNothingLeftFor(run, kTarget);
}

// The journal judges each record by the tables: an administrator's static entry and route, a
// marked entry for another device, a record of a network namespace that is gone (whose cookie
// no namespace ever gets again) and a file that is no record change nothing. What can never
// apply is dropped with one line, at the first start only.
TEST(JournalEndToEnd, RecordsThatCanNeverApplyChangeNothing) {
    QUILLON_REQUIRE_NETNS();
    TempDir notes;
    const std::string script =
        std::string(kRecordFunction) +
        "set -e\n"
        "here=$(\"$5\")\n"
        "ns=quillon-gone-$$\n"
        "ip netns add $ns\n"
        "gone=$(ip netns exec $ns \"$5\")\n"
        "ip netns delete $ns\n"
        "sh -c 'exit 0' & ended=$!; wait $ended\n"
        "record() { write_record $ended 0 $2 $1 $3; }\n"
        // An administrator's static entry and route, named by a record.
        "ip neigh replace 192.0.2.60 lladdr 02:51:00:00:00:09 dev lan0 nud permanent\n"
        "ip route replace 192.0.2.60/32 dev lan0 proto static\n"
        "record 192.0.2.60 $here 02-51-00-00-00-09\n"
        // A marked entry for another device than the record's.
        "ip neigh replace 192.0.2.61 lladdr 02:51:00:00:00:0a dev lan0 nud permanent protocol 81\n"
        "record 192.0.2.61 $here 02-51-00-00-00-0B\n"
        // Just what the record names, but in a namespace that is gone.
        "ip neigh replace 192.0.2.62 lladdr 02:51:00:00:00:0c dev lan0 nud permanent protocol 81\n"
        "ip route replace 192.0.2.62/32 dev lan0 proto 81\n"
        "record 192.0.2.62 $gone 02-51-00-00-00-0C\n"
        "printf 'not a record\\n' >/run/quillon/run-1-192.0.2.63.record\n"
        "set +e\n"
        "\"$2\" \"$3\" \"$4\"; status=$?\n"
        "echo '-- next start'\n"
        "\"$2\" \"$3\" \"$4\" >\"$1/next.out\" 2>&1\n"
        "head -n 1 \"$1/next.out\"\n"
        "ip -4 neigh show nud permanent >\"$1/neigh\"\n"
        "ip -4 route show >\"$1/route\"\n"
        "ls /run/quillon >\"$1/journal\"\n"
        "exit $status";
    const LabRun run = RunScriptInLab({}, script, notes);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    const auto ready = std::find(run.out.begin(), run.out.end(), "Ready!");
    ASSERT_NE(ready, run.out.end()) << Transcript(run);
    std::vector<std::string> dropped(run.out.begin(), ready);
    std::sort(dropped.begin(), dropped.end());
    EXPECT_EQ(dropped,
              (std::vector<std::string>{
                  "Dropped run-1-192.0.2.63.record from the record of runs: it is not a record of "
                  "a run",
                  "Dropped the record of an interrupted run for 192.0.2.60: no ARP entry or route "
                  "of it is left",
                  "Dropped the record of an interrupted run for 192.0.2.61: no ARP entry or route "
                  "of it is left"}))
        << Transcript(run);
    // The next start says nothing before "Ready!".
    EXPECT_EQ(run.out.back(), "Ready!") << Transcript(run);
    EXPECT_EQ(run.out.end()[-2], "-- next start") << Transcript(run);

    const std::string neigh = ReadFile(notes.Path() / "neigh");
    const std::string route = ReadFile(notes.Path() / "route");
    for (const char* address : {"192.0.2.60", "192.0.2.61", "192.0.2.62"}) {
        EXPECT_TRUE(HasEntryFor(neigh, address)) << address << ": " << neigh;
    }
    for (const char* address : {"192.0.2.60", "192.0.2.62"}) {
        EXPECT_TRUE(HasEntryFor(route, address)) << address << ": " << route;
    }
    // Only the other namespace's record is kept, for the runs there.
    const std::string journal = ReadFile(notes.Path() / "journal");
    EXPECT_TRUE(Contains(journal, "192.0.2.62.record")) << journal;
    EXPECT_FALSE(Contains(journal, "192.0.2.60") || Contains(journal, "192.0.2.61") ||
                 Contains(journal, "192.0.2.63"))
        << journal;
}

// A user without a usable runtime directory, and no home to fall back to, is told after
// "Ready!" that no journal can be kept and what that means; the run itself goes on.
TEST(JournalEndToEnd, AJournalThatCannotBeKeptIsReported) {
    QUILLON_REQUIRE_NETNS();
    if (const std::string reason = RunAsUserUnavailableReason("/tmp"); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    for (const char* runtime : {"none", "read-only"}) {
        const LabRun run =
            RunInLab({},
                     {QUILLON_AS_TOOLS_MEMBER_SCRIPT, "--ping-groups", "tools", "--runtime-dir",
                      runtime, QUILLON_TEST_TOOL_DIR, CliPath(), kDeviceMac, kTarget},
                     kTarget);
        ASSERT_EQ(run.problem, "") << runtime;
        EXPECT_EQ(run.status, 0) << runtime << Transcript(run);
        ASSERT_GE(run.out.size(), 2u) << runtime << Transcript(run);
        EXPECT_EQ(run.out[0], "Ready!") << runtime;
        const std::string& said = run.out[1];
        EXPECT_TRUE(said.starts_with("No record of runs can be kept (")) << runtime << ": " << said;
        EXPECT_TRUE(said.ends_with("): if a run is killed, the ARP entry and route it added stay "
                                   "on this computer"))
            << runtime << ": " << said;
        if (std::string(runtime) == "read-only") {
            EXPECT_TRUE(Contains(said, "Permission denied")) << said;
        }
        ASSERT_FALSE(run.err.empty()) << runtime;
        EXPECT_EQ(run.err[0], "warning: " + said) << runtime;
        EXPECT_TRUE(Contains(run.deviceLog, "took " + kTarget)) << runtime << run.deviceLog;
        ExpectNothingLeftFor(run, kTarget);
    }
}

} // namespace
