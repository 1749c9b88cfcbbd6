/*
 * Runs a command in a lab through one shell line and gathers what it left. RunInLab quotes each
 * word into that line, which starts the lab script with the simulated device and, inside the lab,
 * a second script that gets the notes directory, the target and the command. Results come back
 * only as files in that directory, so they are read into the LabRun before it is removed.
 */
#include "e2e/lab_run.h"

#include "support/netns.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A single quote can't be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// A file that can't be opened reads as "", just like an empty one.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

std::string CliPath() {
    return QUILLON_CLI_PATH;
}

LabRun RunInLab(const std::vector<std::string>& labOptions, const std::vector<std::string>& command,
                const std::string& target) {
    LabRun run;
    const TempDir dir; // the run's files, removed with it
    const auto path = [&](const char* name) { return (dir.Path() / name).string(); };

    std::string line = Quote(QUILLON_LAB_SCRIPT) + " --quiet --devsim " +
                       Quote(QUILLON_DEVSIM_PATH) + " --device-log " + Quote(path("device.log"));
    for (const std::string& option : labOptions) {
        line += " " + Quote(option);
    }
    line += " -- " + Quote(QUILLON_INSIDE_LAB_SCRIPT) + " " + Quote(dir.Path().string()) + " " +
            Quote(target);
    for (const std::string& word : command) {
        line += " " + Quote(word);
    }
    line += " 2>" + Quote(path("lab.err"));

    const int labStatus = RunShell(line);
    // Read before the check below, so that a failed lab still carries its device log.
    run.deviceLog = ReadFile(path("device.log"));
    // Without a status file the command's result is unknown, so status stays -1 and callers must
    // look at problem first.
    if (labStatus != 0 || !std::filesystem::exists(path("status"))) {
        run.problem = "the lab failed (status " + std::to_string(labStatus) +
                      "): " + ReadFile(path("lab.err"));
        return run;
    }
    run.status = std::atoi(ReadFile(path("status")).c_str());
    run.out = SplitLines(ReadFile(path("stdout")));
    run.err = SplitLines(ReadFile(path("stderr")));
    run.neighBefore = ReadFile(path("neigh-before"));
    run.routeBefore = ReadFile(path("route-before"));
    run.neighAfter = ReadFile(path("neigh-after"));
    run.permanentAfter = ReadFile(path("permanent-after"));
    run.routeAfter = ReadFile(path("route-after"));
    run.answersAfter = std::atoi(ReadFile(path("ping-after")).c_str()) == 0;
    return run;
}

std::string Transcript(const LabRun& run) {
    std::string text = "status " + std::to_string(run.status) + "\nstdout:\n";
    for (const std::string& line : run.out) {
        text += line + "\n";
    }
    text += "stderr:\n";
    for (const std::string& line : run.err) {
        text += line + "\n";
    }
    return text + "device:\n" + run.deviceLog;
}

bool HasEntryFor(const std::string& table, const std::string& address) {
    for (const std::string& entry : SplitLines(table)) {
        std::istringstream words(entry);
        std::string word;
        // Routes of the local and broadcast tables start with their type.
        while (words >> word && (word == "local" || word == "broadcast" || word == "unicast")) {
        }
        if (word == address || word == address + "/32") {
            return true;
        }
    }
    return false;
}
