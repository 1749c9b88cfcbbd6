#pragma once

// quillon-cli in a lab: the device, the addresses and the lines the end-to-end tests expect.
#include "e2e/lab_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline const std::string kDeviceMac = "02-51-00-00-00-01";
inline const std::string kTarget = "192.0.2.50";
// An address in none of the lab's subnets: only the choice of adapters decides which is tried
// first, and the existence check ends at once, since no route leads there.
inline const std::string kTargetElsewhere = "203.0.113.50";
inline const std::string kAdapter = "192.0.2.1";
inline const std::string kDecoyAdapter = "198.51.100.1";

inline std::vector<std::string> TryLines(const std::string& adapter) {
    return {"Using Ethernet adapter: " + adapter, "    - Assigning target IP address",
            "    - Verifying target IP address"};
}

// Said under the COMPLETE block of a device that answers at `target` on its own afterwards.
inline std::string ConfirmedLine(const std::string& target = kTarget) {
    return "        Confirmed: the device answers at " + target + " on its own";
}

// A COMPLETE through `adapter`; the device is asked again afterwards only where the adapter's
// subnet (the lab's 192.0.2.0/24) holds the target.
inline std::vector<std::string> SuccessLines(const std::string& adapter,
                                             const std::string& target = kTarget) {
    std::vector<std::string> lines{"Checking for an existing IP at: " + target};
    for (std::string& line : TryLines(adapter)) {
        lines.push_back(std::move(line));
    }
    lines.insert(lines.end(),
                 {"    - COMPLETE", "        MAC: " + kDeviceMac, "        IP: " + target});
    if (adapter == kAdapter && target.rfind("192.0.2.", 0) == 0) {
        lines.push_back(ConfirmedLine(target));
    }
    return lines;
}

// The line after "Seting Failed !" when the lab's device was tried through the lab's adapter.
inline std::string NextAfterNoAnswer() {
    return "  Next: check that the device " + kDeviceMac +
           " is on, waits for an address and is cabled to the network of " + kAdapter +
           ", and that its MAC is the one on its label";
}

inline LabRun RunCli(const std::vector<std::string>& labOptions,
                     const std::vector<std::string>& args = {kDeviceMac, kTarget},
                     const std::string& target = kTarget) {
    std::vector<std::string> command{CliPath()};
    command.insert(command.end(), args.begin(), args.end());
    return RunInLab(labOptions, command, target);
}

// The computer is left as it was: no static entry and no host route for the target.
inline void ExpectNothingLeftFor(const LabRun& run, const std::string& target) {
    EXPECT_FALSE(HasEntryFor(run.permanentAfter, target)) << run.permanentAfter;
    EXPECT_FALSE(HasEntryFor(run.routeAfter, target)) << run.routeAfter;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A run that gave the device its address through the lab's one adapter, saying nothing else,
// and left nothing behind.
inline void ExpectAssignedThroughTheOnlyAdapter(const LabRun& run) {
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.status, 0) << Transcript(run);
    std::vector<std::string> expected{"Ready!"};
    for (const std::string& line : SuccessLines(kAdapter)) {
        expected.push_back(line);
    }
    EXPECT_EQ(run.out, expected) << Transcript(run);
    EXPECT_TRUE(run.err.empty()) << Transcript(run);
    EXPECT_TRUE(Contains(run.deviceLog, "took " + kTarget)) << run.deviceLog;
    EXPECT_TRUE(run.answersAfter) << "the device does not answer at " << kTarget;
    ExpectNothingLeftFor(run, kTarget);
}
