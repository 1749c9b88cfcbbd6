#include "app/batch_cli.h"

#include "app/batch_runner.h"
#include "app/cli_arguments.h"
#include "app/cli_run.h"
#include "app/console_progress.h"
#include "app/socket_support.h"
#include "app/terminal.h"
#include "assign/assignment_session.h"
#include "assign/batch_device.h"
#include "assign/batch_list.h"
#include "base/shown_text.h"
#include "base/string_table.h"

#include <optional>
#include <string>

namespace {

// The devices to run: the list's, or the one device of the command line. A list's addresses
// and adapters are judged by the interfaces `session` reads (when it has not yet) once the
// list was read. Every mistake goes to `mistakes`, as "<list>:<line>: <what>".
std::optional<std::vector<BatchDevice>> DevicesToRun(const CliArguments& arguments,
                                                     AssignmentSession& session,
                                                     std::vector<std::string>& mistakes,
                                                     std::size_t& listed) {
    if (!arguments.IsBatch()) {
        listed = 1;
        return std::vector<BatchDevice>{
            {.line = 1, .mac = arguments.mac, .ip = arguments.ip, .adapter = std::nullopt}};
    }
    const std::string shownName =
        arguments.batchFile == "-" ? "<stdin>" : ShownText(arguments.batchFile);
    std::string error;
    const std::optional<std::string> text = ReadBatchListFile(arguments.batchFile, error);
    if (!text) {
        mistakes.push_back("cannot read " + shownName + ": " + error);
        return std::nullopt;
    }
    BatchList list = ParseBatchList(*text);
    listed = list.devices.size();
    session.ReadInterfaces();
    RefuseWhatThisComputerCannotDo(list, session);
    for (const BatchListError& mistake : list.errors) {
        mistakes.push_back(shownName + ":" +
                           (mistake.line > 0 ? std::to_string(mistake.line) + ":" : "") + " " +
                           mistake.message);
    }
    if (!list.errors.empty()) {
        return std::nullopt;
    }
    return std::move(list.devices);
}

// Start-up, then every device, several at a time; the exit status.
int RunDevices(const CliArguments& arguments, const std::vector<BatchDevice>& devices,
               AssignmentSession& session, std::FILE* out, std::FILE* err) {
    // JSON leaves standard output to the objects; the start-up's lines go to stderr.
    std::FILE* lines = arguments.json ? err : out;
    ConsoleProgress console(lines, err, StyleFor(arguments, lines, err));
    if (!StartSocketSupport()) {
        console.Box(LoadStringText(IDS_SOCKETS_INIT_FAILED));
        return kCliNotReady;
    }
    const SessionReadiness& readiness = session.Start(console, arguments.adapters);
    // Tools that cannot change the tables would fail every device after seconds of trying.
    if (!readiness.Ready() || !readiness.toolsCanChange) {
        return kCliNotReady;
    }
    BatchOutput output = BatchOutput::Lines;
    if (arguments.json) {
        output = BatchOutput::Json;
    } else if (arguments.verbosity == CliVerbosity::Quiet) {
        output = BatchOutput::Quiet;
    } else if (IsLiveTerminal(out)) {
        output = BatchOutput::Live;
    }
    const AssignmentSession& started = session;
    const auto states = RunBatch(
        devices, arguments.jobs,
        [&](const BatchDevice& device, ProgressSink& progress, const StopToken& stop) {
            return RunBatchDevice(started, device, progress, stop);
        },
        output, out, err);
    return BatchExitStatus(states);
}

} // namespace

// The batch's exit meaning is the command line's.
static_assert(int{kBatchAllSet} == int{kCliAssigned} &&
              int{kBatchNotAllSet} == int{kCliNotAssigned});

int RefuseToRun(const CliArguments& arguments, std::size_t devices, int exitStatus,
                const std::vector<std::string>& mistakes, std::FILE* out, std::FILE* err) {
    for (const std::string& mistake : mistakes) {
        std::fprintf(err, "quillon-cli: %s\n", mistake.c_str());
    }
    if (arguments.json) {
        // Scripts get their one summary whatever went wrong, the mistakes in it.
        const std::vector<BatchDeviceState> none(devices);
        std::fprintf(out, "%s\n", SummaryJson(none, 0.0, exitStatus, mistakes).c_str());
    }
    return exitStatus;
}

int RunBatchCli(const CliArguments& arguments, AssignmentSession& session, std::FILE* out,
                std::FILE* err) {
    std::vector<std::string> mistakes;
    std::size_t listed = 0;
    const std::optional<std::vector<BatchDevice>> devices =
        DevicesToRun(arguments, session, mistakes, listed);
    if (!devices) {
        return RefuseToRun(arguments, listed, kCliBadArguments, mistakes, out, err);
    }
    const int exitStatus = RunDevices(arguments, *devices, session, out, err);
    if (exitStatus == kCliNotReady && arguments.json) {
        // Scripts learn of it in the same form as of a batch that ran.
        std::vector<BatchDeviceState> states(devices->size());
        for (std::size_t i = 0; i < states.size(); ++i) {
            states[i].device = (*devices)[i];
        }
        std::fprintf(out, "%s\n", SummaryJson(states, 0.0, kCliNotReady).c_str());
    }
    return exitStatus;
}
