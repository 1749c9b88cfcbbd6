#pragma once

#include "assign/assignment_procedure.h"
#include "assign/assignment_session.h"
#include "assign/mac_address.h"
#include "assign/progress.h"
#include "assign/status_log.h"
#include "net/local_addresses.h"
#include "ui/adapter_menu.h"

#include <array>
#include <span>
#include <string>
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
class CAssignDlg final : private ProgressSink {
public:
    CAssignDlg(DialogWindow& window, SystemServices& services);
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
    // chosen, the likeliest for the wanted address first; returns how it ended.
    AssignmentOutcome OnSet();
    // The change notification of octet field `field` (0 to 5).
    void OnChangeOctet(int field) { AdvanceOnFull(field); }
    // The user changed octet field `field` to `text` by hand. More than the field's two hex
    // digits come from a MAC address pasted or dropped there, or typed with its separators: its
    // digits fill the fields from this one on, two each, the separators skipped, and every field
    // that fills moves the focus on as typing would. Digits beyond the last field are dropped.
    // False, and nothing changed, when `text` is a field's own or holds other characters.
    bool OnOctetEdited(int field, std::string_view text);
    void AdvanceOnFull(int field);
    void ConfirmExit();
    void OnOK() {}
    void OnCancel() { ConfirmExit(); }
    void OpenHelpPage();
    void OpenRegisterPage();
    // F1: the help page shipped with the program.
    void OnHelp();
    // True when the command was the About command or an entry of the Adapters submenu and has
    // been handled; any other command is left to the toolkit's default processing.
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

private:
    // Shows one step of the session: its lines and boxes, and what it means for the controls.
    void OnProgress(const ProgressEvent& event) override;
    // One press of Set between disabling and enabling it again.
    AssignmentOutcome Set();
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
    bool m_adaptersChanged = false; // and the interfaces changed meanwhile
};
