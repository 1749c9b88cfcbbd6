#include "ui/assign_dlg.h"

#include "assign/system_services.h"
#include "base/shown_text.h"
#include "base/string_table.h"
#include "ui/dialog_ids.h"
#include "ui/dialog_window.h"
#include "ui/web_pages.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Each octet field takes two characters, one hexadecimal octet.
constexpr int kOctetMaxChars = 2;

// Said after "Ready!" when no journal can be kept, with what that means for the user.
std::string NoJournalWarning(const std::string& problem) {
    return "No record of runs can be kept (" + ShownText(problem, kShownToolLineLimit) +
           "): if a run is killed, the ARP entry and route it added stay on this computer";
}

} // namespace

CAssignDlg::CAssignDlg(DialogWindow& window, SystemServices& services)
    : m_window(window), m_services(services), m_statusLog(window.StatusList(), window.Boxes()) {}

bool CAssignDlg::OnInitDialog() {
    UpdateData(false);

    const std::string_view aboutText = LoadStringText(IDS_ABOUTBOX);
    if (!aboutText.empty()) {
        m_window.AppendSystemMenuEntry(IDM_ABOUTBOX, aboutText);
    }
    m_window.SetWindowIcons();
    m_statusLog.SetVisibleLines(m_window.InitStatusList());

    m_clearAfterSet = 1;
    UpdateData(false);

    std::vector<InterfaceDescription> found;
    if (!DiscoverLocalAddresses(found)) {
        EnableSet(false);
        AddStatus("Hostname cannot be gotten", true);
        return true;
    }
    if (m_adapters.Count() > 0) {
        m_window.InsertSystemSubmenu("Adapters", m_adapters.Entries());
    }

    m_toolsFound = m_services.LocateTools(*this, m_toolDir);
    m_watching = true;
    if (m_toolsFound && m_localAddrCount > 0) {
        BecomeReady();
    } else {
        if (m_localAddrCount == 0) {
            AddStatus(LeftOutLine(found), false);
        }
        AddStatus("IP address or command lines needed are not available", false);
        EnableSet(false);
        AddStatus("Error !", true);
    }
    return true;
}

void CAssignDlg::BecomeReady() {
    // Before anything else, what a run killed during a try left is removed.
    std::string journalProblem;
    const bool journalKept = m_services.OpenJournal(journalProblem);
    UndoInterruptedRuns(*this, m_services);
    AddStatus("Ready!", false);
    EnableSet(true);
    m_ready = true;
    // Set stays enabled: these say what a run will meet and how to mend it beforehand.
    m_startUpWarnings.clear();
    if (!journalKept) {
        m_startUpWarnings.push_back(NoJournalWarning(journalProblem));
    }
    for (std::string& warning : m_services.WhatWillNotWork()) {
        m_startUpWarnings.push_back(std::move(warning));
    }
    for (const std::string& warning : m_startUpWarnings) {
        AddStatus(warning, false);
    }
}

void CAssignDlg::OnAdaptersChanged() {
    // Adapters the user named are tried as named, whatever comes or goes.
    if (!m_watching || !m_namedAdapters.empty()) {
        return;
    }
    if (m_running) {
        m_adaptersChanged = true;
        return;
    }
    std::vector<InterfaceDescription> found;
    if (!m_services.DiscoverLocalAddresses(found)) {
        return;
    }
    m_ownSubnets = SubnetsOf(found);
    const std::vector<std::string> lines = m_adapters.Refill(found);
    if (lines.empty()) {
        return;
    }
    m_window.ReplaceSystemSubmenu("Adapters", m_adapters.Entries());
    StoreLocalAddresses(m_adapters.ForRun(std::nullopt, kMaxLocalAddresses));
    for (const std::string& line : lines) {
        AddStatus(line, false);
    }
    if (!m_toolsFound) {
        return;
    }
    // Whether an adapter qualifies, chosen or not: the choice is the user's to change.
    if (m_adapters.Count() == 0) {
        EnableSet(false);
    } else if (!m_ready) {
        BecomeReady();
    } else {
        EnableSet(true);
    }
}

bool CAssignDlg::DiscoverLocalAddresses(std::vector<InterfaceDescription>& found) {
    if (!m_services.DiscoverLocalAddresses(found)) {
        return false;
    }
    m_ownSubnets = SubnetsOf(found);
    if (m_namedAdapters.empty()) {
        m_adapters.Fill(found);
    } else {
        std::vector<InterfaceDescription> named;
        for (const std::string& address : m_namedAdapters) {
            if (const InterfaceDescription* holder =
                    Holding(found, ParseIpv4(address).value_or(0))) {
                named.push_back(*holder);
            }
        }
        m_adapters.FillNamed(named);
    }
    // Until a run orders them for its wanted address: the system's order.
    StoreLocalAddresses(m_adapters.ForRun(std::nullopt, kMaxLocalAddresses));
    return true;
}

std::vector<std::string> CAssignDlg::AdaptersFor(const std::string& target) {
    StoreLocalAddresses(m_adapters.ForRun(ParseIpv4(target), kMaxLocalAddresses));
    return {m_localAddr.begin(), m_localAddr.begin() + m_localAddrCount};
}

void CAssignDlg::StoreLocalAddresses(const std::vector<std::string>& addresses) {
    // The table has room for five; ForRun never gives more.
    const std::size_t count = (std::min)(addresses.size(), m_localAddr.size());
    std::copy_n(addresses.begin(), count, m_localAddr.begin());
    m_localAddrCount = static_cast<int>(count);
}

bool CAssignDlg::UpdateData(bool save) {
    if (!save) {
        for (int field = 0; field < kOctetFieldCount; ++field) {
            m_window.SetOctetText(field, m_macOctet[static_cast<std::size_t>(field)]);
            m_window.LimitOctetText(field, kOctetMaxChars);
        }
        m_window.SetClearAfterSetChecked(m_clearAfterSet == 1);
        return true;
    }

    for (int field = 0; field < kOctetFieldCount; ++field) {
        m_macOctet[static_cast<std::size_t>(field)] = m_window.OctetText(field);
        if (m_window.OctetLength(field) > kOctetMaxChars) {
            m_window.Boxes().Show("Please enter no more than 2 characters.",
                                  {BoxButtons::Ok, BoxIcon::Exclamation, false});
            m_window.SetFocusTo(kOctetFieldIds[static_cast<std::size_t>(field)]);
            return false;
        }
    }
    m_clearAfterSet = m_window.IsClearAfterSetChecked() ? 1 : 0;
    return true;
}

AssignmentOutcome CAssignDlg::OnSet() {
    m_running = true;
    const AssignmentOutcome outcome = RunAssignment(
        *this, m_services, [this](const std::string& target) { return AdaptersFor(target); },
        m_ownSubnets);
    m_running = false;
    if (std::exchange(m_adaptersChanged, false)) {
        OnAdaptersChanged();
    }
    return outcome;
}

void CAssignDlg::AdvanceOnFull(int field) {
    if (m_window.OctetLength(field) == kOctetMaxChars) {
        m_window.PostFocusNext();
    }
}

bool IsOctetCharacter(char32_t character) {
    return (character >= U'0' && character <= U'9') || (character >= U'A' && character <= U'F') ||
           (character >= U'a' && character <= U'f');
}

bool CAssignDlg::OnOctetEdited(int field, std::string_view text) {
    const std::optional<std::string> digits = PastedMacDigits(text);
    if (!digits || (digits->size() == text.size() && text.size() <= std::size_t{kOctetMaxChars})) {
        return false;
    }
    std::string_view rest = *digits;
    for (int next = field; next < kOctetFieldCount && !rest.empty(); ++next) {
        const std::string_view octet = rest.substr(0, kOctetMaxChars);
        rest.remove_prefix(octet.size());
        // Each field raises its own change notification, and a full one moves the focus on.
        m_window.SetOctetText(next, octet);
    }
    return true;
}

void CAssignDlg::ConfirmExit() {
    if (::ShowStringBox(m_window.Boxes(), IDS_CONFIRM_EXIT, kExitQuestionBox) != BoxResult::Yes) {
        return;
    }
    if (UpdateData(true)) {
        m_window.EndDialog(kDialogOk);
    }
}

void CAssignDlg::OpenHelpPage() {
    m_window.OpenUrl(HelpPageAddress());
}

void CAssignDlg::OpenRegisterPage() {
    m_window.OpenUrl(RegisterPageAddress());
}

void CAssignDlg::OnHelp() {
    m_window.OpenUrl(m_services.HelpPagePath());
}

bool CAssignDlg::OnSysCommand(unsigned commandId) {
    const unsigned command = commandId & kSysCommandMask;
    if (command == IDM_ABOUTBOX) {
        m_window.ShowAboutBox();
        return true;
    }
    if (const std::optional<bool> chosen = m_adapters.Toggle(command)) {
        m_window.CheckSystemMenuEntry(command, *chosen);
        return true;
    }
    return false;
}

void CAssignDlg::AddStatus(std::string_view text, bool alert) {
    m_statusLog.AddStatus(text, alert);
}

void CAssignDlg::EnableSet(bool enable) {
    m_window.EnableSet(enable);
}

DeviceFields CAssignDlg::SaveDeviceFields() {
    // A failed exchange has already said why; the run goes on with what was stored, and the
    // hardware-address check then rejects the over-long field.
    UpdateData(true);
    return {m_macOctet, m_clearAfterSet != 0};
}

bool CAssignDlg::IsIpAddressBlank() {
    return m_window.IsIpAddressBlank();
}

std::array<std::uint8_t, 4> CAssignDlg::GetIpAddress() {
    return m_window.IpAddress();
}

void CAssignDlg::ClearIpAddress() {
    m_window.ClearIpAddress();
}

void CAssignDlg::FocusIpAddress() {
    m_window.SetFocusTo(IDC_IPADDRESS);
}

void CAssignDlg::ClearDeviceFields() {
    for (int field = 0; field < kOctetFieldCount; ++field) {
        m_window.SetOctetText(field, {});
    }
    m_window.SetFocusTo(IDC_OCTET1);
}

void CAssignDlg::ShowStringBox(int stringId, BoxStyle style) {
    ::ShowStringBox(m_window.Boxes(), stringId, style);
}

void CAssignDlg::ShowTextBox(std::string_view text, BoxStyle style) {
    m_window.Boxes().Show(text, style);
}

std::span<const std::string> CAssignDlg::LocalAddresses() const {
    return {m_localAddr.data(), static_cast<std::size_t>(m_localAddrCount)};
}
