#include "fake_dialog.h"
#include "support/mac_entry_cases.h"

#include "ui/assign_dlg.h"
#include "ui/dialog_ids.h"
#include "ui/web_pages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::StartsWith;

struct Dialog {
    FakeDialogWindow window;
    FakeSystemServices services;
    CAssignDlg dlg{window, services};

    // What the user types before pressing Set: a device's MAC and the wanted address `ip`.
    void Type(std::array<std::uint8_t, 4> ip) {
        window.octets = {"00", "1A", "2B", "3C", "4D", "5E"};
        window.ipBlank = false;
        window.ip = ip;
    }

    // Presses Set and, as the window's thread, shows what the run posts until it has ended;
    // returns how it ended.
    AssignmentOutcome Set() {
        dlg.OnSet();
        ShowRunToItsEnd();
        return dlg.LastOutcome().value_or(AssignmentOutcome::Failed);
    }

    void ShowRunToItsEnd() {
        while (dlg.Running()) {
            window.TakeRunNews();
            dlg.OnRunNews();
        }
    }
};

// How many of `calls` start with `prefix`.
std::ptrdiff_t CallsStartingWith(const std::vector<std::string>& calls, std::string_view prefix) {
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

TEST(AssignDlgStartUp, ReadyEnablesSetAndFocusesTheFirstField) {
    Dialog d;
    d.window.setEnabled = false;
    EXPECT_TRUE(d.dlg.OnInitDialog());

    EXPECT_THAT(d.window.lines, ElementsAre("Ready!"));
    EXPECT_TRUE(d.window.setEnabled);
    EXPECT_TRUE(d.window.clearChecked);
    EXPECT_TRUE(d.dlg.ClearAfterSet());
    EXPECT_THAT(d.window.boxes.texts, IsEmpty());
    EXPECT_EQ(d.dlg.ToolDir(), d.services.toolDir);
    EXPECT_EQ(d.dlg.VisibleLines(), 10);
    EXPECT_THAT(d.services.calls, ElementsAre("discover", "locate", "not working"));
    // The first exchange empties the fields and limits them with the box still unchecked;
    // the About entry, the icons and the list come before the second exchange checks it.
    EXPECT_THAT(d.window.events,
                ElementsAre("octet 0 = ''", "octet 1 = ''", "octet 2 = ''", "octet 3 = ''",
                            "octet 4 = ''", "octet 5 = ''", "uncheck", "menu separator",
                            "menu 16 &About Quillon...", "icons", "init list", "octet 0 = ''",
                            "octet 1 = ''", "octet 2 = ''", "octet 3 = ''", "octet 4 = ''",
                            "octet 5 = ''", "check", "submenu Adapters",
                            "submenu 256 192.0.2.10 (eth0) [x]", "line Ready!", "enable Set"));
    EXPECT_THAT(d.window.limits, ElementsAre(2, 2, 2, 2, 2, 2));
}

TEST(AssignDlgStartUp, WhatWillNotWorkFollowsReadyAndSetStaysEnabled) {
    Dialog d;
    d.services.notWorking = {"The tools cannot change the tables: join the group",
                             "Echo requests are not allowed for this user"};
    EXPECT_TRUE(d.dlg.OnInitDialog());
    EXPECT_THAT(d.window.lines,
                ElementsAre("Ready!", "The tools cannot change the tables: join the group",
                            "Echo requests are not allowed for this user"));
    EXPECT_THAT(d.dlg.StartUpWarnings(), testing::ElementsAreArray(d.services.notWorking));
    EXPECT_THAT(d.window.boxes.texts, IsEmpty());
    EXPECT_TRUE(d.window.setEnabled);
}

// What runs killed during a try left is removed before "Ready!", with a line for each note
// dropped; a journal that cannot be kept is said after it, first among what will not work,
// with what it means.
TEST(AssignDlgStartUp, UndoesInterruptedRunsBeforeReady) {
    Dialog d;
    d.services.journalProblem = "/run/quillon may be written by other users";
    d.services.interruptedRuns = {"192.0.2.50"};
    d.services.droppedRecords = {{DroppedRecord::Reason::EarlierBoot, "192.0.2.51"}};
    d.services.notWorking = {"Echo requests are not allowed for this user"};
    d.dlg.OnInitDialog();

    const std::string noJournal =
        "No record of runs can be kept (/run/quillon may be written by other users): if a run "
        "is killed, the ARP entry and route it added stay on this computer";
    EXPECT_THAT(d.window.lines,
                ElementsAre("Dropped the record of an interrupted run for 192.0.2.51: it was made "
                            "before this computer last started",
                            "Removed the ARP entry and route left for 192.0.2.50 by an "
                            "interrupted run",
                            "Ready!", noJournal, "Echo requests are not allowed for this user"));
    EXPECT_THAT(d.dlg.StartUpWarnings(),
                ElementsAre(noJournal, "Echo requests are not allowed for this user"));
    EXPECT_THAT(d.services.calls,
                ElementsAre("discover", "locate", "route delete 192.0.2.50", "arp -d 192.0.2.50",
                            "journal forget 192.0.2.50", "not working"));
    EXPECT_TRUE(d.window.setEnabled);
}

TEST(AssignDlgStartUp, UnreadableHostNameStopsBeforeTheTools) {
    Dialog d;
    d.services.hostNameKnown = false;
    EXPECT_TRUE(d.dlg.OnInitDialog());

    EXPECT_THAT(d.services.calls, ElementsAre("discover"));
    EXPECT_THAT(d.window.lines, ElementsAre("Hostname cannot be gotten"));
    EXPECT_THAT(d.window.boxes.texts, ElementsAre("Hostname cannot be gotten"));
    EXPECT_FALSE(d.window.setEnabled);
    // Set is disabled before the alert comes up.
    EXPECT_THAT(d.window.EventsStartingWith("disable Set"), ElementsAre("disable Set"));
    const auto& events = d.window.events;
    EXPECT_LT(std::find(events.begin(), events.end(), "disable Set"),
              std::find(events.begin(), events.end(), "line Hostname cannot be gotten"));
}

struct NotReadyCase {
    const char* name;
    std::vector<std::string> addresses;
    std::vector<InterfaceDescription> otherInterfaces;
    std::vector<std::string> missingToolLines;
    const char* foundLine; // written when no adapter can carry the method
};

class AssignDlgNotReady : public testing::TestWithParam<NotReadyCase> {};

TEST_P(AssignDlgNotReady, ReportsTheErrorAndDisablesSetForGood) {
    Dialog d;
    d.services.addresses = GetParam().addresses;
    d.services.otherInterfaces = GetParam().otherInterfaces;
    d.services.missingToolLines = GetParam().missingToolLines;
    d.dlg.OnInitDialog();

    std::vector<std::string> expected = GetParam().missingToolLines;
    if (*GetParam().foundLine != '\0') {
        expected.push_back(GetParam().foundLine);
    }
    expected.push_back("IP address or command lines needed are not available");
    expected.push_back("Error !");
    // The program's own next step comes after the specified lines and the box.
    const std::string next = "  Next: mend what the lines above name (a missing tool; an adapter "
                             "that is up, has a carrier and an IPv4 address), then start the "
                             "program again";
    expected.push_back(next);
    EXPECT_EQ(d.window.lines, expected);
    EXPECT_THAT(d.window.boxes.texts, ElementsAre("Error !"));
    EXPECT_FALSE(d.window.setEnabled);
    EXPECT_THAT(d.window.EventsStartingWith("enable Set"), IsEmpty());
    const std::vector<std::string> tail(d.window.events.end() - 5, d.window.events.end());
    EXPECT_THAT(tail, ElementsAre("line IP address or command lines needed are not available",
                                  "disable Set", "line Error !", "box Error !", "line " + next));

    // Nothing checks readiness again: a run enables Set only at its own end.
    EXPECT_FALSE(d.window.setEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssignDlgNotReady,
    testing::Values(
        NotReadyCase{"NoAddress", {}, {}, {}, "Adapters found: none"},
        NotReadyCase{"OnlyLeftOutAdapters",
                     {},
                     {IdleTunnel("tun0", "198.18.0.1"), Unaddressed("eth0")},
                     {},
                     "Adapters found: tun0: no carrier; eth0: no IPv4 address"},
        NotReadyCase{"ToolMissing", {"192.0.2.10"}, {}, {"Cannot find arp"}, ""},
        NotReadyCase{
            "Both", {}, {}, {"Cannot find ping", "Cannot find route"}, "Adapters found: none"}),
    [](const testing::TestParamInfo<NotReadyCase>& param) { return param.param.name; });

TEST(AssignDlgStartUp, KeepsAtMostFiveLocalAddresses) {
    Dialog d;
    d.services.addresses = {"192.0.2.1", "192.0.2.2", "192.0.2.3",
                            "192.0.2.4", "192.0.2.5", "192.0.2.6"};
    d.dlg.OnInitDialog();
    EXPECT_THAT(d.dlg.LocalAddresses(),
                ElementsAre("192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4", "192.0.2.5"));
}

TEST(AssignDlgStartUp, GoesOnWithoutASystemMenu) {
    Dialog d;
    d.window.hasSystemMenu = false;
    d.dlg.OnInitDialog();
    EXPECT_THAT(d.window.EventsStartingWith("menu"), IsEmpty());
    EXPECT_THAT(d.window.lines, ElementsAre("Ready!"));
}

// Presses Set for a device at `target` that never answers; returns the adapters the run
// tried, in order.
std::vector<std::string> AdaptersTriedFor(Dialog& d, std::array<std::uint8_t, 4> target) {
    d.window.octets = {"00", "1A", "2B", "3C", "4D", "5E"};
    d.window.ipBlank = false;
    d.window.ip = target;
    d.services.calls.clear();
    d.Set();
    std::vector<std::string> tried;
    for (const std::string& call : d.services.calls) {
        if (call.rfind("route add ", 0) == 0) {
            tried.push_back(call.substr(call.rfind(' ') + 1));
        }
    }
    return tried;
}

TEST(AssignDlgAdapters, TheSubmenuListsTheUsableAdaptersAllChecked) {
    Dialog d;
    d.services.addresses = {"198.51.100.7", "192.0.2.10"};
    d.services.otherInterfaces = {IdleTunnel("tun0", "198.18.0.1")};
    d.dlg.OnInitDialog();
    EXPECT_THAT(d.window.EventsStartingWith("submenu"),
                ElementsAre("submenu Adapters", "submenu 256 198.51.100.7 (eth0) [x]",
                            "submenu 272 192.0.2.10 (eth1) [x]"));
    EXPECT_THAT(d.window.lines, ElementsAre("Ready!"));
}

TEST(AssignDlgAdapters, EachRunTriesTheLikeliestFirst) {
    Dialog d;
    d.services.addresses = {"198.51.100.7", "192.0.2.10", "203.0.113.4"};
    d.services.otherInterfaces = {IdleTunnel("tun0", "192.0.2.200")};
    d.dlg.OnInitDialog();
    EXPECT_THAT(AdaptersTriedFor(d, {192, 0, 2, 77}),
                ElementsAre("192.0.2.10", "198.51.100.7", "203.0.113.4"));
    EXPECT_THAT(d.dlg.LocalAddresses(), ElementsAre("192.0.2.10", "198.51.100.7", "203.0.113.4"));
    EXPECT_THAT(AdaptersTriedFor(d, {203, 0, 113, 9}),
                ElementsAre("203.0.113.4", "198.51.100.7", "192.0.2.10"));
}

TEST(AssignDlgAdapters, AnUncheckedAdapterIsLeftOutWhileTheWindowIsOpen) {
    Dialog d;
    d.services.addresses = {"198.51.100.7", "192.0.2.10"};
    d.dlg.OnInitDialog();
    ASSERT_EQ(d.window.submenu.size(), 2u);
    const unsigned second = d.window.submenu[1].commandId;

    // The system keeps the low four bits of a system command for itself.
    EXPECT_TRUE(d.dlg.OnSysCommand(second | 0x2));
    EXPECT_FALSE(d.window.submenu[1].checked);
    EXPECT_TRUE(d.window.submenu[0].checked);
    EXPECT_THAT(AdaptersTriedFor(d, {192, 0, 2, 77}), ElementsAre("198.51.100.7"));
    EXPECT_THAT(AdaptersTriedFor(d, {192, 0, 2, 78}), ElementsAre("198.51.100.7"));

    EXPECT_TRUE(d.dlg.OnSysCommand(second));
    EXPECT_TRUE(d.window.submenu[1].checked);
    EXPECT_THAT(AdaptersTriedFor(d, {192, 0, 2, 77}), ElementsAre("192.0.2.10", "198.51.100.7"));

    // None checked: the run has no adapter to try.
    EXPECT_TRUE(d.dlg.OnSysCommand(second));
    EXPECT_TRUE(d.dlg.OnSysCommand(d.window.submenu[0].commandId));
    EXPECT_THAT(AdaptersTriedFor(d, {192, 0, 2, 77}), IsEmpty());
    EXPECT_EQ(d.window.lines.end()[-2], "Seting Failed !");
    EXPECT_EQ(d.window.lines.back(),
              "  Next: no adapter was tried: connect one to the device's network");
    // Other commands are the toolkit's.
    EXPECT_FALSE(d.dlg.OnSysCommand(0xF060));
}

TEST(AssignDlgFields, AFullFieldPostsTheFocusMoveAndNeverMovesItAtOnce) {
    Dialog d;
    d.dlg.OnInitDialog();
    d.window.events.clear();
    for (int field = 0; field < kOctetFieldCount; ++field) {
        for (const char* text : {"", "A", "AB"}) {
            d.window.octets.at(static_cast<std::size_t>(field)) = text;
            d.dlg.AdvanceOnFull(field);
        }
    }
    // One posted move per field, and only at two characters; no focus change of its own.
    EXPECT_EQ(d.window.EventsStartingWith("post focus next").size(), 6u);
    EXPECT_THAT(d.window.EventsStartingWith("focus"), IsEmpty());
    EXPECT_EQ(d.window.events.size(), 6u);
}

TEST(AssignDlgFields, ClearDeviceFieldsEmptiesFirstToLastThenFocusesTheFirst) {
    Dialog d;
    d.window.octets = {"00", "11", "22", "33", "44", "55"};
    d.dlg.ClearDeviceFields();
    EXPECT_THAT(d.window.events,
                ElementsAre("octet 0 = ''", "octet 1 = ''", "octet 2 = ''", "octet 3 = ''",
                            "octet 4 = ''", "octet 5 = ''", "focus 1016"));
}

TEST(AssignDlgFields, SaveStopsAtAFieldLongerThanTwoCharacters) {
    Dialog d;
    d.window.octets = {"00", "11", "223", "33", "44", "55"};
    d.window.clearChecked = true;
    EXPECT_FALSE(d.dlg.UpdateData(true));
    EXPECT_THAT(d.window.boxes.texts, ElementsAre("Please enter no more than 2 characters."));
    EXPECT_EQ(d.window.focus, IDC_OCTET3);
    EXPECT_THAT(d.dlg.MacOctetTexts(), ElementsAre("00", "11", "223", "", "", ""));
    EXPECT_FALSE(d.dlg.ClearAfterSet()); // the exchange stopped before the check box
}

TEST(AssignDlgFields, TheLimitCountsCharactersNotBytes) {
    Dialog d;
    d.window.octets = {"\xC3\xA9"
                       "1",
                       "11",
                       "22",
                       "33",
                       "44",
                       "55"}; // "é1": 2 characters
    EXPECT_TRUE(d.dlg.UpdateData(true));
    EXPECT_THAT(d.window.boxes.texts, IsEmpty());
}

// A MAC typed whole, character by character, into fields that take what IsOctetCharacter lets
// in: every form people write leaves exactly its twelve digits, whatever its separators.
class AssignDlgTypedMac : public testing::TestWithParam<MacEntryCase> {};

TEST_P(AssignDlgTypedMac, LeavesTheDigitsAndSkipsTheSeparators) {
    const MacEntryCase& c = GetParam();
    std::string kept;
    for (const char character : std::string_view(c.written)) {
        if (IsOctetCharacter(static_cast<unsigned char>(character))) {
            kept += static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
        }
    }
    std::string digits = ReadMacEntry(c.written).text;
    std::erase(digits, '-');
    EXPECT_EQ(kept, digits);
}

std::vector<MacEntryCase> AcceptedMacCases() {
    std::vector<MacEntryCase> accepted;
    std::copy_if(kMacEntryCases.begin(), kMacEntryCases.end(), std::back_inserter(accepted),
                 [](const MacEntryCase& c) { return c.refusal == MacRefusal::None; });
    return accepted;
}

INSTANTIATE_TEST_SUITE_P(Forms, AssignDlgTypedMac, testing::ValuesIn(AcceptedMacCases()),
                         [](const testing::TestParamInfo<MacEntryCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(AssignDlgFields, OnlyAsciiHexDigitsAreOctetCharacters) {
    for (const char32_t character : {U'0', U'9', U'a', U'f', U'A', U'F'}) {
        EXPECT_TRUE(IsOctetCharacter(character)) << static_cast<unsigned>(character);
    }
    // Separators, the next letters, and digits and letters from beyond ASCII.
    for (const char32_t character : {U'-', U':', U'.', U' ', U'g', U'G', U'/', U'@', U'`',
                                     U'\u00E4', U'\uFF10', U'\uFF21', U'\u0661'}) {
        EXPECT_FALSE(IsOctetCharacter(character)) << static_cast<unsigned>(character);
    }
}

struct ExitCase {
    const char* name;
    BoxResult answer;
    bool ends;
};

class AssignDlgExit : public testing::TestWithParam<ExitCase> {};

TEST_P(AssignDlgExit, AsksWithNoAsDefaultAndEndsOnlyOnYes) {
    Dialog d;
    d.dlg.OnInitDialog();
    d.window.octets = {"0A", "1B", "", "", "", ""};
    d.window.events.clear();

    d.window.boxes.answers = {GetParam().answer};
    d.dlg.OnCancel();
    d.window.boxes.answers = {GetParam().answer};
    d.dlg.ConfirmExit();

    EXPECT_THAT(d.window.boxes.texts,
                ElementsAre("Do you realy want to exit?", "Do you realy want to exit?"));
    for (const BoxStyle& style : d.window.boxes.styles) {
        EXPECT_EQ(style.buttons, BoxButtons::YesNo);
        EXPECT_EQ(style.icon, BoxIcon::Question);
        EXPECT_TRUE(style.defaultSecond); // No is the default
    }
    if (GetParam().ends) {
        EXPECT_THAT(d.window.EventsStartingWith("end"), ElementsAre("end 1", "end 1"));
        EXPECT_THAT(d.dlg.MacOctetTexts(), ElementsAre("0A", "1B", "", "", "", ""));
    } else {
        EXPECT_THAT(d.window.events, ElementsAre("box Do you realy want to exit?",
                                                 "box Do you realy want to exit?"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, AssignDlgExit,
                         testing::Values(ExitCase{"Yes", BoxResult::Yes, true},
                                         ExitCase{"No", BoxResult::No, false}),
                         [](const testing::TestParamInfo<ExitCase>& param) {
                             return param.param.name;
                         });

TEST(AssignDlgExit, YesWithAnOverlongFieldKeepsTheDialogOpen) {
    Dialog d;
    d.window.octets = {"0A", "1B2", "", "", "", ""};
    d.window.boxes.answers = {BoxResult::Yes};
    d.dlg.ConfirmExit();
    EXPECT_THAT(d.window.boxes.texts, ElementsAre("Do you realy want to exit?",
                                                  "Please enter no more than 2 characters."));
    EXPECT_THAT(d.window.EventsStartingWith("end"), IsEmpty());
    EXPECT_EQ(d.window.focus, IDC_OCTET2);
}

TEST(AssignDlgExit, OkDoesNothing) {
    Dialog d;
    d.dlg.OnOK();
    EXPECT_THAT(d.window.events, IsEmpty());
}

TEST(AssignDlgSysCommand, AboutForIdsSixteenToThirtyOneOnly) {
    for (unsigned id = 0; id < 48; ++id) {
        Dialog d;
        EXPECT_EQ(d.dlg.OnSysCommand(id), id >= 16 && id <= 31) << id;
        EXPECT_EQ(d.window.EventsStartingWith("about box").size(), id >= 16 && id <= 31 ? 1u : 0u)
            << id;
    }
    // Close, Move and the rest of the system commands go to the default processing.
    for (const unsigned id : {0xF060u, 0xF010u, 0xF020u, 0xF030u, 0xF120u, 0xF060u | 0x2u}) {
        Dialog d;
        EXPECT_FALSE(d.dlg.OnSysCommand(id)) << id;
        EXPECT_THAT(d.window.events, IsEmpty()) << id;
    }
}

TEST(AssignDlgWebPages, OpenTheMakersPagesAndTheShippedHelp) {
    Dialog d;
    d.dlg.OpenHelpPage();
    d.dlg.OpenRegisterPage();
    d.dlg.OnHelp();
    EXPECT_THAT(d.window.events,
                ElementsAre("open " + HelpPageAddress(), "open " + RegisterPageAddress(),
                            "open /opt/quillon/share/quillon/quillon.html"));
    EXPECT_THAT(HelpPageAddress(), EndsWith("/company/online_help.html"));
    EXPECT_THAT(HelpPageAddress(), testing::Not(testing::HasSubstr("://")));
    EXPECT_THAT(RegisterPageAddress(), StartsWith("http://"));
    EXPECT_THAT(RegisterPageAddress(), EndsWith("/company/register.html"));
}

TEST(AssignDlgSet, SuccessWithClearAfterSetClearsEverythingWithoutAFocusMove) {
    Dialog d;
    d.services.addresses = {"192.0.2.10", "198.51.100.7"};
    d.dlg.OnInitDialog();
    d.window.octets = {"00", "1A", "2B", "3C", "4D", "5E"};
    d.window.ipBlank = false;
    d.window.ip = {192, 0, 2, 77};
    d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    d.window.events.clear();
    d.services.calls.clear();

    EXPECT_EQ(d.Set(), AssignmentOutcome::Complete);

    EXPECT_THAT(d.window.octets, ElementsAre("", "", "", "", "", ""));
    EXPECT_TRUE(d.window.ipBlank);
    EXPECT_EQ(d.window.focus, IDC_OCTET1);
    EXPECT_TRUE(d.window.setEnabled);
    EXPECT_THAT(d.window.EventsStartingWith("post"), IsEmpty());
    EXPECT_THAT(d.window.EventsStartingWith("focus"), ElementsAre("focus 1016"));
    EXPECT_THAT(d.window.boxes.texts, IsEmpty());
    EXPECT_EQ(d.window.lines.back(), "        IP: 192.0.2.77");
    // The tools run with the local addresses the start-up found, through the services that
    // located them.
    EXPECT_THAT(d.services.calls,
                ElementsAre("arp -d 192.0.2.77", "ping 192.0.2.77 x3", "route delete 192.0.2.77",
                            "journal try 192.0.2.77 192.0.2.10",
                            "arp -s 192.0.2.77 00-1A-2B-3C-4D-5E 192.0.2.10",
                            "route add 192.0.2.77 192.0.2.10", "ping 192.0.2.77 x3",
                            "route delete 192.0.2.77", "arp -d 192.0.2.77",
                            "journal done 192.0.2.77"));
}

// The wanted address is judged by every address start-up found, also those of interfaces no
// try goes through: a box, the focus on the address, and nothing run.
TEST(AssignDlgSet, RefusesAnAddressOfThisComputerOrOfOneOfItsSubnets) {
    const struct {
        std::array<std::uint8_t, 4> ip;
        const char* box;
    } cases[] = {
        {{192, 0, 2, 10}, "Invalid IP address! 192.0.2.10 is an address of this computer."},
        {{10, 8, 0, 255},
         "Invalid IP address! 10.8.0.255 is the broadcast address of 10.8.0.0/24."},
    };
    for (const auto& c : cases) {
        Dialog d;
        d.services.otherInterfaces = {IdleTunnel("tun0", "10.8.0.2")};
        d.dlg.OnInitDialog();
        d.window.octets = {"00", "1A", "2B", "3C", "4D", "5E"};
        d.window.ipBlank = false;
        d.window.ip = c.ip;
        d.services.calls.clear();

        EXPECT_EQ(d.Set(), AssignmentOutcome::InvalidAddress);
        EXPECT_THAT(d.window.boxes.texts, ElementsAre(c.box));
        EXPECT_EQ(d.window.focus, IDC_IPADDRESS);
        EXPECT_TRUE(d.window.setEnabled);
        EXPECT_THAT(d.services.calls, IsEmpty());
    }
}

// What the window does around the run, by how it ends: Set disabled for the whole run, the
// run's boxes, and the focus on the wanted address where it was the address's fault.
TEST(AssignDlgSet, TheWindowsSideOfEachEnd) {
    const struct {
        const char* name;
        std::array<std::string, 6> octets;
        bool ipBlank;
        std::deque<ProbeResult> probes;
        AssignmentOutcome expected;
        std::vector<std::string> events; // after the run's first "disable Set", lines aside
    } cases[] = {
        {"InvalidMac",
         {"00", "1A", "2B", "3", "4D", "5E"},
         false,
         {},
         AssignmentOutcome::InvalidMac,
         {"box Invalid MAC address!", "enable Set"}},
        {"BlankAddress",
         {"00", "1A", "2B", "3C", "4D", "5E"},
         true,
         {},
         AssignmentOutcome::BlankAddress,
         {"focus 1001", "enable Set"}},
        {"AddressInUse",
         {"00", "1A", "2B", "3C", "4D", "5E"},
         false,
         {ProbeResult::Answered},
         AssignmentOutcome::AddressInUse,
         {"box [192.0.2.77] is already in used", "focus 1001", "enable Set"}},
        {"EchoesNotAllowed",
         {"00", "1A", "2B", "3C", "4D", "5E"},
         false,
         {ProbeResult::NotAllowed},
         AssignmentOutcome::EchoesUnavailable,
         {"box Cannot check for an existing IP at 192.0.2.77: echo requests are not allowed",
          "focus 1001", "enable Set"}},
        {"Failed",
         {"00", "1A", "2B", "3C", "4D", "5E"},
         false,
         {},
         AssignmentOutcome::Failed,
         {"box Seting Failed !", "enable Set"}},
    };
    for (const auto& c : cases) {
        Dialog d;
        d.dlg.OnInitDialog();
        d.window.clearChecked = false;
        d.window.octets = c.octets;
        d.window.ipBlank = c.ipBlank;
        d.window.ip = {192, 0, 2, 77};
        d.services.probes = c.probes;
        d.window.events.clear();
        EXPECT_EQ(d.Set(), c.expected) << c.name;
        std::vector<std::string> events;
        for (const std::string& event : d.window.events) {
            if (event.rfind("line ", 0) != 0) {
                events.push_back(event);
            }
        }
        ASSERT_FALSE(events.empty()) << c.name;
        EXPECT_EQ(events.front(), "disable Set") << c.name;
        EXPECT_EQ(std::vector(events.begin() + 1, events.end()), c.events) << c.name;
    }
}

// With the box checked the fields are emptied as the COMPLETE block is shown, before the try's
// entries are removed.
TEST(AssignDlgSet, ClearAfterSetEmptiesTheFieldsBeforeTheIpControl) {
    Dialog d;
    d.dlg.OnInitDialog();
    d.Type({192, 0, 2, 77});
    d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    d.window.events.clear();
    d.Set();
    const auto ipLine =
        std::find(d.window.events.begin(), d.window.events.end(), "line         IP: 192.0.2.77");
    ASSERT_NE(ipLine, d.window.events.end());
    EXPECT_THAT(std::vector(ipLine + 1, ipLine + 9),
                ElementsAre("octet 0 = ''", "octet 1 = ''", "octet 2 = ''", "octet 3 = ''",
                            "octet 4 = ''", "octet 5 = ''", "focus 1016", "clear ip"));
}

TEST(AssignDlgSet, UncheckedBoxKeepsTheFields) {
    Dialog d;
    d.dlg.OnInitDialog();
    d.window.octets = {"00", "1A", "2B", "3C", "4D", "5E"};
    d.window.clearChecked = false;
    d.window.ipBlank = false;
    d.window.ip = {192, 0, 2, 77};
    d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    d.Set();
    EXPECT_THAT(d.window.octets, ElementsAre("00", "1A", "2B", "3C", "4D", "5E"));
    EXPECT_FALSE(d.window.ipBlank);
    EXPECT_FALSE(d.dlg.ClearAfterSet());
}

TEST(AssignDlgSet, LinesOfTheRunFollowTheStartUpLines) {
    Dialog d;
    d.window.visibleLines = 2;
    d.dlg.OnInitDialog();
    d.window.octets = {"00", "1A", "2B", "3C", "4D", "5E"};
    d.window.ipBlank = false;
    d.window.ip = {192, 0, 2, 77};
    d.Set();
    ASSERT_GE(d.window.lines.size(), 3u);
    EXPECT_EQ(d.window.lines[0], "Ready!");
    EXPECT_EQ(d.window.lines[1], "Checking for an existing IP at: 192.0.2.77");
    EXPECT_EQ(d.window.lines.end()[-2], "Seting Failed !");
    EXPECT_TRUE(
        d.window.lines.back().starts_with("  Next: check that the device 00-1A-2B-3C-4D-5E"))
        << d.window.lines.back();
    EXPECT_EQ(d.window.topIndex, static_cast<int>(d.window.lines.size()) - 2);
}

// The window follows the computer's adapters: the order in the field is the program started on
// Wi-Fi, then the device's cable plugged in.
TEST(AssignDlgAdapters, AnAdapterThatComesLaterIsListedAnnouncedAndTried) {
    Dialog d;
    d.services.addresses = {"10.0.0.5"}; // eth0
    d.dlg.OnInitDialog();
    d.dlg.OnSysCommand(kAdapterCommandFirst); // the user leaves eth0 out
    d.window.lines.clear();

    d.services.addresses = {"10.0.0.5", "192.0.2.10"}; // eth1 comes
    d.dlg.OnAdaptersChanged();
    EXPECT_THAT(d.window.lines, ElementsAre("Adapter eth1 ready: 192.0.2.10"));
    ASSERT_EQ(d.window.submenu.size(), 2u);
    EXPECT_FALSE(d.window.submenu[0].checked); // the choice of eth0 stays
    EXPECT_TRUE(d.window.submenu[1].checked);
    EXPECT_THAT(d.dlg.LocalAddresses(), ElementsAre("192.0.2.10"));

    // Nothing of the adapters changed: no line.
    d.dlg.OnAdaptersChanged();
    EXPECT_EQ(d.window.lines.size(), 1u);

    d.services.addresses = {"10.0.0.5", "192.0.2.11"}; // eth1 changes its address
    d.dlg.OnAdaptersChanged();
    d.services.addresses = {"10.0.0.5"}; // eth1 goes
    d.dlg.OnAdaptersChanged();
    EXPECT_THAT(d.window.lines, ElementsAre("Adapter eth1 ready: 192.0.2.10",
                                            "Adapter eth1 ready: 192.0.2.11", "Adapter eth1 gone"));
    EXPECT_TRUE(d.window.setEnabled);
}

TEST(AssignDlgAdapters, AfterStartUpFoundNoAdapterTheFirstOneMakesItReady) {
    Dialog d;
    d.services.addresses = {};
    d.services.otherInterfaces = {Unaddressed("eth0")};
    d.dlg.OnInitDialog();
    ASSERT_FALSE(d.window.setEnabled);
    EXPECT_THAT(d.window.boxes.texts, ElementsAre("Error !"));

    d.services.otherInterfaces = {UsableAdapter("eth0", "192.0.2.10")};
    d.dlg.OnAdaptersChanged();
    ASSERT_GE(d.window.lines.size(), 2u);
    EXPECT_EQ(d.window.lines[d.window.lines.size() - 2], "Adapter eth0 ready: 192.0.2.10");
    EXPECT_EQ(d.window.lines.back(), "Ready!");
    EXPECT_TRUE(d.window.setEnabled);
    EXPECT_THAT(d.window.submenu, testing::SizeIs(1));

    // And when the last one goes, Set waits for the next.
    d.services.otherInterfaces = {Unaddressed("eth0")};
    d.dlg.OnAdaptersChanged();
    EXPECT_EQ(d.window.lines.back(), "Adapter eth0 gone");
    EXPECT_FALSE(d.window.setEnabled);
}

// An interface's name is outside text (whoever made the interface named it): its control
// characters reach neither the status list nor the submenu as they are.
TEST(AssignDlgAdapters, AnInterfaceNameIsShownEscaped) {
    Dialog d;
    d.services.addresses = {};
    d.services.otherInterfaces = {Unaddressed("eth0")};
    d.dlg.OnInitDialog();
    d.services.otherInterfaces = {UsableAdapter("e\x1b]0;x\x07", "192.0.2.10")};
    d.dlg.OnAdaptersChanged();
    EXPECT_THAT(d.window.lines, testing::Contains("Adapter e\\x1b]0;x\\x07 ready: 192.0.2.10"));
    ASSERT_THAT(d.window.submenu, testing::SizeIs(1));
    EXPECT_EQ(d.window.submenu[0].text, "192.0.2.10 (e\\x1b]0;x\\x07)");
    d.services.otherInterfaces = {};
    d.dlg.OnAdaptersChanged();
    EXPECT_EQ(d.window.lines.back(), "Adapter e\\x1b]0;x\\x07 gone");
}

TEST(AssignDlgAdapters, AChangeDuringARunAppliesAfterIt) {
    Dialog d;
    d.dlg.OnInitDialog();
    d.Type({192, 0, 2, 50});
    d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    RunGate firstPing;
    bool first = true; // the worker's own
    d.services.onPing = [&] {
        if (std::exchange(first, false)) {
            firstPing.Arrive();
        }
    };
    d.dlg.OnSet();
    firstPing.AwaitArrival();
    d.services.addresses = {"192.0.2.10", "198.51.100.1"};
    d.dlg.OnAdaptersChanged();
    EXPECT_THAT(d.window.lines,
                testing::Not(testing::Contains("Adapter eth1 ready: 198.51.100.1")));
    firstPing.Open();
    d.ShowRunToItsEnd();
    EXPECT_EQ(d.window.lines.back(), "Adapter eth1 ready: 198.51.100.1");
    EXPECT_TRUE(d.window.setEnabled);
}

// The run goes on its worker while the window shows each event as it comes: held in the
// existence check, the window has shown that the check began and nothing after, Set stays
// disabled, and the window answers (here: the About command) meanwhile.
TEST(AssignDlgRun, EachEventIsShownAsItComesWhileTheWindowAnswers) {
    Dialog d;
    d.dlg.OnInitDialog();
    d.Type({192, 0, 2, 77});
    d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
    RunGate check;
    bool first = true;
    d.services.onPing = [&] {
        if (std::exchange(first, false)) {
            check.Arrive();
        }
    };
    d.window.lines.clear();
    d.dlg.OnSet();
    check.AwaitArrival();
    while (d.window.lines.empty()) {
        d.window.TakeRunNews();
        d.dlg.OnRunNews();
    }
    EXPECT_THAT(d.window.lines, ElementsAre("Checking for an existing IP at: 192.0.2.77"));
    EXPECT_TRUE(d.dlg.Running());
    EXPECT_FALSE(d.window.setEnabled);
    d.dlg.OnSet(); // Enter on a disabled Set: one run at a time
    EXPECT_TRUE(d.dlg.OnSysCommand(IDM_ABOUTBOX));
    EXPECT_EQ(d.window.events.back(), "about box");
    check.Open();
    d.ShowRunToItsEnd();
    EXPECT_EQ(d.dlg.LastOutcome(), AssignmentOutcome::Complete);
    EXPECT_EQ(d.window.lines.back(), "        IP: 192.0.2.77");
    EXPECT_EQ(CallsStartingWith(d.services.calls, "journal try"), 1);
    EXPECT_TRUE(d.window.setEnabled);
}

// Every way out during a run asks the exit question as at any other time. Yes stops the run at
// its next step, which removes what it added, and only then closes the window, with no box for
// how the run ended; No lets it go on. Held in the existence check (echo series 1) or in the
// first try (series 2), of two or of only one: a last try runs to its end, and fails.
TEST(AssignDlgRun, TheExitQuestionDuringARun) {
    const struct {
        const char* name;
        int adapters;
        int heldAt;
        BoxResult answer;
        AssignmentOutcome expected;
        int tries;
        bool closed;
    } cases[] = {
        {"YesInTheCheck", 2, 1, BoxResult::Yes, AssignmentOutcome::Stopped, 0, true},
        {"YesInATry", 2, 2, BoxResult::Yes, AssignmentOutcome::Stopped, 1, true},
        {"YesInTheLastTry", 1, 2, BoxResult::Yes, AssignmentOutcome::Failed, 1, true},
        {"NoInATry", 2, 2, BoxResult::No, AssignmentOutcome::Failed, 2, false},
    };
    for (const auto& c : cases) {
        Dialog d;
        d.services.addresses = {"192.0.2.10", "192.0.2.11"};
        d.services.addresses.resize(static_cast<std::size_t>(c.adapters));
        d.dlg.OnInitDialog();
        d.Type({192, 0, 2, 77});
        RunGate held;
        int pings = 0; // the worker's own
        d.services.onPing = [&] {
            if (++pings == c.heldAt) {
                held.Arrive();
            }
        };
        d.dlg.OnSet();
        held.AwaitArrival();
        d.window.boxes.answers = {c.answer};
        d.window.events.clear();
        d.dlg.OnCancel(); // Esc; Close and the close box come the same way
        EXPECT_THAT(d.window.boxes.texts, ElementsAre("Do you realy want to exit?")) << c.name;
        EXPECT_THAT(d.window.EventsStartingWith("end"), IsEmpty()) << c.name;
        d.dlg.ConfirmExit(); // asked again while stopping: the answer stands
        EXPECT_EQ(d.window.boxes.texts.size(), c.closed ? 1u : 2u) << c.name;
        held.Open();
        d.ShowRunToItsEnd();
        EXPECT_EQ(d.dlg.LastOutcome(), c.expected) << c.name;
        EXPECT_EQ(CallsStartingWith(d.services.calls, "journal try"), c.tries) << c.name;
        EXPECT_EQ(CallsStartingWith(d.services.calls, "journal done"), c.tries) << c.name;
        EXPECT_EQ(CallsStartingWith(d.services.calls, "arp -s"), c.tries) << c.name;
        EXPECT_EQ(CallsStartingWith(d.services.calls, "route add"), c.tries) << c.name;
        // Whatever a try added was removed again: its last calls are the clean-up.
        if (c.tries > 0) {
            const std::vector<std::string>& calls = d.services.calls;
            EXPECT_THAT(std::vector(calls.end() - 3, calls.end()),
                        ElementsAre("route delete 192.0.2.77", "arp -d 192.0.2.77",
                                    "journal done 192.0.2.77"))
                << c.name;
        }
        EXPECT_THAT(d.window.EventsStartingWith("end"),
                    c.closed ? std::vector<std::string>{"end 1"} : std::vector<std::string>{})
            << c.name;
        if (c.closed) {
            // Set comes back before the window goes, as after any run.
            EXPECT_EQ(d.window.events.back(), "end 1") << c.name;
            EXPECT_THAT(d.window.EventsStartingWith("box Seting"), IsEmpty()) << c.name;
        }
    }
}

// The window may go while a run is under way (the application quits): the run is stopped as
// after Ctrl+C and waited for, so nothing it added stays.
TEST(AssignDlgRun, AWindowThatGoesStopsItsRunAndWaitsForIt) {
    FakeDialogWindow window;
    FakeSystemServices services;
    RunGate held;
    int pings = 0;
    services.onPing = [&] {
        if (++pings == 2) {
            held.Arrive();
        }
    };
    {
        CAssignDlg dlg(window, services);
        dlg.OnInitDialog();
        window.octets = {"00", "1A", "2B", "3C", "4D", "5E"};
        window.ipBlank = false;
        window.ip = {192, 0, 2, 77};
        dlg.OnSet();
        held.AwaitArrival();
        held.Open();
    }
    EXPECT_EQ(CallsStartingWith(services.calls, "journal try"), 1);
    EXPECT_EQ(services.calls.back(), "journal done 192.0.2.77");
}

TEST(AssignDlgAdapters, NothingFollowsWhenTheHostNameCannotBeRead) {
    Dialog d;
    d.services.hostNameKnown = false;
    d.dlg.OnInitDialog();
    d.services.hostNameKnown = true;
    d.dlg.OnAdaptersChanged();
    EXPECT_THAT(d.window.lines, ElementsAre("Hostname cannot be gotten"));
    EXPECT_FALSE(d.window.setEnabled);
}

} // namespace
