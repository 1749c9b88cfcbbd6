#include "app/cli_run.h"

#include "app/batch_cli.h"
#include "app/cli_arguments.h"
#include "app/console_progress.h"
#include "app/discover_cli.h"
#include "app/socket_support.h"
#include "app/terminal.h"
#include "assign/assignment_procedure.h"
#include "assign/assignment_session.h"
#include "assign/batch_device.h"
#include "assign/batch_report.h"
#include "assign/deferred_termination.h"
#include "assign/stop_token.h"
#include "base/string_table.h"
#include "net/local_addresses.h"
#include "net/target_address.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

int ExitStatusOf(AssignmentOutcome outcome) {
    switch (outcome) {
    case AssignmentOutcome::Complete:
    case AssignmentOutcome::AlreadySet: // nothing to do is as good as done
        return kCliAssigned;
    case AssignmentOutcome::InvalidAddress:
        // Refused by the tables (a route's gateway) as the command line refuses an address of
        // this computer: nothing was run.
        return kCliBadArguments;
    case AssignmentOutcome::Failed:
    case AssignmentOutcome::AddressInUse:
    case AssignmentOutcome::EchoesUnavailable:
    case AssignmentOutcome::ToolsUnavailable:
    case AssignmentOutcome::AnotherRun:
    // The command line's check lets neither of these through; should one come, nothing was
    // assigned.
    case AssignmentOutcome::InvalidMac:
    case AssignmentOutcome::BlankAddress:
    // The held-back request ends the program as the run returns; should it not, nothing of
    // the run is left.
    case AssignmentOutcome::Stopped:
        break;
    }
    return kCliNotAssigned;
}

// Said the moment Ctrl+C (a hang-up, SIGTERM) comes during a run, and last once the run is over.
constexpr const char* kStopsAfterCleanUp =
    "Interrupted: the run stops once it has removed its ARP entry and route";
constexpr const char* kInterruptedNothingLeft =
    "Interrupted: the run stopped, and no ARP entry or route of it is left";

// Runs `request` with a stop token that Ctrl+C, a hang-up or a termination request asks, so
// that the run stops at its next step, having removed what it added. Says at once when that
// comes, and last that the run was interrupted and nothing of it is left; the request itself
// takes effect only after that line, as the run returns.
int AssignInTheOpen(AssignmentSession& session, AssignmentRequest request,
                    ConsoleProgress& console) {
    StopToken stop;
    request.stop = &stop;
    const DeferredTermination deferTermination(&stop);
    std::mutex mutex;
    std::condition_variable over;
    bool done = false;
    std::optional<std::thread> watcher;
    try {
        watcher.emplace([&] {
            std::unique_lock lock(mutex);
            // The token is asked from a signal handler, which can wake no one safely: looked
            // at often enough to be told at once.
            while (!over.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
                if (stop.StopRequested()) {
                    // A run stopped in its check says so itself; one in a try goes on to
                    // remove what it added, which takes a moment worth announcing.
                    if (console.Said(ProgressKind::TryingAdapter)) {
                        console.Note(kStopsAfterCleanUp);
                    }
                    return;
                }
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the last line alone tells of the interruption.
    }
    const AssignmentOutcome outcome = session.Assign(request, console).outcome;
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    over.notify_one();
    if (watcher) {
        watcher->join();
    }
    // A run stopped in its check has said so itself ("Stopped on request; ...").
    if (stop.StopRequested() && !console.Said(ProgressKind::Stopped)) {
        console.Note(kInterruptedNothingLeft);
    }
    return ExitStatusOf(outcome);
}

// The adapters named with -a that are not addresses of this computer, judged by the
// interfaces the session read, each as one line.
std::vector<std::string> AdapterMistakes(const AssignmentSession& session,
                                         const CliArguments& arguments) {
    std::vector<std::string> mistakes;
    for (const Ipv4 adapter : arguments.adapters) {
        if (session.Holding(adapter) == nullptr) {
            mistakes.push_back("--adapter " + FormatIpv4(adapter) +
                               " is not an address of this computer");
        }
    }
    return mistakes;
}

} // namespace

ConsoleStyle StyleFor(const CliArguments& arguments, std::FILE* out, std::FILE* err) {
    ConsoleStyle style;
    style.verbosity = arguments.verbosity;
    style.sameTerminal = SameTerminal(out, err);
    style.colour = WantsColour(out);
    return style;
}

int RunCli(std::span<const std::string> args, SystemServices& services, std::FILE* out,
           std::FILE* err, std::string_view cannotRun) {
    std::string error;
    const auto arguments = ParseCliArguments(args, error);
    if (!arguments) {
        std::fprintf(err, "quillon-cli: %s (see quillon-cli --help)\n", error.c_str());
        if (CliAsksForJson(args)) {
            std::fprintf(out, "%s\n", SummaryJson({}, 0.0, kCliBadArguments, {error}).c_str());
        }
        return kCliBadArguments;
    }
    switch (arguments->action) {
    case CliArguments::Action::Help:
        std::fputs(CliUsage().c_str(), out);
        return kCliAssigned;
    case CliArguments::Action::Version:
        std::fputs(CliVersion().c_str(), out);
        return kCliAssigned;
    case CliArguments::Action::Discover: {
        // Needs neither the arp and route tools nor echoes: the session only reads the
        // interfaces, by which the adapters named are judged as for an assignment.
        AssignmentSession session(services);
        if (!session.ReadInterfaces() && session.Interfaces().empty()) {
            std::fprintf(err, "quillon-cli: cannot read this computer's adapters\n");
            return kCliNotReady;
        }
        if (const std::vector<std::string> mistakes = AdapterMistakes(session, *arguments);
            !mistakes.empty()) {
            for (const std::string& mistake : mistakes) {
                std::fprintf(err, "quillon-cli: %s\n", mistake.c_str());
            }
            return kCliBadArguments;
        }
        return RunDiscoverCli(*arguments, session.Interfaces(), out, err);
    }
    case CliArguments::Action::Assign:
        break;
    }
    // The devices a summary counts before anything ran: a list not yet read, none.
    const std::size_t devices = arguments->IsBatch() ? 0 : 1;
    if (!cannotRun.empty()) {
        std::fprintf(err, "warning: %.*s\n", static_cast<int>(cannotRun.size()), cannotRun.data());
        return RefuseToRun(*arguments, devices, kCliNotReady, {}, out, err);
    }
    // One session for the whole run: the named adapters and the wanted address are judged by
    // the interfaces it reads, once, and start-up uses the same. A host name that cannot be read
    // is start-up's to report. A list's lines are judged once it has been read.
    AssignmentSession session(services);
    std::vector<std::string> mistakes;
    if ((!arguments->adapters.empty() || !arguments->IsBatch()) && session.ReadInterfaces()) {
        mistakes = AdapterMistakes(session, *arguments);
        if (!arguments->IsBatch()) {
            if (const std::string refusal =
                    TargetRefusalText(arguments->ip, session.Readiness().ownSubnets);
                !refusal.empty()) {
                mistakes.push_back(kNoDeviceCanHold + refusal);
            }
        }
    }
    if (!mistakes.empty()) {
        return RefuseToRun(*arguments, devices, kCliBadArguments, mistakes, out, err);
    }
    if (arguments->IsBatch() || arguments->json) {
        return RunBatchCli(*arguments, session, out, err);
    }
    ConsoleProgress console(out, err, StyleFor(*arguments, out, err));
    if (!StartSocketSupport()) {
        console.Box(LoadStringText(IDS_SOCKETS_INIT_FAILED));
        return kCliNotReady;
    }
    const SessionReadiness& readiness = session.Start(console, arguments->adapters);
    // Warnings too, beside the status lines on standard output (once, on one terminal).
    for (const std::string& warning : readiness.warnings) {
        console.Warn(warning);
    }
    // Tools that cannot change the tables would only fail after seconds of trying.
    if (!readiness.Ready() || !readiness.toolsCanChange) {
        return kCliNotReady;
    }
    return AssignInTheOpen(session, DeviceRequest(session, arguments->mac, arguments->ip), console);
}
