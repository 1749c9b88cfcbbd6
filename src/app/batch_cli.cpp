#include "app/batch_cli.h"

#include "app/batch_device.h"
#include "app/batch_list.h"
#include "app/cli_arguments.h"
#include "app/cli_run.h"
#include "app/console_progress.h"
#include "app/socket_support.h"
#include "app/terminal.h"
#include "assign/assignment_session.h"
#include "base/shown_text.h"
#include "base/string_table.h"
#include "net/address_text.h"
#include "net/target_address.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The whole of a file, or of standard input for "-"; nothing, with `error` set, when it
// cannot be read or is beyond the limits of a batch list. Only a regular file, a pipe or
// standard input is read, and reading stops at the first byte past a limit, so that a device
// file such as /dev/zero is refused at once and nothing grows without bound.
std::optional<std::string> ReadList(const std::string& name, std::string& error) {
    const bool standardInput = name == "-";
    if (!standardInput) {
        std::error_code statusError;
        const std::filesystem::file_status status = std::filesystem::status(name, statusError);
        if (!statusError && !std::filesystem::is_regular_file(status) &&
            !std::filesystem::is_fifo(status)) {
            error = "not a regular file or a pipe";
            return std::nullopt;
        }
    }
    std::FILE* file = standardInput ? stdin : std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    std::size_t lines = 0;
    char buffer[4096];
    std::size_t n = 0;
    while (error.empty() && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        lines += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
        text.append(buffer, n);
        if (text.size() > kBatchListMostBytes) {
            error = "larger than 16 MiB";
        } else if (lines > kBatchListMostLines ||
                   (lines == kBatchListMostLines && text.back() != '\n')) {
            error = "more than " + std::to_string(kBatchListMostLines) + " lines";
        }
    }
    if (error.empty() && std::ferror(file) != 0) {
        error = std::strerror(errno);
    }
    if (!standardInput) {
        std::fclose(file);
    }
    return error.empty() ? std::optional(std::move(text)) : std::nullopt;
}

// Adds to `list` a mistake for each device whose address no device can hold and for each
// adapter named that is not an address of this computer, judged against the interfaces
// `session` read, in line order among the others. A host name that cannot be read leaves
// the adapters to start-up, which reports it.
void RefuseWhatThisComputerCannotDo(BatchList& list, const AssignmentSession& session) {
    for (const BatchDevice& device : list.devices) {
        if (const std::string refusal =
                TargetRefusalText(device.ip, session.Readiness().ownSubnets);
            !refusal.empty()) {
            list.errors.push_back({device.line, kNoDeviceCanHold + refusal});
        }
        if (device.adapter && session.Readiness().hostNameRead &&
            session.Holding(*device.adapter) == nullptr) {
            list.errors.push_back({device.line, "adapter " + FormatIpv4(*device.adapter) +
                                                    " is not an address of this computer"});
        }
    }
    std::stable_sort(
        list.errors.begin(), list.errors.end(),
        [](const BatchListError& a, const BatchListError& b) { return a.line < b.line; });
}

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
    const std::optional<std::string> text = ReadList(arguments.batchFile, error);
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
