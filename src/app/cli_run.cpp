#include "app/cli_run.h"

#include "app/batch_cli.h"
#include "app/cli_arguments.h"
#include "app/console_progress.h"
#include "app/socket_support.h"
#include "assign/assignment_procedure.h"
#include "assign/assignment_session.h"
#include "assign/deferred_termination.h"
#include "assign/stop_token.h"
#include "base/string_table.h"
#include "net/local_addresses.h"
#include "net/target_address.h"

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

} // namespace

int RunCli(std::span<const std::string> args, SystemServices& services, std::FILE* out,
           std::FILE* err, std::string_view cannotRun) {
    std::string error;
    const auto arguments = ParseCliArguments(args, error);
    if (!arguments) {
        std::fprintf(err, "quillon-cli: %s (see quillon-cli --help)\n", error.c_str());
        return kCliBadArguments;
    }
    switch (arguments->action) {
    case CliArguments::Action::Help:
        std::fputs(CliUsage().c_str(), out);
        return kCliAssigned;
    case CliArguments::Action::Version:
        std::fputs(CliVersion().c_str(), out);
        return kCliAssigned;
    case CliArguments::Action::Assign:
        break;
    }
    if (!cannotRun.empty()) {
        std::fprintf(err, "warning: %.*s\n", static_cast<int>(cannotRun.size()), cannotRun.data());
        return kCliNotReady;
    }
    // One session for the whole run: the named adapters and the wanted address are judged by
    // the interfaces it reads, once, and start-up uses the same. A host name that cannot be read
    // is start-up's to report. A list's lines are judged once it has been read.
    AssignmentSession session(services);
    if ((!arguments->adapters.empty() || !arguments->IsBatch()) && session.ReadInterfaces()) {
        for (const Ipv4 adapter : arguments->adapters) {
            if (session.Holding(adapter) == nullptr) {
                std::fprintf(err, "quillon-cli: --adapter %s is not an address of this computer\n",
                             FormatIpv4(adapter).c_str());
                return kCliBadArguments;
            }
        }
        if (!arguments->IsBatch()) {
            if (const std::string refusal =
                    TargetRefusalText(arguments->ip, session.Readiness().ownSubnets);
                !refusal.empty()) {
                std::fprintf(err, "quillon-cli: %s%s\n", kNoDeviceCanHold, refusal.c_str());
                return kCliBadArguments;
            }
        }
    }
    if (arguments->IsBatch() || arguments->json) {
        return RunBatchCli(*arguments, session, out, err);
    }
    ConsoleProgress console(out, err);
    if (!StartSocketSupport()) {
        console.Box(LoadStringText(IDS_SOCKETS_INIT_FAILED));
        return kCliNotReady;
    }
    const SessionReadiness& readiness = session.Start(console, arguments->adapters);
    // On a terminal they are warnings too, beside the status lines on standard output.
    for (const std::string& warning : readiness.warnings) {
        console.Warn(warning);
    }
    if (!readiness.Ready()) {
        return kCliNotReady;
    }
    AssignmentRequest request;
    request.mac = arguments->mac;
    request.target = arguments->ip;
    request.adapters = session.AdaptersFor(arguments->ip, kMaxLocalAddresses);
    // Ctrl+C, a hang-up or a termination request asks the run's token from the handler, so the
    // run stops at its next step, having removed what it added; the request itself then takes
    // effect as the run returns.
    StopToken stop;
    request.stop = &stop;
    const DeferredTermination deferTermination(&stop);
    return ExitStatusOf(session.Assign(request, console).outcome);
}
