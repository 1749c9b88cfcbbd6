#pragma once

#include "assign/assignment_procedure.h"
#include "assign/assignment_session.h"
#include "assign/mac_address.h"
#include "assign/progress.h"
#include "net/local_addresses.h"
#include "ui/adapter_menu.h"
#include "ui/device_finder.h"
#include "ui/status_log.h"

#include "assign/stop_token.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

class DialogWindow;
class SystemServices;

// Whether a character typed into a MAC field goes in: a hex digit, in either case (the field
// shows it upper case). A separator typed between the groups of a MAC, and anything else, is
// skipped, so that a MAC typed whole runs through the fields as they fill.
bool IsOctetCharacter(char32_t character);

// The main dialog's behaviour, once for every toolkit: a client of the engine's session, whose
// start-up it runs and whose progress it shows, and which it hands one request per press of
// Set; the octet fields' move on, leaving, the web pages and the About command. The toolkit
// layer realises the controls (DialogWindow) and forwards its events to the handlers below.
// Everything here runs on the window's thread except the assignment itself, which runs on a
// worker of its own so that the window keeps answering: its events come back through the
// window's queue (DialogWindow::PostRunNews) and are shown one by one, in order, each with its
// lines, boxes and focus as they come.
class CAssignDlg final : private ProgressSink {
public:
    CAssignDlg(DialogWindow& window, SystemServices& services);
    // A run still under way is stopped as after Ctrl+C and waited for.
    ~CAssignDlg() override;
    CAssignDlg(const CAssignDlg&) = delete;
    CAssignDlg& operator=(const CAssignDlg&) = delete;

    // Start-up, called once the controls exist and before the window is first shown. True:
    // the focus goes to the first tab stop, the first MAC field.
    bool OnInitDialog();

    // Copies the fields and the check box to the members (`save`) or back. A save fails, with
    // a box and the focus on the field, when a field holds more than two characters.
    bool UpdateData(bool save);

    // Handlers of the window's events.
    // Set: one assignment through the adapters start-up found and the Adapters submenu leaves
    // chosen, the likeliest for the wanted address first. Set is disabled until the run ends;
    // fields that make no request end it at once, without a worker. Nothing while a run is on.
    void OnSet();
    // On the window's thread, after PostRunNews: shows what the run reported since, and its
    // end. While a box it shows is up, news that comes meanwhile waits for the box to close.
    void OnRunNews();
    // The change notification of octet field `field` (0 to 5).
    void OnChangeOctet(int field) { AdvanceOnFull(field); }
    // The user changed octet field `field` to `text` by hand. More than the field's two hex
    // digits come from a MAC address pasted or dropped there, or typed with its separators: its
    // digits fill the fields from this one on, two each, the separators skipped, and every field
    // that fills moves the focus on as typing would. Digits beyond the last field are dropped.
    // False, and nothing changed, when `text` is a field's own or holds other characters.
    bool OnOctetEdited(int field, std::string_view text);
    void AdvanceOnFull(int field);
    // Esc, Close, the close box, Alt+F4: the exit question; Yes closes the window, and during
    // a run stops it first (as Ctrl+C would: at its next step, what it added removed) and
    // closes once it has ended. No lets the run go on.
    void ConfirmExit();
    void OnOK() {}
    void OnCancel() { ConfirmExit(); }
    void OpenHelpPage();
    void OpenRegisterPage();
    // F1: the help page shipped with the program.
    void OnHelp();
    // True when the command was the About or Find devices command or an entry of the Adapters
    // submenu and has been handled; any other command is left to the toolkit's default processing.
    bool OnSysCommand(unsigned commandId);
    // The computer's interfaces changed (an adapter came, went or changed its address): the
    // adapters and the Adapters submenu are read afresh, the user's choices kept by name, one
    // status line written per adapter that changed, and Set enabled once an adapter qualifies
    // and the tools were found, also after start-up found none. A change during a run applies
    // after it. Nothing happens when start-up could not read the host name.
    void OnAdaptersChanged();

    // Appends a line to the status list; an alert also shows it in a warning box.
    void AddStatus(std::string_view text, bool alert) { m_statusLog.AddStatus(text, alert); }
    // Empties the six octet fields and puts the focus on the first.
    void ClearDeviceFields();
    // A device picked in the device window: its MAC into the six fields, its address (or the
    // one suggested) into the IP field when there is one, and the focus on that field.
    void UseDevice(const DevicePick& pick);

    // The device window's batch runs its devices through this dialog's session: while one
    // runs, adapter changes wait for its end as they wait for a run's, and the destructor
    // first ends it through `end` (stopped as its Stop does, and waited for).
    const AssignmentSession& Session() const { return m_session; }
    void OnBatchRunning(bool running, std::function<void()> end = {});

    // Read-only views of the working state.
    // The table of local addresses: after start-up the first five adapters in the system's
    // order, after a press of Set the ones its request named, in the order to try them.
    std::span<const std::string> LocalAddresses() const;
    // The adapters start-up found, with the user's choice of them.
    const AdapterMenu& Adapters() const { return m_adapters; }
    // Every address of this computer start-up found, with its prefix, usable or not: a wanted
    // address is checked against them.
    const std::vector<LocalSubnet>& OwnSubnets() const { return m_session.Readiness().ownSubnets; }
    const std::string& ToolDir() const { return m_session.Readiness().toolDir; }
    // What start-up found will not work for this user, as written under "Ready!".
    const std::vector<std::string>& StartUpWarnings() const {
        return m_session.Readiness().warnings;
    }
    const MacOctets& MacOctetTexts() const { return m_macOctet; }
    bool ClearAfterSet() const { return m_clearAfterSet != 0; }
    int VisibleLines() const { return m_statusLog.VisibleLines(); }
    // An assignment runs, from the press of Set until its end has been shown.
    bool Running() const { return m_running; }
    // How the last Set ended; nothing before the first one ended.
    std::optional<AssignmentOutcome> LastOutcome() const { return m_lastOutcome; }
    // The web page of the device the last run gave its address to ("http://192.0.2.50/"), when
    // that run ended COMPLETE or found the device already there; nothing otherwise.
    std::optional<std::string> DevicePage() const;

private:
    // What the worker hands the window: an event of the run, or its end.
    using RunNews = std::variant<ProgressEvent, AssignmentResult>;
    // The worker's sink: each event is queued for the window's thread.
    class WorkerSink final : public ProgressSink {
    public:
        explicit WorkerSink(CAssignDlg& dlg) : m_dlg(dlg) {}
        void OnProgress(const ProgressEvent& event) override { m_dlg.Tell(event); }

    private:
        CAssignDlg& m_dlg;
    };

    // Shows one step of the session: its lines and boxes, and what it means for the controls.
    void OnProgress(const ProgressEvent& event) override;
    // The request of one press of Set; nothing, with its box or focus, when the fields make
    // none, and `outcome` says why.
    std::optional<AssignmentRequest> MakeRequest(AssignmentOutcome& outcome);
    // The worker's whole work: the run, then its end, both told to the window.
    void Work(AssignmentRequest request);
    // Queues `news` for the window's thread and has the window call OnRunNews.
    void Tell(RunNews news);
    // The run is over: Set back, what waited for the end, and the close Yes asked for.
    void EndRun(AssignmentOutcome outcome);
    void StoreLocalAddresses(const std::vector<Ipv4>& addresses);

    DialogWindow& m_window;
    SystemServices& m_services;
    AssignmentSession m_session;

    AdapterMenu m_adapters; // the choice lasts while the window is open
    std::array<std::string, kMaxLocalAddresses> m_localAddr;
    int m_localAddrCount = 0;
    StatusLog m_statusLog; // holds m_visibleLines
    MacOctets m_macOctet;
    int m_clearAfterSet = 0;

    bool m_watching = false;        // start-up read the host name: adapter changes count
    bool m_toolsFound = false;      // as start-up found them
    bool m_ready = false;           // "Ready!" has been written
    bool m_running = false;         // an assignment runs
    bool m_clearsAfterRun = false;  // and clears the fields once the device holds the address
    std::function<void()> m_endBatch; // set while the device window's batch runs
    bool m_adaptersChanged = false; // and the interfaces changed meanwhile
    bool m_closing = false;         // and the user said Yes to the exit question meanwhile
    bool m_showingNews = false;     // OnRunNews is showing news (maybe in a box's loop)
    std::optional<AssignmentOutcome> m_lastOutcome;
    Ipv4 m_lastTarget = 0; // the address the last run that got as far as a request was for

    // The run's stop token, made afresh for each run: a token once asked stays asked.
    std::unique_ptr<StopToken> m_stop;
    std::thread m_worker;
    std::mutex m_newsLock; // guards m_news, which the worker fills and the window empties
    std::deque<RunNews> m_news;
    WorkerSink m_workerSink{*this};
};
