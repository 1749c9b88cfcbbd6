// quillon-cli --batch in a lab with several simulated devices behind one adapter: real ARP
// entries, routes and echoes for all of them at once.
#include "e2e/lab_run.h"
#include "support/man_page.h"
#include "support/netns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

const std::string kAdapter = "192.0.2.1";
const std::string kInUse = "192.0.2.60";

struct ListedDevice {
    std::string mac;
    std::string ip;
};

// Three devices the lab simulates (02-51-00-00-00-01 to -03), one MAC nobody answers to, and
// an address another host already holds.
const std::vector<ListedDevice> kDevices{{"02-51-00-00-00-01", "192.0.2.50"},
                                         {"02-51-00-00-00-02", "192.0.2.51"},
                                         {"02-51-00-00-00-03", "192.0.2.52"},
                                         {"02-51-00-00-00-09", "192.0.2.53"},
                                         {"02-51-00-00-00-0A", kInUse}};

std::string ListText(const std::vector<ListedDevice>& devices) {
    std::string text = "# the rack\nmac,ip\n";
    for (const ListedDevice& device : devices) {
        text += device.mac + "," + device.ip + "\n";
    }
    return text;
}

// quillon-cli reading `list` from standard input, with `args` after --batch -.
LabRun RunBatchInLab(const std::vector<std::string>& labOptions, const std::string& list,
                     const std::vector<std::string>& args) {
    std::string script = "printf '%s' \"$1\" | \"$0\" --batch -";
    for (const std::string& arg : args) {
        script += " " + arg;
    }
    return RunInLab(labOptions, {"sh", "-c", script, CliPath(), list}, kDevices.front().ip);
}

// The object of the device with `mac` among the JSON lines; empty when there is none.
std::string ObjectOf(const std::vector<std::string>& lines, const std::string& mac) {
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find("\"mac\":\"" + mac + "\"") != std::string::npos;
    });
    return found == lines.end() ? std::string() : *found;
}

std::string JsonLines(const std::vector<std::string>& lines) {
    std::string json;
    for (const std::string& line : lines) {
        json += (json.empty() ? "\"" : ",\"") + line + "\"";
    }
    return "[" + json + "]";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Neither a static entry nor a host route is left for any device of the list.
void ExpectNothingLeft(const LabRun& run) {
    for (const ListedDevice& device : kDevices) {
        EXPECT_FALSE(HasEntryFor(run.permanentAfter, device.ip)) << run.permanentAfter;
        EXPECT_FALSE(HasEntryFor(run.routeAfter, device.ip)) << run.routeAfter;
    }
}

// Every object has the fields quillon-cli(1) lists for its type, in that order, and every
// outcome is one of the page's table of outcomes.
void ExpectTheDocumentedSchema(const std::vector<std::string>& lines) {
    const auto tags = ManPageTags(QUILLON_CLI_MAN_PAGE);
    const std::vector<std::string>& deviceFields = tags.at("JSON OUTPUT/Device object");
    const std::vector<std::string>& outcomes = tags.at("JSON OUTPUT/Outcomes");
    for (const std::string& line : lines) {
        if (line.starts_with("{\"type\":\"summary\"")) {
            EXPECT_EQ(JsonKeys(line), tags.at("JSON OUTPUT/Summary object")) << line;
            continue;
        }
        EXPECT_EQ(JsonKeys(line), deviceFields) << line;
        const std::size_t at = line.find("\"outcome\":\"");
        ASSERT_NE(at, std::string::npos) << line;
        const std::size_t start = at + std::string("\"outcome\":\"").size();
        const std::string outcome = line.substr(start, line.find('"', start) - start);
        EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), outcome), outcomes.end())
            << outcome << " is not in quillon-cli(1)'s table of outcomes";
    }
}

TEST(BatchEndToEnd, EachDeviceGetsItsOutcomeInJson) {
    QUILLON_REQUIRE_NETNS();
    const LabRun run =
        RunBatchInLab({"--devices", "3", "--in-use", kInUse}, ListText(kDevices), {"--json"});
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 1) << Transcript(run);
    ASSERT_EQ(run.out.size(), kDevices.size() + 1) << Transcript(run);
    EXPECT_EQ(run.err, (std::vector<std::string>{"Ready!"})) << Transcript(run);

    for (std::size_t i = 0; i < 3; ++i) {
        const ListedDevice& device = kDevices[i];
        const std::string object = ObjectOf(run.out, device.mac);
        EXPECT_TRUE(
            Contains(object, "\"line\":" + std::to_string(i + 3) + ",\"mac\":\"" + device.mac +
                                 "\",\"ip\":\"" + device.ip + "\",\"adapter\":\"" + kAdapter +
                                 "\",\"outcome\":\"complete\",\"confirmed\":true,"
                                 "\"adapters_tried\":[\"" + kAdapter +
                                 "\"],\"holder_mac\":null,\"seconds\":"))
            << object;
        EXPECT_TRUE(Contains(
            object,
            "\"status\":" +
                JsonLines(
                    {"Checking for an existing IP at: " + device.ip,
                     "Using Ethernet adapter: " + kAdapter, "    - Assigning target IP address",
                     "    - Verifying target IP address", "    - COMPLETE",
                     "        MAC: " + device.mac, "        IP: " + device.ip,
                     "        Confirmed: the device answers at " + device.ip + " on its own"}) +
                ",\"warnings\":[]}"))
            << object;
        EXPECT_TRUE(Contains(run.deviceLog, "took " + device.ip)) << run.deviceLog;
    }

    const std::string silent = ObjectOf(run.out, kDevices[3].mac);
    EXPECT_TRUE(Contains(silent, "\"adapter\":null,\"outcome\":\"failed\"")) << silent;
    EXPECT_TRUE(Contains(silent, "\"    - SETTING FAILED\",\"Seting Failed !\",\"  Next: check "))
        << silent;
    EXPECT_TRUE(Contains(silent, "\"warnings\":[\"Seting Failed !\"]")) << silent;

    const std::string inUse = ObjectOf(run.out, kDevices[4].mac);
    EXPECT_TRUE(Contains(inUse, "\"adapter\":null,\"outcome\":\"address_in_use\"")) << inUse;
    EXPECT_TRUE(Contains(inUse, "[\"Checking for an existing IP at: " + kInUse + "\",\"[" +
                                    kInUse + "] is already in used\",\"  Next: "))
        << inUse;

    EXPECT_TRUE(Contains(run.out.back(),
                         "{\"type\":\"summary\",\"devices\":5,\"set\":3,"
                         "\"failed\":2,\"not_run\":0,\"unconfirmed\":0,\"seconds\":"))
        << run.out.back();
    EXPECT_TRUE(Contains(run.out.back(), "\"exit_status\":1,")) << run.out.back();
    ExpectTheDocumentedSchema(run.out);
    EXPECT_TRUE(run.answersAfter) << "the first device does not answer at its new address";
    ExpectNothingLeft(run);
}

// The same list again, as a technician does who is not sure the first run took: the devices
// answer at their addresses, and the neighbour entries the first run's confirmations left (no
// longer fresh, and not the runs' own to delete) carry the check's echoes. Every device is
// already set, and nothing is changed on the way.
TEST(BatchEndToEnd, ASecondRunFindsEveryDeviceAlreadySet) {
    QUILLON_REQUIRE_NETNS();
    const std::vector<ListedDevice> devices(kDevices.begin(), kDevices.begin() + 3);
    // The first run's summary goes to standard error, so that the output is the second run's.
    const std::string script = "printf '%s' \"$1\" | \"$0\" --batch - --json >&2 || exit 90; "
                               "printf '%s' \"$1\" | \"$0\" --batch - --json";
    const LabRun run = RunInLab({"--devices", "3"}, {"sh", "-c", script, CliPath(), ListText(devices)},
                                kDevices.front().ip);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    ASSERT_EQ(run.out.size(), devices.size() + 1) << Transcript(run);
    for (const ListedDevice& device : devices) {
        const std::string object = ObjectOf(run.out, device.mac);
        EXPECT_TRUE(Contains(object, "\"outcome\":\"already_set\"")) << object;
        EXPECT_TRUE(Contains(object, JsonLines({"Checking for an existing IP at: " + device.ip,
                                                device.ip + " is already the address of " +
                                                    device.mac})))
            << object;
    }
    EXPECT_TRUE(Contains(run.out.back(), "\"devices\":3,\"set\":3,\"failed\":0")) << run.out.back();
    ExpectNothingLeft(run);
}

TEST(BatchEndToEnd, ABadListRunsNothing) {
    QUILLON_REQUIRE_NETNS();
    std::vector<ListedDevice> devices = kDevices;
    devices[2].ip = devices[0].ip;
    const LabRun run = RunBatchInLab({"--devices", "3"}, ListText(devices), {});
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 2) << Transcript(run);
    EXPECT_TRUE(run.out.empty()) << Transcript(run);
    EXPECT_EQ(run.err, (std::vector<std::string>{"quillon-cli: <stdin>:5: address 192.0.2.50 is "
                                                 "already on line 3"}));
    EXPECT_EQ(run.neighAfter, run.neighBefore);
    EXPECT_EQ(run.routeAfter, run.routeBefore);
    EXPECT_FALSE(Contains(run.deviceLog, "echo")) << run.deviceLog;
}

// Ctrl+C while a try of the silent device has its ARP entry and route in place, two devices at
// a time: the running devices finish and clean up, the last device never starts, the summary
// is written, and only then does the interrupt end the program.
TEST(BatchEndToEnd, CtrlCLetsTheRunningDevicesFinishAndStartsNoMore) {
    QUILLON_REQUIRE_NETNS();
    // The silent device first: its check lasts until 3 s and its try until 6 s, while the
    // first simulated device is done at 3 s and the second starts then. Ctrl+C once the first
    // simulated device's line is written and the silent device's entry and route are in place
    // finds the silent device in its try, which finishes and cleans up, and the second
    // simulated one in its check, which stops there before it changes anything.
    const std::vector<ListedDevice> devices{kDevices[3], kDevices[0], kDevices[1], kDevices[2]};
    // Job control, so that the batch gets SIGINT as from the terminal instead of ignoring it
    // as a background job. Its lines go to a file the script waits on, then to the output.
    const std::string script =
        "set -m; out=$(mktemp); printf '%s' \"$1\" | \"$0\" --batch - --jobs 2 >\"$out\" & "
        "i=0; until grep -q '^02-51-00-00-00-01 .* complete' \"$out\" && "
        "[ -n \"$(ip -4 neigh show 192.0.2.53 nud permanent)\" ] && "
        "[ -n \"$(ip -4 route show 192.0.2.53)\" ]; do "
        "i=$((i + 1)); [ $i -gt 1200 ] && break; sleep 0.05; done; "
        "kill -INT %1; wait %1; status=$?; cat \"$out\"; rm -f \"$out\"; exit $status";
    const LabRun run =
        RunInLab({"--devices", "3"}, {"bash", "-c", script, CliPath(), ListText(devices)},
                 kDevices.front().ip);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 128 + SIGINT) << Transcript(run);
    const auto lineStarting = [&](const std::string& start) {
        return std::any_of(run.out.begin(), run.out.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(lineStarting("02-51-00-00-00-09  192.0.2.53       failed: no answer"))
        << Transcript(run);
    EXPECT_TRUE(lineStarting("02-51-00-00-00-01  192.0.2.50       complete through 192.0.2.1"))
        << Transcript(run);
    EXPECT_TRUE(lineStarting("02-51-00-00-00-02  192.0.2.51       not run: interrupted"))
        << Transcript(run);
    EXPECT_TRUE(lineStarting("02-51-00-00-00-03  192.0.2.52       not run: interrupted"))
        << Transcript(run);
    EXPECT_TRUE(std::any_of(run.out.begin(), run.out.end(), [](const std::string& line) {
        return line.rfind(" of 4 set, ", 1) == 1 && line.ends_with(", 2 not run");
    })) << Transcript(run);
    EXPECT_FALSE(Contains(run.deviceLog, "took 192.0.2.51")) << run.deviceLog;
    EXPECT_FALSE(Contains(run.deviceLog, "took 192.0.2.52")) << run.deviceLog;
    ExpectNothingLeft(run);
}

} // namespace
