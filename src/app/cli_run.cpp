#include "app/cli_run.h"

#include "app/assign_app.h"
#include "app/batch_cli.h"
#include "app/cli_arguments.h"
#include "app/console_window.h"
#include "app/socket_support.h"
#include "assign/assignment_procedure.h"
#include "assign/system_services.h"
#include "net/target_address.h"
#include "ui/assign_dlg.h"

#include <algorithm>
#include <vector>

namespace {

int ExitStatusOf(AssignmentOutcome outcome) {
    switch (outcome) {
    case AssignmentOutcome::Complete:
    case AssignmentOutcome::AlreadySet: // nothing to do is as good as done
        return kCliAssigned;
    case AssignmentOutcome::Failed:
    case AssignmentOutcome::AddressInUse:
    case AssignmentOutcome::EchoesUnavailable:
    case AssignmentOutcome::ToolsUnavailable:
    case AssignmentOutcome::AnotherRun:
    // The command line's check lets neither of these through; should one come, nothing was
    // assigned.
    case AssignmentOutcome::InvalidMac:
    case AssignmentOutcome::BlankAddress:
    case AssignmentOutcome::InvalidAddress:
    // The held-back request ends the program as the run returns; should it not, nothing was
    // assigned.
    case AssignmentOutcome::Stopped:
        break;
    }
    return kCliNotAssigned;
}

// The application's surroundings on a terminal: the main dialog is the console window, its
// modal run is start-up followed by one press of Set.
class ConsoleEnvironment final : public AppEnvironment {
public:
    ConsoleEnvironment(const CliArguments& arguments, SystemServices& services, std::FILE* out,
                       std::FILE* err)
        : m_arguments(arguments), m_services(services), m_window(out, err) {}

    bool StartSocketSupport() override { return ::StartSocketSupport(); }
    MessageBoxes& Boxes() override { return m_window.Boxes(); }

    void RunMainDialog() override {
        CAssignDlg dialog(m_window, m_services);
        dialog.NameAdapters(m_arguments.adapters);
        dialog.OnInitDialog();
        // On a terminal they are warnings too, beside the status lines on standard output.
        for (const std::string& warning : dialog.StartUpWarnings()) {
            m_window.Warn(warning);
        }
        if (!m_window.SetEnabled()) {
            m_exit = kCliNotReady;
            return;
        }
        m_window.TypeFields(m_arguments.macOctets, m_arguments.ip);
        m_exit = ExitStatusOf(dialog.OnSet());
    }

    // Socket support that cannot start leaves the dialog unstarted: not ready.
    int ExitStatus() const { return m_exit; }

private:
    const CliArguments& m_arguments;
    SystemServices& m_services;
    ConsoleWindow m_window;
    int m_exit = kCliNotReady;
};

// Empty when every named adapter is an address of this computer (of whatever interface) in
// `found`; otherwise the first that is not.
std::string FirstUnknownAdapter(const std::vector<InterfaceDescription>& found,
                                const std::vector<std::string>& named) {
    for (const std::string& address : named) {
        if (Holding(found, ParseIpv4(address).value_or(0)) == nullptr) {
            return address;
        }
    }
    return {};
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
    // The named adapters and the wanted address are judged by this computer's interfaces; a
    // host name that cannot be read is start-up's to report. A list's lines are judged later.
    std::vector<InterfaceDescription> found;
    if ((!arguments->adapters.empty() || !arguments->IsBatch()) &&
        services.DiscoverLocalAddresses(found)) {
        if (const std::string unknown = FirstUnknownAdapter(found, arguments->adapters);
            !unknown.empty()) {
            std::fprintf(err, "quillon-cli: --adapter %s is not an address of this computer\n",
                         unknown.c_str());
            return kCliBadArguments;
        }
    }
    if (!arguments->IsBatch()) {
        if (const std::string refusal =
                TargetRefusalText(FromOctets(arguments->ip), SubnetsOf(found));
            !refusal.empty()) {
            std::fprintf(err, "quillon-cli: %s%s\n", kNoDeviceCanHold, refusal.c_str());
            return kCliBadArguments;
        }
    }
    if (arguments->IsBatch() || arguments->json) {
        return RunBatchCli(*arguments, services, out, err);
    }
    ConsoleEnvironment environment(*arguments, services, out, err);
    CAssignApp app(environment);
    app.InitInstance();
    return environment.ExitStatus();
}
