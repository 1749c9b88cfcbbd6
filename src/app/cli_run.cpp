#include "app/cli_run.h"

#include "app/assign_app.h"
#include "app/cli_arguments.h"
#include "app/console_window.h"
#include "app/socket_support.h"
#include "assign/assignment_procedure.h"
#include "assign/system_services.h"
#include "ui/assign_dlg.h"

#include <algorithm>
#include <vector>

namespace {

// The system as the dialog sees it, with the adapter table narrowed to the addresses the
// command line named, in the order it named them. Everything else passes through unchanged.
class ChosenAdapterServices final : public SystemServices {
public:
    ChosenAdapterServices(SystemServices& inner, const std::vector<std::string>& chosen)
        : m_inner(inner), m_chosen(chosen) {}

    bool DiscoverLocalAddresses(std::vector<std::string>& addresses) override {
        if (!m_inner.DiscoverLocalAddresses(addresses)) {
            return false;
        }
        if (!m_chosen.empty()) {
            std::erase_if(addresses, [&](const std::string& address) {
                return std::find(m_chosen.begin(), m_chosen.end(), address) == m_chosen.end();
            });
            std::sort(addresses.begin(), addresses.end(), [&](const auto& a, const auto& b) {
                return std::find(m_chosen.begin(), m_chosen.end(), a) <
                       std::find(m_chosen.begin(), m_chosen.end(), b);
            });
        }
        return true;
    }
    bool LocateTools(StatusSink& status, std::string& toolDir) override {
        return m_inner.LocateTools(status, toolDir);
    }
    ProbeResult PingHost(const std::string& host, int count) override {
        return m_inner.PingHost(host, count);
    }
    bool RunArp(std::string_view mac, std::string_view ip, std::string_view adapter,
                bool add) override {
        return m_inner.RunArp(mac, ip, adapter, add);
    }
    bool RunRoute(std::string_view ip, std::string_view adapter, bool add) override {
        return m_inner.RunRoute(ip, adapter, add);
    }
    std::string HelpPagePath() override { return m_inner.HelpPagePath(); }

private:
    SystemServices& m_inner;
    const std::vector<std::string>& m_chosen;
};

int ExitStatusOf(AssignmentOutcome outcome) {
    switch (outcome) {
    case AssignmentOutcome::Complete:
        return kCliAssigned;
    case AssignmentOutcome::Failed:
    case AssignmentOutcome::AddressInUse:
    case AssignmentOutcome::EchoesUnavailable:
    // The command line's check lets neither of these through; should one come, nothing was
    // assigned.
    case AssignmentOutcome::InvalidMac:
    case AssignmentOutcome::BlankAddress:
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
        dialog.OnInitDialog();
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

// Empty when every named adapter is an address of this computer; otherwise the first that
// is not. A host name that cannot be read is start-up's to report.
std::string FirstUnknownAdapter(SystemServices& services, const std::vector<std::string>& named) {
    std::vector<std::string> local;
    if (named.empty() || !services.DiscoverLocalAddresses(local)) {
        return {};
    }
    for (const std::string& address : named) {
        if (std::find(local.begin(), local.end(), address) == local.end()) {
            return address;
        }
    }
    return {};
}

} // namespace

int RunCli(std::span<const std::string> args, SystemServices& services, std::FILE* out,
           std::FILE* err) {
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
    if (const std::string unknown = FirstUnknownAdapter(services, arguments->adapters);
        !unknown.empty()) {
        std::fprintf(err, "quillon-cli: --adapter %s is not an address of this computer\n",
                     unknown.c_str());
        return kCliBadArguments;
    }

    ChosenAdapterServices chosen(services, arguments->adapters);
    ConsoleEnvironment environment(*arguments, chosen, out, err);
    CAssignApp app(environment);
    app.InitInstance();
    return environment.ExitStatus();
}
