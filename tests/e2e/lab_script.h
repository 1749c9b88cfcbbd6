#pragma once

// Shell scripts run inside a lab, for the tests that drive quillon-cli from a script: kill it,
// stop it, race two runs, or write journal records as a run would.
#include "e2e/cli_lab.h"
#include "e2e/lab_run.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the shell `script` inside a lab, with $1 a directory for its notes, $2 quillon-cli, $3
// the device's MAC address `mac`, $4 the target `target` and $5 a program that prints the
// journal's name for the network namespace it runs in.
inline LabRun RunScriptInLab(const std::vector<std::string>& labOptions, const std::string& script,
                             const TempDir& notes, const std::string& mac = kDeviceMac,
                             const std::string& target = kTarget) {
    return RunInLab(labOptions,
                    {"sh", "-c", script, "sh", notes.Path().string(), CliPath(), mac, target,
                     QUILLON_NETWORK_NAME_PATH},
                    target);
}

// Shell functions for the scripts: wait_until runs its command until it succeeds (for at most
// 60 s, a bound for a broken run, never the test's timing); wait_for_line waits for a line
// starting with $2 in the file $1; has_entries succeeds when every address given has a
// permanent ARP entry and a host route.
inline constexpr const char* kWaitFunctions =
    "wait_until() { i=0; until \"$@\"; do i=$((i + 1)); "
    "[ $i -gt 1200 ] && return 1; sleep 0.05; done; }\n"
    "line_in() { grep -q \"^$2\" \"$1\" 2>/dev/null; }\n"
    "wait_for_line() { wait_until line_in \"$1\" \"$2\"; }\n"
    "has_entries() { for a in \"$@\"; do "
    "[ -n \"$(ip -4 neigh show \"$a\" nud permanent)\" ] && "
    "[ -n \"$(ip -4 route show \"$a\")\" ] || return 1; done; }\n";

// A shell function for the scripts that write journal records as a run would:
// write_record <pid> <started> <network> <target> <mac> writes the record of a run of process
// <pid> (its start time <started>, in the network namespace named <network>) for <target>,
// through the lab's adapter 192.0.2.1 on lan0 for the device <mac>. The lab's /run/quillon is
// its own: no other test's run reads the records.
inline constexpr const char* kRecordFunction =
    "write_record() { printf 'quillon run record 2\\npid %s\\nstarted %s\\nnetwork %s\\n"
    "target %s\\nadapter 192.0.2.1\\nmac %s\\ninterface %s\\n' \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" "
    "\"$(cat /sys/class/net/lan0/ifindex)\" >\"/run/quillon/run-$1-$4.record\"; }\n";
