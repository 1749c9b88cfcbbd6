/*
 * Runs whole assignments against a scripted computer and checks the order of progress, tool runs,
 * echoes and journal notes. ScriptedHost makes the request and receives the progress, and its fake
 * services write to the same call list, so one list shows how words and actions interleave. Probe
 * results are used up in order: the check for a holder, then one per adapter tried, then the
 * confirmation where one is asked. A try notes itself in the journal, adds entry and route,
 * verifies, removes both and closes the note. NeighbourRun adds a scripted neighbour table.
 */
#include "assign/assignment_procedure.h"
#include "assign/deferred_termination.h"
#include "assign/progress.h"
#include "assign/status_text.h"
#include "assign/stop_token.h"
#include "base/string_table.h"
#include "counted_interrupts.h"
#include "fake_system_services.h"
#include "net/address_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// One assignment, scripted: the request, the computer (the fake system services) and this
// computer's addresses. The progress, as the formatter words it, and the computer's side
// record into one list, in order, one line per line, box or call.
class ScriptedHost final : public ProgressSink {
public:
    // Declared first because the references below bind to its members. They also mean that a host
    // must not be copied: the copy's references would still point into the first host's system.
    FakeSystemServices system;

    // Script.
    MacAddress mac = *ParseMac("00-11-22-33-44-55");
    // In written order, first octet first; Request turns them into an address.
    std::array<std::uint8_t, 4> ip{192, 168, 0, 50};
    std::deque<ProbeResult>& probes = system.probes;
    // One try is made per entry, in this order; an empty list means no try at all.
    std::vector<std::string> adapters{"192.168.0.10"};
    // This computer's addresses as start-up found them, for the check of the wanted address.
    std::vector<LocalSubnet> ownSubnets{{0xC0A8000A, 24}}; // 192.168.0.10/24
    bool& arpToolRuns = system.arpToolRuns;
    bool& routeToolRuns = system.routeToolRuns;
    // Request hands out a pointer to this token, so the host has to outlive the run.
    StopToken stop; // the request's

    // Record.
    std::vector<std::string>& calls = system.calls;
    // The same lines as in `calls` but without the "line " or "alert " prefix, for tests that look
    // at wording only.
    std::vector<std::string> lines;
    std::vector<ProgressKind> kinds;
    std::vector<std::string> details; // quillon-cli -v's first line of each detail

    void OnProgress(const ProgressEvent& event) override {
        // Details go to their own list and not to `calls`, so the exact sequences that the tests
        // compare hold only ordinary progress and the computer's side.
        if (IsDetail(event.kind)) {
            details.push_back(FormatDetail(event).front());
            return;
        }
        kinds.push_back(event.kind);
        const StatusText text = FormatProgress(event);
        for (std::size_t i = 0; i < text.lines.size(); ++i) {
            // Only the last line of an alerting event is marked as the alert; lines before it are
            // recorded as ordinary ones.
            const bool alert = text.alert && i + 1 == text.lines.size();
            lines.push_back(text.lines[i]);
            calls.push_back((alert ? "alert " : "line ") + text.lines[i]);
        }
        // An event's box is recorded after its lines. Where a test expects a box followed by a
        // reason line, the two therefore come from separate events.
        if (!text.box.empty()) {
            calls.push_back("box " + text.box +
                            (text.boxStyle.icon == BoxIcon::Warning ? " [warning]" : " [plain]"));
        }
    }

    // Built anew for each run from the script's current values, so a test may change `ip` or
    // `adapters` between two runs of one host.
    AssignmentRequest Request() const {
        AssignmentRequest request;
        request.mac = mac;
        request.target = FromOctets(ip);
        for (const std::string& adapter : adapters) {
            request.adapters.push_back(*ParseIpv4(adapter));
        }
        request.stop = &stop;
        return request;
    }

    // Matches at the start of a call only. "arp -s" counts additions, "arp" both kinds of ARP run,
    // and a progress line that mentions arp is not counted since it begins with "line".
    std::ptrdiff_t CountCalls(std::string_view prefix) const {
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
};

// The host is passed twice over, its fake system as the computer and itself as the progress sink;
// that is what brings both sides into one list.
AssignmentResult Run(ScriptedHost& host) {
    return RunAssignment(host.Request(), host.system, host.ownSubnets, host);
}

AssignmentOutcome RunAssignment(ScriptedHost& host) {
    return Run(host).outcome;
}

TEST(Assignment, TargetAddressIsFormattedAsUnsignedDecimal) {
    ScriptedHost host;
    host.ip = {10, 0, 0, 5}; // 10.<blank>.0.5: the control reads a blank field as 0
    // An answer to the check ends the run after two lines, which is enough to see the address in
    // the first and the last of them.
    host.probes = {ProbeResult::Answered};
    RunAssignment(host);
    EXPECT_EQ(host.lines.front(), "Checking for an existing IP at: 10.0.0.5");

    ScriptedHost high;
    // Octets above 127 would come out negative if they were ever treated as signed bytes.
    high.ip = {223, 255, 255, 254};
    high.probes = {ProbeResult::Answered};
    RunAssignment(high);
    EXPECT_EQ(high.lines.front(), "Checking for an existing IP at: 223.255.255.254");
    EXPECT_EQ(high.lines.back(), "[223.255.255.254] is already in used");
}

// The address's ARP entry is deleted before the echoes go out. An answer then ends the run before
// any route deletion or journal note.
TEST(Assignment, AddressAlreadyInUse) {
    ScriptedHost host;
    host.probes = {ProbeResult::Answered};
    RunAssignment(host);
    EXPECT_THAT(host.calls, ElementsAre("line Checking for an existing IP at: 192.168.0.50",
                                        "arp -d 192.168.0.50", "ping 192.168.0.50 x3",
                                        "alert [192.168.0.50] is already in used"));
}

// Without a working check nobody knows whether the address is free, so the run ends at the same
// point as for an address in use, with another alert.
TEST(Assignment, StackFailureOnTheFirstProbe) {
    ScriptedHost host;
    host.probes = {ProbeResult::StackFailed};
    RunAssignment(host);
    EXPECT_THAT(host.calls, ElementsAre("line Checking for an existing IP at: 192.168.0.50",
                                        "arp -d 192.168.0.50", "ping 192.168.0.50 x3",
                                        "alert Failed to initialize Winsock Stack"));
}

// The route deletion belongs to the preparation and not to a try, so it runs even when there is no
// adapter; only then is the failure reported.
TEST(Assignment, NoAdapterAddress) {
    ScriptedHost host;
    host.adapters.clear();
    RunAssignment(host);
    EXPECT_THAT(host.calls, ElementsAre("line Checking for an existing IP at: 192.168.0.50",
                                        "arp -d 192.168.0.50", "ping 192.168.0.50 x3",
                                        "route delete 192.168.0.50", "alert Seting Failed !"));
}

// The journal note comes before the first addition and is closed after the last deletion, so a run
// killed anywhere between the two leaves a note of what to undo. The seven lines are the check,
// the adapter, assigning, verifying, COMPLETE, MAC and IP.
TEST(Assignment, SuccessThroughTheOnlyAdapterWritesSevenLines) {
    ScriptedHost host;
    host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    RunAssignment(host);
    EXPECT_THAT(host.calls,
                ElementsAre("line Checking for an existing IP at: 192.168.0.50",
                            "arp -d 192.168.0.50", "ping 192.168.0.50 x3",
                            "route delete 192.168.0.50", "journal try 192.168.0.50 192.168.0.10",
                            "arp -s 192.168.0.50 00-11-22-33-44-55 192.168.0.10",
                            "route add 192.168.0.50 192.168.0.10",
                            "line Using Ethernet adapter: 192.168.0.10",
                            "line     - Assigning target IP address",
                            "line     - Verifying target IP address", "ping 192.168.0.50 x3",
                            "line     - COMPLETE", "line         MAC: 00-11-22-33-44-55",
                            "line         IP: 192.168.0.50", "route delete 192.168.0.50",
                            "arp -d 192.168.0.50", "journal done 192.168.0.50"));
    EXPECT_EQ(host.lines.size(), 7u);
}

TEST(Assignment, SecondAdapterAnswers) {
    ScriptedHost host;
    host.adapters = {"10.1.0.1", "10.2.0.1"};
    // Used in order by the check, the first adapter's try and the second's.
    host.probes = {ProbeResult::NoAnswer, ProbeResult::NoAnswer, ProbeResult::Answered};
    RunAssignment(host);
    // Skips the four calls of the preparation: the check's line, the ARP deletion, the echoes and
    // the route deletion. The first adapter's try is cleaned up and its note closed before the
    // second writes its own.
    EXPECT_THAT(
        std::vector(host.calls.begin() + 4, host.calls.end()),
        ElementsAreArray(std::vector<std::string>{"journal try 192.168.0.50 10.1.0.1",
                                                  "arp -s 192.168.0.50 00-11-22-33-44-55 10.1.0.1",
                                                  "route add 192.168.0.50 10.1.0.1",
                                                  "line Using Ethernet adapter: 10.1.0.1",
                                                  "line     - Assigning target IP address",
                                                  "line     - Verifying target IP address",
                                                  "ping 192.168.0.50 x3",
                                                  "line     - SETTING FAILED",
                                                  "route delete 192.168.0.50",
                                                  "arp -d 192.168.0.50",
                                                  "journal done 192.168.0.50",
                                                  "journal try 192.168.0.50 10.2.0.1",
                                                  "arp -s 192.168.0.50 00-11-22-33-44-55 10.2.0.1",
                                                  "route add 192.168.0.50 10.2.0.1",
                                                  "line Using Ethernet adapter: 10.2.0.1",
                                                  "line     - Assigning target IP address",
                                                  "line     - Verifying target IP address",
                                                  "ping 192.168.0.50 x3",
                                                  "line     - COMPLETE",
                                                  "line         MAC: 00-11-22-33-44-55",
                                                  "line         IP: 192.168.0.50",
                                                  "route delete 192.168.0.50",
                                                  "arp -d 192.168.0.50",
                                                  "journal done 192.168.0.50"}));
    EXPECT_EQ(host.CountCalls("alert"), 0);
}

TEST(Assignment, FiveAdaptersAndNoAnswerAnywhere) {
    ScriptedHost host;
    host.adapters = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"};
    RunAssignment(host);
    // Each tool runs once in the preparation and twice per try, to add and to delete: 1 + 5 * 2 =
    // 11 for each, 22 for both.
    EXPECT_EQ(host.CountCalls("arp ") + host.CountCalls("route "), 22);
    // One series for the check and one for each of the five adapters.
    EXPECT_EQ(host.CountCalls("ping "), 6);
    EXPECT_EQ(host.CountCalls("line     - SETTING FAILED"), 5);
    // The check's line, four lines per try (adapter, assigning, verifying, failed) and the closing
    // alert, 22 in all.
    EXPECT_EQ(host.lines.size(), 1u + 5u * 4u + 1u);
    EXPECT_EQ(host.calls.back(), "alert Seting Failed !");
    // Every added entry and route is removed before the next try adds its own.
    int arpEntries = 0;
    int routes = 0;
    for (const std::string& call : host.calls) {
        // The count is compared before it is raised, so an addition passes only while none is
        // outstanding. A deletion sets it to zero and not one lower, because the preparation
        // deletes without anything having been added.
        if (call.rfind("arp -s", 0) == 0) {
            EXPECT_EQ(arpEntries++, 0);
        } else if (call.rfind("arp -d", 0) == 0) {
            arpEntries = 0;
        } else if (call.rfind("route add", 0) == 0) {
            EXPECT_EQ(routes++, 0);
        } else if (call.rfind("route delete", 0) == 0) {
            routes = 0;
        }
    }
    EXPECT_EQ(arpEntries, 0);
    EXPECT_EQ(routes, 0);
}

// A window that clears its fields after a Set does so as the COMPLETE block is shown, before
// the try's clean-up and the confirmation.
TEST(Assignment, CompleteIsReportedBeforeTheTryIsCleanedUp) {
    ScriptedHost host;
    host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    RunAssignment(host);
    const auto ipLine =
        std::find(host.calls.begin(), host.calls.end(), "line         IP: 192.168.0.50");
    ASSERT_NE(ipLine, host.calls.end());
    // Indexing the iterator gives the call right after the IP line, which is the first step of the
    // clean-up.
    EXPECT_EQ(ipLine[1], "route delete 192.168.0.50");
    // Exactly one event of the run counts as setting the device, so a window that clears its
    // fields on it does so once.
    EXPECT_EQ(std::count_if(host.kinds.begin(), host.kinds.end(), SetsTheDevice), 1);
}

// During the check the same failure ends the run. In a try it counts as no answer: the try is
// cleaned up as failed and the next adapter gets its turn.
TEST(Assignment, StackFailureDuringATryMovesOnToTheNextAdapter) {
    ScriptedHost host;
    host.adapters = {"10.1.0.1", "10.2.0.1"};
    host.probes = {ProbeResult::NoAnswer, ProbeResult::StackFailed, ProbeResult::Answered};
    RunAssignment(host);
    EXPECT_EQ(host.CountCalls("line     - SETTING FAILED"), 1);
    EXPECT_EQ(host.CountCalls("line     - COMPLETE"), 1);
    EXPECT_EQ(host.CountCalls("alert"), 0);
}

TEST(Assignment, ToolThatCannotRunDuringATryIsReportedAndTheTryGoesOn) {
    ScriptedHost host;
    // The first field of ToolRun says whether the tool could be run at all, the second gives the
    // problem in words.
    host.system.toolRun = [](const std::string& call) {
        return call.rfind("route add", 0) == 0 ? ToolRun{false, "Permission denied"}
                                               : ToolRun{true, {}};
    };
    host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    RunAssignment(host);
    const auto routeAdd =
        std::find(host.calls.begin(), host.calls.end(), "route add 192.168.0.50 192.168.0.10");
    ASSERT_NE(routeAdd, host.calls.end());
    // The box appears straight after the call, but the reason waits until the "Assigning" line has
    // been written, so that it stands under the step it belongs to.
    EXPECT_EQ(routeAdd[1], "box Can't run ROUTE.EXE [plain]");
    EXPECT_EQ(routeAdd[2], "line Using Ethernet adapter: 192.168.0.10");
    EXPECT_EQ(routeAdd[3], "line     - Assigning target IP address");
    EXPECT_EQ(routeAdd[4], "line     - route: Permission denied");
    EXPECT_EQ(routeAdd[5], "line     - Verifying target IP address");
    EXPECT_EQ(host.CountCalls("line     - COMPLETE"), 1);
    // Only the addition is refused by the script; the two route deletions run, so there is a
    // single box.
    EXPECT_EQ(host.CountCalls("box Can't run ROUTE.EXE"), 1);
}

// Nothing has been changed yet, and every later step would fail the same way.
TEST(Assignment, ToolThatCannotRunBeforeTheTriesStopsTheRun) {
    // The ARP tool is needed first, for the deletion before the check, so its failure shows there.
    // The route tool is first needed after the check, so that run still sends its echoes.
    for (const bool arp : {true, false}) {
        ScriptedHost host;
        (arp ? host.arpToolRuns : host.routeToolRuns) = false;
        EXPECT_EQ(RunAssignment(host), AssignmentOutcome::ToolsUnavailable) << arp;
        std::vector<std::string> expected{"line Checking for an existing IP at: 192.168.0.50",
                                          "arp -d 192.168.0.50"};
        if (!arp) {
            expected.insert(expected.end(), {"ping 192.168.0.50 x3", "route delete 192.168.0.50"});
        }
        expected.insert(
            expected.end(),
            {arp ? "box Can't run ARP.EXE! [warning]" : "box Can't run ROUTE.EXE [plain]",
             arp ? "line     - arp: Permission denied" : "line     - route: Permission denied"});
        EXPECT_THAT(host.calls, ElementsAreArray(expected)) << arp;
    }
}

// A tool that ran but failed says why in its own words, under the step it belongs to; the
// deletions' "nothing to delete" is no failure and is not shown.
TEST(Assignment, ToolProblemsAppearUnderTheirStep) {
    ScriptedHost host;
    // Both tools run here and report a failure of their own, so there is no box. The try goes on
    // to its echoes, and it is the missing answer that makes it fail.
    host.system.toolRun = [](const std::string& call) {
        if (call.rfind("arp -s", 0) == 0) {
            return ToolRun{true, "The ARP entry addition failed: Operation not permitted"};
        }
        if (call.rfind("route add", 0) == 0) {
            return ToolRun{true, "The route addition failed: Operation not permitted"};
        }
        return ToolRun{true, {}};
    };
    EXPECT_EQ(RunAssignment(host), AssignmentOutcome::Failed);
    EXPECT_THAT(host.lines,
                ElementsAre("Checking for an existing IP at: 192.168.0.50",
                            "Using Ethernet adapter: 192.168.0.10",
                            "    - Assigning target IP address",
                            "    - arp: The ARP entry addition failed: Operation not permitted",
                            "    - route: The route addition failed: Operation not permitted",
                            "    - Verifying target IP address", "    - SETTING FAILED",
                            "Seting Failed !"));
}

// A static entry someone else made for the address stays, and the run says so; leaving it is
// no failure, so the try's note in the journal still goes.
TEST(Assignment, WhatTheToolsLeftAloneIsShownButIsNoFailure) {
    const std::string stays =
        "192.168.0.50 has a static entry on eth0 that Quillon did not make; it stays";
    ScriptedHost host;
    host.system.toolRun = [&](const std::string& call) {
        if (call.rfind("arp -s", 0) == 0) {
            return ToolRun{true, "The ARP entry addition was refused: 192.168.0.50 has a static "
                                 "entry on eth0 that Quillon did not make"};
        }
        // The third field of ToolRun says what the tool left alone. It is shown like a problem but
        // is not one: the second field stays empty for the deletions.
        return call.rfind("arp -d", 0) == 0 ? ToolRun{true, {}, stays} : ToolRun{true, {}};
    };
    EXPECT_EQ(RunAssignment(host), AssignmentOutcome::Failed);
    // The line about the entry that stays appears twice, after the deletion before the check and
    // after the one in the try's clean-up.
    EXPECT_THAT(host.lines,
                ElementsAre("Checking for an existing IP at: 192.168.0.50", "    - arp: " + stays,
                            "Using Ethernet adapter: 192.168.0.10",
                            "    - Assigning target IP address",
                            "    - arp: The ARP entry addition was refused: 192.168.0.50 has a "
                            "static entry on eth0 that Quillon did not make",
                            "    - Verifying target IP address", "    - SETTING FAILED",
                            "    - arp: " + stays, "Seting Failed !"));
    // Closing the note shows that the clean-up was taken as successful.
    EXPECT_EQ(host.CountCalls("journal done 192.168.0.50"), 1);
}

TEST(Assignment, EchoesNotAllowedStopTheRunBeforeAnyChange) {
    ScriptedHost host;
    // Unlike silence, which means the address looks free, this result says that no echo could be
    // sent, so the run must not go on as if nobody held the address.
    host.probes = {ProbeResult::NotAllowed};
    EXPECT_EQ(RunAssignment(host), AssignmentOutcome::EchoesUnavailable);
    EXPECT_THAT(host.calls,
                ElementsAre("line Checking for an existing IP at: 192.168.0.50",
                            "arp -d 192.168.0.50", "ping 192.168.0.50 x3",
                            "alert Cannot check for an existing IP at 192.168.0.50: echo "
                            "requests are not allowed"));
}

TEST(Assignment, SecondRunFollowsTheFirst) {
    ScriptedHost host;
    // The first result ends the first run at its check; the other two serve the second run's check
    // and try.
    host.probes = {ProbeResult::Answered, ProbeResult::NoAnswer, ProbeResult::Answered};
    RunAssignment(host);
    host.ip = {192, 168, 0, 51};
    RunAssignment(host);
    // Two lines from the run that found the address in use and seven from the one that set the
    // device.
    ASSERT_EQ(host.lines.size(), 2u + 7u);
    EXPECT_EQ(host.lines[1], "[192.168.0.50] is already in used");
    EXPECT_EQ(host.lines[2], "Checking for an existing IP at: 192.168.0.51");
    EXPECT_EQ(host.lines.back(), "        IP: 192.168.0.51");
}

TEST(Assignment, ArpToolThatCannotRunShowsTheWarningBoxEachTime) {
    ScriptedHost host;
    // It ran for the first deletion, then no more.
    host.system.toolRun = [&host](const std::string& call) {
        // The fake records a call before it asks this function, so the count is 1 during the first
        // deletion, which succeeds, and above 1 for each ARP run after it.
        return call.rfind("arp", 0) == 0 && host.CountCalls("arp") > 1
                   ? ToolRun{false, "Permission denied"}
                   : ToolRun{true, {}};
    };
    host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    // The device's answer decides the outcome, not the tools: a run whose ARP addition failed is
    // still complete when the echoes are answered.
    EXPECT_EQ(RunAssignment(host), AssignmentOutcome::Complete);
    const auto add = std::find(host.calls.begin(), host.calls.end(),
                               "arp -s 192.168.0.50 00-11-22-33-44-55 192.168.0.10");
    ASSERT_NE(add, host.calls.end());
    EXPECT_EQ(add[1], "box Can't run ARP.EXE! [warning]");
    EXPECT_EQ(host.CountCalls("box Can't run ARP.EXE! [warning]"), 2); // add, delete
}

TEST(Assignment, EveryEndHasItsOutcome) {
    const struct {
        const char* name;
        // Changes a fresh host before its run; a host left as it is has one adapter and gets no
        // answer.
        std::function<void(ScriptedHost&)> script;
        AssignmentOutcome expected;
    } cases[] = {
        {"answer through an adapter",
         [](ScriptedHost& h) {
             h.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
         },
         AssignmentOutcome::Complete},
        {"no answer anywhere", [](ScriptedHost&) {}, AssignmentOutcome::Failed},
        {"no adapter", [](ScriptedHost& h) { h.adapters.clear(); }, AssignmentOutcome::Failed},
        {"address in use", [](ScriptedHost& h) { h.probes = {ProbeResult::Answered}; },
         AssignmentOutcome::AddressInUse},
        {"stack failure", [](ScriptedHost& h) { h.probes = {ProbeResult::StackFailed}; },
         AssignmentOutcome::EchoesUnavailable},
        {"echoes not allowed", [](ScriptedHost& h) { h.probes = {ProbeResult::NotAllowed}; },
         AssignmentOutcome::EchoesUnavailable},
        {"tools cannot be run", [](ScriptedHost& h) { h.arpToolRuns = false; },
         AssignmentOutcome::ToolsUnavailable},
        {"multicast address",
         [](ScriptedHost& h) {
             h.ip = {224, 0, 0, 1};
         },
         AssignmentOutcome::InvalidAddress},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        c.script(host);
        EXPECT_EQ(RunAssignment(host), c.expected) << c.name;
    }
}

// Addresses no device can hold: a box in the manner of "Invalid MAC address!", the focus on the
// IP address control, and nothing run.
TEST(Assignment, RefusesAnAddressNoDeviceCanHold) {
    const struct {
        std::array<std::uint8_t, 4> ip;
        const char* box;
    } cases[] = {
        {{224, 0, 0, 1}, "box Invalid IP address! 224.0.0.1 is a multicast address. [warning]"},
        {{255, 255, 255, 255},
         "box Invalid IP address! 255.255.255.255 is the broadcast address. [warning]"},
        {{192, 168, 0, 0},
         "box Invalid IP address! 192.168.0.0 is the network address of 192.168.0.0/24. "
         "[warning]"},
        {{192, 168, 0, 10},
         "box Invalid IP address! 192.168.0.10 is an address of this computer. [warning]"},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        host.ip = c.ip;
        EXPECT_EQ(RunAssignment(host), AssignmentOutcome::InvalidAddress);
        // The box is the only call, so the refusal comes before the first ARP deletion and before
        // any "Checking" line.
        EXPECT_THAT(host.calls, ElementsAre(c.box));
    }
}

// A route's gateway is no device's, for root too: a static entry for it would send every
// route's traffic through it to the device. Refused before anything is run or undone, whichever
// path of which route of which table names it; a gateway of nothing is set as usual, and so is
// any address when the tables cannot be read.
TEST(Assignment, RefusesTheGatewayOfAnyRouteBeforeAnythingChanges) {
    RouteEntry defaultRoute;
    defaultRoute.gateways = {*ParseIpv4("192.168.0.1")};
    // The wanted address is only the second of this route's two gateways, and the route is in
    // another table than the default route. A check that looked at first gateways or at one table
    // would miss it.
    RouteEntry multipath;
    multipath.destination = *ParseIpv4("10.50.0.0");
    multipath.prefixLength = 16;
    multipath.table = 100;
    multipath.gateways = {*ParseIpv4("192.168.0.2"), *ParseIpv4("192.168.0.50")};
    const std::string refusal = "alert Invalid IP address! 192.168.0.50 is the gateway of a "
                                "route: no device may take it; this run changed nothing";
    const struct {
        const char* name;
        std::vector<RouteEntry> routes;
        bool readable;
        bool refused;
    } cases[] = {
        {"second path of a route of another table", {defaultRoute, multipath}, true, true},
        {"gateway of another address only", {defaultRoute}, true, false},
        {"tables unreadable", {defaultRoute, multipath}, false, false},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        host.system.routes = c.routes;
        host.system.routesReadable = c.readable;
        // Work for the undoing of leftovers. In the refused case it must not show up in the calls,
        // which proves that the refusal comes even before that.
        host.system.interruptedRuns = {"192.0.2.60"};
        // Ends the cases that are let through at their check, so AddressInUse means that the
        // gateway rule did not stop them.
        host.probes = {ProbeResult::Answered};
        const AssignmentOutcome outcome = RunAssignment(host);
        if (c.refused) {
            EXPECT_EQ(outcome, AssignmentOutcome::InvalidAddress) << c.name;
            EXPECT_THAT(host.calls, ElementsAre(refusal)) << c.name;
            EXPECT_THAT(host.kinds, ElementsAre(ProgressKind::GatewayRefused)) << c.name;
            EXPECT_TRUE(BlamesTheAddress(ProgressKind::GatewayRefused));
        } else {
            EXPECT_EQ(outcome, AssignmentOutcome::AddressInUse) << c.name;
            EXPECT_EQ(host.CountCalls("arp -d 192.168.0.50"), 1) << c.name;
        }
    }
}

TEST(Assignment, UndoesWhatInterruptedRunsLeftBeforeTheCheck) {
    ScriptedHost host;
    // One note for another address and one for the wanted address itself; both are undone, in the
    // order of the notes.
    host.system.interruptedRuns = {"192.0.2.60", "192.168.0.50"};
    host.probes = {ProbeResult::Answered};
    RunAssignment(host);
    // A note is forgotten only after both deletions and their line, so a run killed halfway still
    // leaves it for the next start. The wanted address then gets the ARP deletion of its own check
    // as well.
    EXPECT_THAT(
        host.calls,
        ElementsAre(
            "route delete 192.0.2.60", "arp -d 192.0.2.60",
            "line Removed the ARP entry and route left for 192.0.2.60 by an interrupted run",
            "journal forget 192.0.2.60", "route delete 192.168.0.50", "arp -d 192.168.0.50",
            "line Removed the ARP entry and route left for 192.168.0.50 by an "
            "interrupted run",
            "journal forget 192.168.0.50", "line Checking for an existing IP at: 192.168.0.50",
            "arp -d 192.168.0.50", "ping 192.168.0.50 x3",
            "alert [192.168.0.50] is already in used"));
}

// One run per address on this computer: while another run holds the address, this one changes
// nothing and says so. Leftovers of ended runs for other addresses are still removed first;
// when no lock can be taken at all, they wait too.
TEST(Assignment, LeavesAnAddressAnotherRunIsSetting) {
    // The calls expected for the leftover of the other address, in full and in order.
    const std::vector<std::string> undo{
        "route delete 192.0.2.60", "arp -d 192.0.2.60",
        "line Removed the ARP entry and route left for 192.0.2.60 by an interrupted run",
        "journal forget 192.0.2.60"};
    const struct {
        const char* name;
        bool held;
        std::string alert;
    } cases[] = {
        {"held", true, "alert Another run is setting 192.168.0.50; this run changed nothing"},
        {"unknown", false,
         "alert Cannot make sure no other run is setting 192.168.0.50: /proc/net/unix: "
         "Permission denied; this run changed nothing"},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        if (c.held) {
            host.system.heldElsewhere = {"192.168.0.50"};
        } else {
            host.system.lockProblem = "/proc/net/unix: Permission denied";
        }
        host.system.interruptedRuns = {"192.0.2.60"};
        EXPECT_EQ(RunAssignment(host), AssignmentOutcome::AnotherRun) << c.name;
        std::vector<std::string> expected;
        // Only the held case undoes the leftover first. When the lock's state is unknown, it is
        // unknown for the leftover's address too, so nothing is touched.
        if (c.held) {
            expected.insert(expected.end(), undo.begin(), undo.end());
        }
        expected.push_back(c.alert);
        EXPECT_EQ(host.calls, expected) << c.name;
    }
}

// A lock held by a process that cannot change the tables keeps no run out: the run names it in
// a line before its check, and sets the device.
TEST(Assignment, GoesOnPastALockOfSomeoneWhoCannotChangeTheTables) {
    ScriptedHost host;
    // The second string is the holder as the line should name it.
    host.system.heldByOutsider = {{"192.168.0.50", "process 4242 of user 1001"}};
    host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    EXPECT_EQ(RunAssignment(host), AssignmentOutcome::Complete);
    const std::string said = "line The lock of 192.168.0.50 is held by process 4242 of user 1001, "
                             "who cannot change the ARP table; going on without it";
    const auto line = std::find(host.calls.begin(), host.calls.end(), said);
    // Checked before the position, so that a missing or reworded line prints the calls that were
    // made instead.
    ASSERT_NE(line, host.calls.end()) << ::testing::PrintToString(host.calls);
    EXPECT_EQ(line, host.calls.begin());
}

// The run holds its address from before the check until its end: a second run of this process
// (a batch's, another window's) started meanwhile leaves it alone, and the next run after the
// end takes it.
TEST(Assignment, HoldsItsAddressUntilItsEnd) {
    ScriptedHost host;
    // Has a fake system of its own with no lock scripted as held, so its refusal can come only
    // from the first run's hold on the address within this process.
    ScriptedHost second;
    AssignmentOutcome during = AssignmentOutcome::Complete;
    host.system.onPing = [&] {
        // The function is called for each series of echoes. The second run records at least one
        // call, so this test starts it once, during the first run's check.
        if (second.calls.empty()) {
            during = RunAssignment(second);
        }
    };
    host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    EXPECT_EQ(RunAssignment(host), AssignmentOutcome::Complete);
    EXPECT_EQ(during, AssignmentOutcome::AnotherRun);
    EXPECT_EQ(second.CountCalls("arp"), 0);
    EXPECT_EQ(second.CountCalls("route"), 0);
    EXPECT_EQ(second.CountCalls("ping"), 0);

    // Another fresh host for the same address: reaching AddressInUse means that it got the lock
    // and made its check.
    ScriptedHost after;
    after.probes = {ProbeResult::Answered};
    EXPECT_EQ(RunAssignment(after), AssignmentOutcome::AddressInUse);
}

// What an ended run left for an address another run holds now belongs to that run: the notes
// stay, and nothing is deleted.
TEST(Assignment, LeavesLeftoversOfAnAddressAnotherRunHolds) {
    ScriptedHost host;
    host.system.interruptedRuns = {"192.0.2.60"};
    // The leftover's address is held and not the wanted one, so the run itself goes on to its
    // check.
    host.system.heldElsewhere = {"192.0.2.60"};
    host.probes = {ProbeResult::Answered};
    RunAssignment(host);
    EXPECT_EQ(host.CountCalls("route delete 192.0.2.60"), 0);
    EXPECT_EQ(host.CountCalls("arp -d 192.0.2.60"), 0);
    EXPECT_EQ(host.CountCalls("journal forget"), 0);
    // The list is the fake's journal, so the note is still there for a later run to act on.
    EXPECT_THAT(host.system.interruptedRuns, ElementsAre("192.0.2.60"));
}

// Notes that can never apply are dropped with a line each; a note that cannot be written is
// said under its try, with what it means.
TEST(Assignment, SaysWhatTheJournalDroppedOrCouldNotWrite) {
    ScriptedHost host;
    // One record for each of three reasons. For the last one the text is a file name and not an
    // address.
    host.system.droppedRecords = {{DroppedRecord::Reason::NothingLeft, "192.0.2.60"},
                                  {DroppedRecord::Reason::EarlierBoot, "192.0.2.61"},
                                  {DroppedRecord::Reason::NotARecord, "run-1-\x1b[2J.record"}};
    host.system.recordProblem = "/run/user/1000/quillon: No space left on device";
    host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    // A journal that cannot be written does not stop the run; it only loses the protection the
    // note would have given.
    EXPECT_EQ(RunAssignment(host), AssignmentOutcome::Complete);
    // Three dropped records, the check, the adapter, the step and then the journal's problem under
    // that step.
    EXPECT_THAT(std::vector(host.lines.begin(), host.lines.begin() + 7),
                ElementsAre("Dropped the record of an interrupted run for 192.0.2.60: no ARP "
                            "entry or route of it is left",
                            "Dropped the record of an interrupted run for 192.0.2.61: it was made "
                            "before this computer last started",
                            // A file's name is outside text: shown escaped.
                            "Dropped run-1-\\x1b[2J.record from the record of runs: it is not a "
                            "record of a run",
                            "Checking for an existing IP at: 192.168.0.50",
                            "Using Ethernet adapter: 192.168.0.10",
                            "    - Assigning target IP address",
                            "    - journal: /run/user/1000/quillon: No space left on device; if "
                            "this run is killed, its ARP entry and route stay"));
}

// A deletion that failed may have left its entry: the note stays, for the next start to try
// again, and no line claims the removal.
TEST(Assignment, KeepsTheNotesWhenADeletionFails) {
    // Each of the two deletions fails in turn while the other succeeds, so a single failure is
    // enough to keep the note.
    for (const std::string failing : {"route delete 192.0.2.60", "arp -d 192.0.2.60"}) {
        ScriptedHost host;
        host.system.interruptedRuns = {"192.0.2.60"};
        host.system.toolRun = [&](const std::string& call) {
            return call == failing ? ToolRun{true, "Operation not permitted"} : ToolRun{true, {}};
        };
        host.probes = {ProbeResult::Answered};
        RunAssignment(host);
        EXPECT_EQ(host.CountCalls("line Removed"), 0) << failing;
        EXPECT_EQ(host.CountCalls("journal forget"), 0) << failing;
        EXPECT_THAT(host.system.interruptedRuns, ElementsAre("192.0.2.60"));
    }
}

// A tool that hangs in a try's clean-up is ended and counts as not run: its box, then the rest
// of the clean-up. The run's own note stays for a later start, since the route may be left.
TEST(Assignment, ACleanUpToolThatFailsKeepsTheRunsNote) {
    ScriptedHost host;
    int routeDeletes = 0;
    host.system.toolRun = [&](const std::string& call) {
        // The first route deletion comes before the try, the second is the try's clean-up.
        if (call == "route delete 192.168.0.50" && ++routeDeletes == 2) {
            return ToolRun{false, "did not end within 10 s and was stopped"};
        }
        return ToolRun{true, {}};
    };
    host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    EXPECT_EQ(RunAssignment(host), AssignmentOutcome::Complete);
    // The ARP deletion still follows the failed route deletion: one tool's failure does not skip
    // the rest of the clean-up.
    EXPECT_THAT(std::vector(host.calls.end() - 5, host.calls.end()),
                ElementsAre("line         IP: 192.168.0.50", "route delete 192.168.0.50",
                            "box Can't run ROUTE.EXE [plain]",
                            "line     - route: did not end within 10 s and was stopped",
                            "arp -d 192.168.0.50"));
    // The note was written and never closed, which is what tells a later start that something may
    // be left.
    EXPECT_EQ(host.CountCalls("journal try"), 1);
    EXPECT_EQ(host.CountCalls("journal done"), 0);
}

// A stop while nothing has been added yet ends the run at once; one during a try lets the try
// remove what it added, and no further try begins. Asked by the series of echoes `stopAt`
// (1: the existence check, 2: the first try), with two adapters to try.
TEST(Assignment, AStopEndsTheRunAtItsNextStepWithNothingLeft) {
    const struct {
        const char* name;
        // Also the number of series expected in all, since none may follow the one during which
        // the stop is asked.
        int stopAt;
        std::deque<ProbeResult> probes;
        AssignmentOutcome expected;
        // The end of the call list only; the calls before it are the same as in a run without a
        // stop.
        std::vector<std::string> lastCalls;
    } cases[] = {
        {"DuringTheCheck",
         1,
         {},
         AssignmentOutcome::Stopped,
         {"arp -d 192.168.0.50", "ping 192.168.0.50 x3",
          "line Stopped on request; no ARP entry or route was added"}},
        {"DuringATryWithoutAnswer",
         2,
         {},
         AssignmentOutcome::Stopped,
         {"line     - SETTING FAILED", "route delete 192.168.0.50", "arp -d 192.168.0.50",
          "journal done 192.168.0.50"}},
        {"DuringATryTheDeviceAnswers",
         2,
         {ProbeResult::NoAnswer, ProbeResult::Answered},
         AssignmentOutcome::Complete,
         {"line         IP: 192.168.0.50", "route delete 192.168.0.50", "arp -d 192.168.0.50",
          "journal done 192.168.0.50"}},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        // The second adapter is there to be left alone; with a single one, a stop between tries
        // could not be seen.
        host.adapters = {"192.168.0.10", "192.168.0.11"};
        host.probes = c.probes;
        int pings = 0;
        host.system.onPing = [&] {
            // Asks for the stop from inside the series, as a user would while the run is waiting
            // for answers.
            if (++pings == c.stopAt) {
                EXPECT_TRUE(host.stop.RequestStop()) << c.name;
            }
        };
        // A device that answers during the stopped try still makes the run complete: the stop
        // prevents further tries but does not take back a success.
        EXPECT_EQ(RunAssignment(host), c.expected) << c.name;
        // Without this, a shorter call list would make the iterator below point before the
        // beginning.
        ASSERT_GE(host.calls.size(), c.lastCalls.size()) << c.name;
        EXPECT_EQ(std::vector(host.calls.end() - static_cast<std::ptrdiff_t>(c.lastCalls.size()),
                              host.calls.end()),
                  c.lastCalls)
            << c.name;
        // A stop in series 1 allows no try and one in series 2 allows the try under way, so tries
        // are one fewer than `stopAt`.
        EXPECT_EQ(host.CountCalls("journal try"), c.stopAt - 1) << c.name;
        EXPECT_EQ(host.CountCalls("arp -s 192.168.0.50 00-11-22-33-44-55 192.168.0.11"), 0)
            << c.name;
        EXPECT_EQ(host.CountCalls("box"), 0) << c.name;
        EXPECT_EQ(pings, c.stopAt) << c.name;
    }
}

// The command line's way: Ctrl+C, held back around the run by the front end, asks the run's
// token from the handler; the run ends at once and only then does the request take effect.
TEST(Assignment, InterruptHeldBackByTheFrontEndStopsTheRunThroughItsToken) {
    // Takes the place of the real effect of the interrupt, so its delivery can be counted and the
    // test process goes on.
    const CountedInterrupts interrupts;
    ScriptedHost host;
    host.system.onPing = [&] {
        interrupts.Raise();
        // The token is already set when the raise returns, while the interrupt itself has not yet
        // been delivered.
        EXPECT_TRUE(host.stop.StopRequested());
        EXPECT_EQ(interrupts.Delivered(), 0);
    };
    {
        // The inner scope ends the deferral before the last checks: the interrupt is delivered
        // when this object is destroyed, and the count goes from 0 to 1.
        const DeferredTermination defer(&host.stop);
        EXPECT_EQ(RunAssignment(host), AssignmentOutcome::Stopped);
        EXPECT_EQ(interrupts.Delivered(), 0);
    }
    EXPECT_EQ(host.calls.back(), "line Stopped on request; no ARP entry or route was added");
    EXPECT_EQ(interrupts.Delivered(), 1);
}

// Without a request the token is never asked: the run goes to its end.
TEST(Assignment, ARunWithoutAStopGoesToItsEnd) {
    ScriptedHost host;
    host.adapters = {"192.168.0.10", "192.168.0.11"};
    EXPECT_EQ(RunAssignment(host), AssignmentOutcome::Failed);
    // One try per adapter, so nothing cut the run short after the first failure.
    EXPECT_EQ(host.CountCalls("journal try"), 2);
    EXPECT_EQ(host.calls.back(), "alert Seting Failed !");
}

} // namespace

namespace {

// A run where the wanted address 192.168.0.50 lies in the subnet of interface 1, whose
// neighbour table the check and the confirmation read: `reads` gives the table at each read.
struct NeighbourRun {
    // The function stored in the host captures `this`, so a NeighbourRun must stay where it was
    // made. The tables are copied into it and may be temporaries.
    explicit NeighbourRun(std::vector<std::vector<NeighbourEntry>> tables) {
        // The third field is the interface index. It has to match that of the entries in the
        // tables, which are made for interface 1.
        host.ownSubnets = {{0xC0A8000A, 24, 1}};
        host.system.neighbours = [this, tables](Ipv4) {
            const std::size_t read = reads++;
            // Reads past the given tables find an empty one, so a test lists only the tables that
            // matter to it.
            return read < tables.size() ? tables[read] : std::vector<NeighbourEntry>{};
        };
    }
    ScriptedHost host;
    // Shared by the check and the confirmation: table 0 is what the check reads, table 1 what the
    // confirmation reads.
    std::size_t reads = 0;
    Confirmation confirmation = Confirmation::NotChecked;

    AssignmentOutcome Run() {
        // Qualified because the member of the same name hides the function that takes a host.
        const AssignmentResult result = ::Run(host);
        confirmation = result.confirmation;
        return result.outcome;
    }
};

// The MAC address that ScriptedHost asks for by default, so an entry with it stands for the device
// itself.
const char* const kTyped = "00-11-22-33-44-55";
// Stands for some other host holding the address.
const char* const kOther = "02-AA-BB-CC-DD-EE";

TEST(AssignmentHolder, HostThatIgnoresEchoesIsNamedByItsArpAnswer) {
    // One entry, just confirmed: the ARP answer arrived during the check although no echo came
    // back.
    NeighbourRun run({{Answered("192.168.0.50", kOther)}});
    run.host.probes = {ProbeResult::NoAnswer};
    EXPECT_EQ(run.Run(), AssignmentOutcome::AddressInUse);
    EXPECT_THAT(run.host.lines,
                ElementsAre("Checking for an existing IP at: 192.168.0.50",
                            "    - 192.168.0.50 answers ARP from 02-AA-BB-CC-DD-EE but not echo "
                            "requests",
                            "[192.168.0.50] is already in used"));
    EXPECT_EQ(run.host.CountCalls("alert [192.168.0.50] is already in used"), 1);
    EXPECT_EQ(run.host.CountCalls("arp -s"), 0);
    // The run ends before even the preparing route deletion.
    EXPECT_EQ(run.host.CountCalls("route"), 0);
}

TEST(AssignmentHolder, ArpAnswerFromBeforeTheCheckIsNotAHolder) {
    // Confirmed five minutes ago and stale, so it shows only that someone once held the address.
    // With no echo to support it, the run goes on and sets the device.
    NeighbourRun run(
        {{Answered("192.168.0.50", kOther, 1, std::chrono::minutes(5), NeighbourState::Stale)}});
    run.host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    EXPECT_EQ(run.Run(), AssignmentOutcome::Complete);
}

TEST(AssignmentHolder, AnyAnsweredEchoOfTheCheckMeansTaken) {
    // Busy or rate-limited: the second echo answered, the last not.
    ScriptedHost host;
    // A series is given by its last result and the number of echoes answered. Looking at the last
    // result alone would take this address for free.
    host.system.series = {{ProbeResult::NoAnswer, 1}};
    EXPECT_EQ(RunAssignment(host), AssignmentOutcome::AddressInUse);
    EXPECT_EQ(host.lines.back(), "[192.168.0.50] is already in used");
    EXPECT_EQ(host.CountCalls("arp -s"), 0);
}

TEST(AssignmentHolder, TheDeviceAlreadyHoldingTheAddressIsASuccess) {
    struct Case {
        const char* name;
        ProbeResult echoes;                  // of the check
        std::chrono::milliseconds confirmed; // how long ago the entry was confirmed
        NeighbourState state;
    };
    using std::chrono::milliseconds;
    // The old entries count here, unlike in the test of an ARP answer from before the check,
    // because an echo was answered: whoever the entry names was reached just now.
    for (const Case c : {
             Case{"AnswersEchoes", ProbeResult::Answered, milliseconds(0), NeighbourState::Reachable},
             Case{"AnswersOnlyArp", ProbeResult::NoAnswer, milliseconds(0),
                  NeighbourState::Reachable},
             // An earlier run's entry, not confirmed again by echoes, carried the check's echo.
             Case{"AnswersEchoesThroughAnOldEntry", ProbeResult::Answered, std::chrono::minutes(5),
                  NeighbourState::Reachable},
             Case{"AnswersEchoesThroughAStaleEntry", ProbeResult::Answered,
                  std::chrono::minutes(5), NeighbourState::Stale},
         }) {
        NeighbourRun run({{Answered("192.168.0.50", kTyped, 1, c.confirmed, c.state)}});
        run.host.probes = {c.echoes};
        EXPECT_EQ(run.Run(), AssignmentOutcome::AlreadySet) << c.name;
        EXPECT_THAT(run.host.lines,
                    ElementsAre("Checking for an existing IP at: 192.168.0.50",
                                "192.168.0.50 is already the address of 00-11-22-33-44-55"))
            << c.name;
        // The device already being there is told as a plain line, not as an alert.
        EXPECT_EQ(run.host.CountCalls("alert"), 0) << c.name;
        EXPECT_EQ(run.host.CountCalls("arp -s"), 0) << c.name;
        EXPECT_EQ(run.host.CountCalls("route"), 0) << c.name;
        EXPECT_THAT(run.host.kinds, testing::Contains(ProgressKind::AlreadySet)) << c.name;
    }
}

TEST(AssignmentHolder, AnotherHostAnsweringEchoesIsInUseWithoutAnArpLine) {
    // The entry's age makes no difference once an echo was answered: five minutes old or fresh,
    // another MAC means that the address is taken. The ARP line is left out because the answered
    // echo already says so.
    for (const auto confirmed : {std::chrono::milliseconds(0), std::chrono::milliseconds(300000)}) {
        NeighbourRun run({{Answered("192.168.0.50", kOther, 1, confirmed)}});
        run.host.probes = {ProbeResult::Answered};
        EXPECT_EQ(run.Run(), AssignmentOutcome::AddressInUse);
        EXPECT_THAT(run.host.lines, ElementsAre("Checking for an existing IP at: 192.168.0.50",
                                                "[192.168.0.50] is already in used"));
    }
}

// An echo answered through a static entry says only that the entry's maker chose that MAC.
TEST(AssignmentHolder, AnEchoThroughAStaticEntryOfTheDeviceIsStillInUse) {
    // The entry carries the wanted MAC, which would mean AlreadySet if it had been learned; being
    // permanent, it proves nothing about who answered.
    NeighbourRun run({{Answered("192.168.0.50", kTyped, 1, std::chrono::milliseconds(0),
                                NeighbourState::Permanent)}});
    run.host.probes = {ProbeResult::Answered};
    EXPECT_EQ(run.Run(), AssignmentOutcome::AddressInUse);
    EXPECT_EQ(run.host.lines.back(), "[192.168.0.50] is already in used");
}

// One state of the network after the try's clean-up and the verdict expected from it.
struct ConfirmationCase {
    const char* name;
    std::vector<NeighbourEntry> afterwards; // the table after the confirming series
    ProbeResult echoes;                     // of the confirming series
    Confirmation expected;
    const char* line; // under the COMPLETE block; none when null
};

TEST(AssignmentConfirmation, AskedThroughTheSystemsOwnResolutionAfterComplete) {
    const ConfirmationCase cases[] = {
        {"KeptTheAddress",
         {Answered("192.168.0.50", kTyped)},
         ProbeResult::Answered,
         Confirmation::Confirmed,
         "        Confirmed: the device answers at 192.168.0.50 on its own"},
        {"NothingAnswers",
         {},
         ProbeResult::NoAnswer,
         Confirmation::NotConfirmed,
         "        Not confirmed: the device answered only through the static entry and may not "
         "keep the address"},
        {"AnotherHostAnswers",
         {Answered("192.168.0.50", kOther)},
         ProbeResult::Answered,
         Confirmation::NotConfirmed,
         "        Conflict: 192.168.0.50 answers from 02-AA-BB-CC-DD-EE, not from the device"},
        // The try's own static entry left behind says nothing.
        {"OnlyAStaticEntry",
         {Answered("192.168.0.50", kTyped, 1, std::chrono::milliseconds(0),
                   NeighbourState::Permanent)},
         ProbeResult::NoAnswer,
         Confirmation::NotConfirmed,
         "        Not confirmed: the device answered only through the static entry and may not "
         "keep the address"},
    };
    for (const ConfirmationCase& c : cases) {
        // The check reads an empty table, so nobody holds the address; the confirmation reads the
        // case's table.
        NeighbourRun run({{}, c.afterwards});
        // For the check, the try and the confirming series, in that order.
        run.host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered, c.echoes};
        // The confirmation never changes the outcome. Even a conflict leaves the run complete and
        // shows only in `confirmation` and in the last line.
        EXPECT_EQ(run.Run(), AssignmentOutcome::Complete) << c.name;
        EXPECT_EQ(run.confirmation, c.expected) << c.name;
        EXPECT_EQ(run.host.lines.back(), c.line) << c.name;
        // After the try's route and entry are gone, and only then.
        const auto& calls = run.host.calls;
        const auto confirm =
            std::find(calls.begin(), calls.end(), "ping 192.168.0.50 x3 until answered");
        ASSERT_NE(confirm, calls.end()) << c.name;
        // Walks back from the confirming series over the clean-up. With the static entry still in
        // place the echoes would go to the device's MAC anyway and confirm nothing.
        EXPECT_EQ(*(confirm - 1), "journal done 192.168.0.50") << c.name;
        EXPECT_EQ(*(confirm - 2), "arp -d 192.168.0.50") << c.name;
        EXPECT_EQ(*(confirm - 3), "route delete 192.168.0.50") << c.name;
    }
}

TEST(AssignmentConfirmation, NotAskedOutsideTheAdaptersSubnet) {
    NeighbourRun run({});
    run.host.ip = {10, 0, 0, 5};
    run.host.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    EXPECT_EQ(run.Run(), AssignmentOutcome::Complete);
    EXPECT_EQ(run.confirmation, Confirmation::NotChecked);
    // The COMPLETE block is the end of the output: no verdict line is added when the question was
    // not asked.
    EXPECT_EQ(run.host.lines.back(), "        IP: 10.0.0.5");
    EXPECT_EQ(run.host.CountCalls("ping 10.0.0.5 x3 until answered"), 0);
}

} // namespace
