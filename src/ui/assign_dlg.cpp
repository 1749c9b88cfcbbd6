#include "ui/assign_dlg.h"

#include "assign/deferred_termination.h"
#include "assign/status_text.h"
#include "assign/system_services.h"
#include "base/string_table.h"
#include "ui/dialog_ids.h"
#include "ui/dialog_window.h"
#include "ui/web_pages.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Each octet field takes two characters, one hexadecimal octet.
constexpr int kOctetMaxChars = 2;

} // namespace

CAssignDlg::CAssignDlg(DialogWindow& window, SystemServices& services)
    : m_window(window), m_services(services), m_session(services),
      m_statusLog(window.StatusList(), window.Boxes()) {}

CAssignDlg::~CAssignDlg() {
    if (m_endBatch) {
        // The batch's end is shown through this dialog's OnBatchRunning: nothing is read afresh
        // any more.
        m_adaptersChanged = false;
        const std::function<void()> end = m_endBatch;
        end();
    }
    if (m_worker.joinable()) {
        m_stop->RequestStop();
        m_worker.join();
    }
}

bool CAssignDlg::OnInitDialog() {
    UpdateData(false);

    if (m_window.CanFindDevices()) {
        m_window.AppendSystemMenuEntry(IDM_FINDDEVICES, "Find devices...");
    }
    const std::string_view aboutText = LoadStringText(IDS_ABOUTBOX);
    if (!aboutText.empty()) {
        m_window.AppendSystemMenuEntry(IDM_ABOUTBOX, aboutText);
    }
    m_window.SetWindowIcons();
    m_statusLog.SetVisibleLines(m_window.InitStatusList());

    m_clearAfterSet = 1;
    UpdateData(false);

    if (m_session.ReadInterfaces()) {
        m_adapters.Fill(m_session.Interfaces());
        // Until a run orders them for its wanted address: the system's order.
        StoreLocalAddresses(m_adapters.ForRun(std::nullopt, kMaxLocalAddresses));
        if (m_adapters.Count() > 0) {
            m_window.InsertSystemSubmenu("Adapters", m_adapters.Entries());
        }
        m_watching = true;
    }
    const SessionReadiness& readiness = m_session.Start(*this);
    m_toolsFound = readiness.toolsFound;
    m_ready = readiness.Ready();
    return true;
}

void CAssignDlg::OnProgress(const ProgressEvent& event) {
    if (event.kind == ProgressKind::HostNameUnreadable ||
        event.kind == ProgressKind::StartUpFailed) {
        m_window.EnableSet(false);
    }
    const StatusText text = FormatProgress(event);
    // Once the user has said Yes to leaving, how the run ended goes to the list alone: an
    // alert's box would hold the window up until answered.
    const bool boxes = !m_closing;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        AddStatus(text.lines[i], boxes && text.alert && i + 1 == text.lines.size());
    }
    if (!text.box.empty() && boxes) {
        m_window.Boxes().Show(text.box, text.boxStyle);
    }
    if (!text.next.empty()) {
        AddStatus(text.next, false);
    }
    if (event.kind == ProgressKind::Ready) {
        m_window.EnableSet(true);
    }
    if (BlamesTheAddress(event.kind)) {
        m_window.SetFocusTo(IDC_IPADDRESS);
    }
    if (SetsTheDevice(event.kind) && m_clearsAfterRun) {
        ClearDeviceFields();
        m_window.ClearIpAddress();
    }
}

void CAssignDlg::OnAdaptersChanged() {
    if (!m_watching) {
        return;
    }
    if (m_running || m_endBatch) {
        m_adaptersChanged = true;
        return;
    }
    if (!m_session.Reread()) {
        return;
    }
    const std::vector<ProgressEvent> changes = m_adapters.Refill(m_session.Interfaces());
    if (changes.empty()) {
        return;
    }
    m_window.ReplaceSystemSubmenu("Adapters", m_adapters.Entries());
    StoreLocalAddresses(m_adapters.ForRun(std::nullopt, kMaxLocalAddresses));
    for (const ProgressEvent& change : changes) {
        OnProgress(change);
    }
    if (!m_toolsFound) {
        return;
    }
    // Whether an adapter qualifies, chosen or not: the choice is the user's to change.
    if (m_adapters.Count() == 0) {
        m_window.EnableSet(false);
    } else if (!m_ready) {
        m_ready = m_session.BecomeReady(*this);
    } else {
        m_window.EnableSet(true);
    }
}

void CAssignDlg::OnBatchRunning(bool running, std::function<void()> end) {
    m_endBatch = running ? std::move(end) : nullptr;
    if (!running && !m_running && std::exchange(m_adaptersChanged, false)) {
        OnAdaptersChanged();
    }
}

void CAssignDlg::StoreLocalAddresses(const std::vector<Ipv4>& addresses) {
    // The table has room for five; ForRun never gives more.
    const std::size_t count = (std::min)(addresses.size(), m_localAddr.size());
    for (std::size_t i = 0; i < count; ++i) {
        m_localAddr[i] = FormatIpv4(addresses[i]);
    }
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

void CAssignDlg::OnSet() {
    if (m_running) {
        return; // one run at a time; Set is disabled meanwhile, Enter may still come
    }
    m_running = true;
    m_window.EnableSet(false);
    AssignmentOutcome refused = AssignmentOutcome::InvalidMac;
    std::optional<AssignmentRequest> request = MakeRequest(refused);
    if (!request) {
        EndRun(refused);
        return;
    }
    m_lastTarget = request->target;
    m_stop = std::make_unique<StopToken>();
    request->stop = m_stop.get();
    try {
        m_worker = std::thread(&CAssignDlg::Work, this, *request);
    } catch (const std::system_error&) {
        // The system is out of threads: the run goes on this thread, the window waiting for
        // it as a window once did; its news is shown as it ends.
        Work(*std::move(request));
        OnRunNews();
    }
}

std::optional<AssignmentRequest> CAssignDlg::MakeRequest(AssignmentOutcome& outcome) {
    // A failed exchange has already said why; the run goes on with what was stored, and the
    // hardware-address check then rejects the over-long field.
    UpdateData(true);
    m_clearsAfterRun = m_clearAfterSet != 0;
    const std::optional<MacAddress> mac = MacOfFields(m_macOctet);
    if (!mac) {
        ::ShowStringBox(m_window.Boxes(), IDS_INVALID_MAC, kWarningBox);
        outcome = AssignmentOutcome::InvalidMac;
        return std::nullopt;
    }
    if (m_window.IsIpAddressBlank()) {
        m_window.SetFocusTo(IDC_IPADDRESS);
        outcome = AssignmentOutcome::BlankAddress;
        return std::nullopt;
    }
    AssignmentRequest request;
    request.mac = *mac;
    request.target = FromOctets(m_window.IpAddress());
    // The chosen adapters, the likeliest for the wanted address first.
    request.adapters = m_adapters.ForRun(request.target, kMaxLocalAddresses);
    StoreLocalAddresses(request.adapters);
    return request;
}

void CAssignDlg::Work(AssignmentRequest request) {
    AssignmentResult result;
    {
        // A request to end the process (a termination signal) stops the run as the exit
        // question's Yes does, and takes effect once what the run added is gone.
        const DeferredTermination deferTermination(m_stop.get());
        result = m_session.Assign(request, m_workerSink);
    }
    Tell(result);
}

void CAssignDlg::Tell(RunNews news) {
    {
        const std::lock_guard lock(m_newsLock);
        m_news.push_back(std::move(news));
    }
    m_window.PostRunNews();
}

void CAssignDlg::OnRunNews() {
    // A box shown for an earlier event runs a loop of its own, which may call here again: the
    // news waits there, so that each event is shown whole, and in order, after the one before.
    if (m_showingNews) {
        return;
    }
    m_showingNews = true;
    for (;;) {
        std::optional<RunNews> news;
        {
            const std::lock_guard lock(m_newsLock);
            if (m_news.empty()) {
                break;
            }
            news = std::move(m_news.front());
            m_news.pop_front();
        }
        if (const auto* event = std::get_if<ProgressEvent>(&*news)) {
            OnProgress(*event);
        } else {
            // The worker told its end last: it has returned, or is about to.
            if (m_worker.joinable()) {
                m_worker.join();
            }
            EndRun(std::get<AssignmentResult>(*news).outcome);
        }
    }
    m_showingNews = false;
}

void CAssignDlg::EndRun(AssignmentOutcome outcome) {
    m_lastOutcome = outcome;
    m_window.EnableSet(true);
    m_running = false;
    m_clearsAfterRun = false;
    if (std::exchange(m_adaptersChanged, false)) {
        OnAdaptersChanged();
    }
    if (std::exchange(m_closing, false) && UpdateData(true)) {
        m_window.EndDialog(kDialogOk);
    }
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
    if (m_closing) {
        return; // Yes has been said: the window closes as soon as the run has stopped
    }
    if (::ShowStringBox(m_window.Boxes(), IDS_CONFIRM_EXIT, kExitQuestionBox) != BoxResult::Yes) {
        return;
    }
    // The run may have ended while the question was up.
    if (m_running) {
        m_closing = true;
        m_stop->RequestStop();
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
    if (command == IDM_FINDDEVICES && m_window.CanFindDevices()) {
        m_window.ShowDeviceWindow();
        return true;
    }
    if (const std::optional<bool> chosen = m_adapters.Toggle(command)) {
        m_window.CheckSystemMenuEntry(command, *chosen);
        return true;
    }
    return false;
}

void CAssignDlg::ClearDeviceFields() {
    for (int field = 0; field < kOctetFieldCount; ++field) {
        m_window.SetOctetText(field, {});
    }
    m_window.SetFocusTo(IDC_OCTET1);
}

std::optional<std::string> CAssignDlg::DevicePage() const {
    if (m_running || (m_lastOutcome != AssignmentOutcome::Complete &&
                      m_lastOutcome != AssignmentOutcome::AlreadySet)) {
        return std::nullopt;
    }
    return DevicePageAddress(m_lastTarget);
}

void CAssignDlg::UseDevice(const DevicePick& pick) {
    for (int field = 0; field < kOctetFieldCount; ++field) {
        char octet[3];
        std::snprintf(octet, sizeof octet, "%02X", pick.mac[static_cast<std::size_t>(field)]);
        m_window.SetOctetText(field, octet);
    }
    if (pick.address) {
        m_window.SetIpAddress(ToOctets(*pick.address));
    }
    m_window.SetFocusTo(IDC_IPADDRESS);
}

std::span<const std::string> CAssignDlg::LocalAddresses() const {
    return {m_localAddr.data(), static_cast<std::size_t>(m_localAddrCount)};
}
