/*
 * Shows the main dialog in Qt and passes what the user does to a CAssignDlg, which decides what
 * happens and calls back here to read or change the controls. The constructor builds the controls
 * without connecting them; Attach supplies the behaviour and connects them, so it has to come
 * before DoModal or FollowAdapters. Work that must wait for a keystroke to finish, or that comes
 * from the run's worker thread, is queued to the window's event loop. The device and batch windows
 * are made when first needed and then kept.
 */
#include "ui/qt/main_dialog.h"

#include "net/interface_changes_linux.h"
#include "net/maker_registry.h"
#include "ui/assign_dlg.h"
#include "ui/dialog_ids.h"
#include "ui/qt/about_box.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/batch_window.h"
#include "ui/qt/device_window.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/octet_validator.h"
#include "ui/qt/status_list_box.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QUrl>

#include <utility>

namespace {

// The status list's font: a 14-pixel character cell.
constexpr int kListCellHeight = 14;

// Positions of the six fields and of the five hyphens between them, in dialog units.
constexpr std::array<int, kOctetFieldCount> kOctetX{23, 56, 90, 124, 158, 192};
// A field is 18 units wide and a hyphen 8: the first field ends at 41, its hyphen spans 44 to 52,
// and the second field starts at 56.
constexpr std::array<int, kOctetFieldCount - 1> kHyphenX{44, 78, 112, 146, 180};

// The length is passed along because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "Courier New" where the system has it, else its fixed-pitch font, sized so that a
// character cell is at most kListCellHeight pixels high.
QFont StatusListFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    // QFontInfo describes the font the system really matched, which may be a substitute for the
    // one asked for.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // A font's height covers ascent and descent and can exceed its pixel size, so the size is
    // lowered from 14 until the height fits. If nothing fits, the loop ends with 2 pixels.
    for (int pixels = kListCellHeight; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= kListCellHeight) {
            break;
        }
    }
    return font;
}

QGroupBox* GroupBox(const QString& title, const QRect& geometry, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setGeometry(geometry);
    // Keeps the frame out of the tab order and stops a click on it from taking the focus from a
    // field.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLabel* CentredText(const QString& text, const QRect& geometry, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing whether a caption is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(geometry);
    return label;
}

// Names a control for assistive technology by its caption and says what it does.
void Describe(QAbstractButton* control, const QString& description) {
    // The caption is read here, so it must be set before this call; its "&" marks are dropped so
    // that they do not get into the spoken name.
    control->setAccessibleName(QString(control->text()).remove(QLatin1Char('&')));
    control->setAccessibleDescription(description);
}

QPushButton* PushButton(const QString& text, const QRect& geometry, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    // While such a button has the focus, Enter presses it rather than the dialog's default button.
    button->setAutoDefault(true);
    return button;
}

} // namespace

MainDialog::MainDialog(MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_boxes(boxes) {
    setObjectName(QStringLiteral("assignDialog"));
    setWindowTitle(QStringLiteral("Ostrel Quillon"));
    // The font comes first: the window's size and the controls' positions are worked out from its
    // dialog units, and the controls inherit it.
    setFont(DialogTemplateFont());
    setFixedSize(DialogUnits(font()).Size(271, 271));
    CreateControls();

    m_systemMenu = new QMenu(this);
    QAction* close = m_systemMenu->addAction(QStringLiteral("&Close"));
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(close, &QAction::triggered, this, &QWidget::close);

    // Works while the menu is closed; the shortcut on the menu entry shows the keys beside it.
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

// Defaulted here, where the types held through unique_ptr are complete, as deleting them requires.
MainDialog::~MainDialog() = default;

void MainDialog::CreateControls() {
    const DialogUnits du(font());

    // Controls in template order: that is also the tab order.
    for (std::size_t field = 0; field < m_octets.size(); ++field) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("octet%1").arg(field + 1));
        edit->setGeometry(du.Rect(kOctetX[field], 37, 18, 14));
        auto* validator = new OctetValidator(edit);
        edit->setValidator(validator);
        // A screen reader meets six fields with no caption of their own.
        edit->setAccessibleName(
            QStringLiteral("MAC address, part %1 of %2").arg(field + 1).arg(kOctetFieldCount));
        edit->setAccessibleDescription(
            QStringLiteral("Two hexadecimal digits of the device's MAC address"));
        // The validator keeps the limit: a QLineEdit's own would cut a pasted address short
        // before anyone saw it.
        connect(edit, &QLineEdit::textChanged, validator, &OctetValidator::Remember);
        m_octets[field] = edit;
        m_octetValidators[field] = validator;
    }
    m_ipAddress = new IpAddressEdit(this);
    m_ipAddress->setObjectName(QStringLiteral("ipAddress"));
    m_ipAddress->setAccessibleName(QStringLiteral("IP address"));
    m_ipAddress->setAccessibleDescription(
        QStringLiteral("The IPv4 address the device should take, in four parts"));
    m_ipAddress->setGeometry(du.Rect(23, 72, 91, 15));

    m_setButton = PushButton(QStringLiteral("Set"), du.Rect(148, 64, 45, 28), this);
    // Enter presses Set unless another auto-default button has the focus.
    m_setButton->setDefault(true);
    Describe(m_setButton, QStringLiteral("Gives the device the IP address, then lists each step"));
    m_closeButton = PushButton(QStringLiteral("Close"), du.Rect(192, 238, 50, 14), this);
    Describe(m_closeButton, QStringLiteral("Ends the program, after asking"));

    m_statusList = new StatusListBox(this);
    m_statusList->setObjectName(QStringLiteral("statusList"));
    m_statusList->setGeometry(du.Rect(11, 125, 249, 93));

    // The boxes are collected so that they can be lowered at the end: made after the fields and
    // buttons, they would otherwise lie on top of them.
    std::vector<QGroupBox*> groups{
        GroupBox({}, du.Rect(7, 18, 257, 94), this),
        GroupBox(QStringLiteral("Status"), du.Rect(7, 114, 257, 108), this),
        GroupBox(QStringLiteral("Client's MAC Address"), du.Rect(15, 25, 204, 33), this),
        GroupBox(QStringLiteral("IP Address"), du.Rect(15, 61, 107, 31), this)};
    for (const int x : kHyphenX) {
        CentredText(QStringLiteral("-"), du.Rect(x, 39, 8, 8), this);
    }
    m_clearAfterSet =
        new QCheckBox(QStringLiteral("Clear MAC and IP address when setting complete"), this);
    m_clearAfterSet->setObjectName(QStringLiteral("clearAfterSet"));
    m_clearAfterSet->setGeometry(du.Rect(17, 97, 171, 10));
    Describe(m_clearAfterSet,
             QStringLiteral("Empties the fields after a device has taken its address"));
    groups.push_back(GroupBox({}, du.Rect(7, 221, 257, 43), this));
    m_helpButton =
        PushButton(QStringLiteral("Click Here for online help !"), du.Rect(29, 228, 137, 14), this);
    m_registerButton = PushButton(QStringLiteral("Click Here to register  your Vantrix !"),
                                  du.Rect(29, 246, 138, 14), this);
    Describe(m_helpButton, QStringLiteral("Opens the online help in the web browser"));
    Describe(m_registerButton,
             QStringLiteral("Opens the product registration page in the web browser"));
    CentredText(QStringLiteral("Input MAC address and IP address then press 'Set'"),
                du.Rect(12, 7, 252, 8), this);

    // Group boxes only frame the controls: keep them beneath, out of the way of clicks.
    for (QGroupBox* group : groups) {
        group->lower();
    }
}

// Call once, before anything that reaches the behaviour: a second call would connect every signal
// twice. `dlg` is only pointed to, so it must outlive its use here.
void MainDialog::Attach(CAssignDlg& dlg) {
    m_dlg = &dlg;
    ConnectControls();
    m_statusList->OfferPage([this] { return m_dlg->DevicePage(); },
                            [this](const std::string& page) { OpenUrl(page); });
}

void MainDialog::FollowAdapters() {
    // Held as a member because the notifier goes on watching its descriptor after this method
    // returns.
    m_interfaceChanges = std::make_unique<InterfaceChanges>();
    if (m_interfaceChanges->Descriptor() < 0) {
        return; // the adapters stay as start-up found them
    }
    // The notifier calls back on the window's own thread, so the behaviour can be called directly.
    auto* notifier =
        new QSocketNotifier(m_interfaceChanges->Descriptor(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        // A burst of notifications (link up, carrier, address) is read at once: one reading of
        // the adapters for all that has come so far.
        if (m_interfaceChanges->Drain()) {
            m_dlg->OnAdaptersChanged();
        }
    });
}

void MainDialog::ConnectControls() {
    for (std::size_t field = 0; field < m_octets.size(); ++field) {
        // textChanged also fires when the program sets the text, so the behaviour hears of each
        // change to a field, its own included.
        connect(m_octets[field], &QLineEdit::textChanged, this,
                [this, field] { m_dlg->OnChangeOctet(static_cast<int>(field)); });
        // Only edits by the user: the dialog's own SetOctetText does not come back here. Queued,
        // so that the field has finished the edit, and announced it, before the fields change.
        connect(m_octets[field], &QLineEdit::textEdited, this, [this, field](const QString& text) {
            // The text is copied into the call, because the signal's reference is gone by the time
            // the call runs. It is the text as of that edit, even if the field has changed since.
            QMetaObject::invokeMethod(
                this,
                [this, field, typed = text.toStdString()] {
                    m_dlg->OnOctetEdited(static_cast<int>(field), typed);
                },
                Qt::QueuedConnection);
        });
    }
    connect(m_setButton, &QPushButton::clicked, this, [this] { m_dlg->OnSet(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { m_dlg->ConfirmExit(); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] { m_dlg->OpenHelpPage(); });
    connect(m_registerButton, &QPushButton::clicked, this, [this] { m_dlg->OpenRegisterPage(); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { m_dlg->OnHelp(); });
}

void MainDialog::InitDialog() {
    // On false the focus stays where the behaviour has put it.
    if (m_dlg->OnInitDialog()) {
        SetFocusTo(IDC_OCTET1);
    }
}

void MainDialog::CentreOnScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    // move() places the frame's corner and not the client area's, so the frame's rectangle is the
    // one to centre.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

int MainDialog::DoModal() {
    // Centred first, so that the boxes of the start-up come up where the window will.
    CentreOnScreen();
    // Runs before exec shows the window, so the fields are already set up when it appears. The
    // value returned is the one given to EndDialog.
    InitDialog();
    return exec();
}

QLineEdit* MainDialog::OctetField(int field) const {
    // at() throws for a field out of range; a negative number turns into a huge index and throws
    // as well.
    return m_octets.at(static_cast<std::size_t>(field));
}

// Maps a dialog id to its widget, trying the six MAC fields first. An id without a widget here
// gives null, which callers must check.
QWidget* MainDialog::Control(int controlId) const {
    for (int field = 0; field < kOctetFieldCount; ++field) {
        if (kOctetFieldIds[static_cast<std::size_t>(field)] == controlId) {
            return OctetField(field);
        }
    }
    switch (controlId) {
    case IDC_IPADDRESS:
        return m_ipAddress;
    case IDC_SET:
        return m_setButton;
    case IDC_STATUS_LIST:
        return m_statusList;
    case IDC_CLOSE:
        return m_closeButton;
    case IDC_CLEAR_AFTER_SET:
        return m_clearAfterSet;
    case IDC_HELP_PAGE:
        return m_helpButton;
    case IDC_REGISTER_PAGE:
        return m_registerButton;
    default:
        return nullptr;
    }
}

bool MainDialog::AppendSystemMenuEntry(unsigned commandId, std::string_view text) {
    QAction* separator = m_systemMenu->addSeparator();
    // The first separator marks where the appended entries begin, and InsertSystemSubmenu puts its
    // submenus ahead of it. Later calls leave the mark alone.
    if (m_appendedEntries == nullptr) {
        m_appendedEntries = separator;
    }
    QAction* entry = m_systemMenu->addAction(FromUtf8(text));
    connect(entry, &QAction::triggered, this,
            [this, commandId] { m_dlg->OnSysCommand(commandId); });
    return true;
}

bool MainDialog::InsertSystemSubmenu(std::string_view title, std::span<const MenuEntry> entries) {
    auto* submenu = new QMenu(FromUtf8(title), m_systemMenu);
    FillSubmenu(submenu, entries);
    m_submenus[std::string(title)] = submenu;
    // Both go in before the same action, so the separator ends up above the submenu. With one
    // entry appended, the menu reads Close, separator, submenu, separator, entry. With no entry
    // appended yet the mark is null, and Qt adds both at the end.
    m_systemMenu->insertSeparator(m_appendedEntries);
    m_systemMenu->insertMenu(m_appendedEntries, submenu);
    return true;
}

// Refills the submenu in place, so it keeps its position in the menu; a title not known yet is
// inserted as new.
bool MainDialog::ReplaceSystemSubmenu(std::string_view title, std::span<const MenuEntry> entries) {
    const auto known = m_submenus.find(title);
    if (known == m_submenus.end()) {
        return InsertSystemSubmenu(title, entries);
    }
    // The entries are forgotten before clear(), which deletes the actions the menu owns; otherwise
    // m_checkableEntries would keep pointers to deleted actions.
    for (QAction* action : known->second->actions()) {
        std::erase_if(m_checkableEntries,
                      [action](const auto& entry) { return entry.second == action; });
    }
    known->second->clear();
    FillSubmenu(known->second, entries);
    return true;
}

void MainDialog::FillSubmenu(QMenu* submenu, std::span<const MenuEntry> entries) {
    for (const MenuEntry& entry : entries) {
        // An interface's name is no mnemonic: "&" stands for itself.
        QAction* action = submenu->addAction(
            FromUtf8(entry.text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        action->setChecked(entry.checked);
        const unsigned commandId = entry.commandId;
        // The command id is captured by value, since `entry` belongs to the caller's span and does
        // not last until the click.
        connect(action, &QAction::triggered, this, [this, action, commandId](bool checked) {
            // Qt has already flipped the mark; the behaviour decides it instead.
            action->setChecked(!checked);
            // Comes after the mark is put back, so a CheckSystemMenuEntry call made from here has
            // the last word. Nothing uses `action` afterwards, as the behaviour may replace the
            // submenu and so delete it.
            m_dlg->OnSysCommand(commandId);
        });
        // Should two entries share a command id, the later one is the one CheckSystemMenuEntry
        // finds.
        m_checkableEntries[commandId] = action;
    }
    // An empty submenu is greyed out, and a later refill with entries enables it again.
    submenu->setEnabled(!entries.empty());
}

// An id with no checkable entry is ignored.
void MainDialog::CheckSystemMenuEntry(unsigned commandId, bool checked) {
    if (const auto entry = m_checkableEntries.find(commandId); entry != m_checkableEntries.end()) {
        entry->second->setChecked(checked);
    }
}

void MainDialog::SetWindowIcons() {
    setWindowIcon(ApplicationIcon());
}

// Returns how many whole lines the list can show: a height of 100 with lines of 14 gives 7. The
// font is set first because the line height depends on it.
int MainDialog::InitStatusList() {
    m_statusList->ResetContent();
    m_statusList->SetListFont(StatusListFont(), kListCellHeight);
    return m_statusList->ClientHeight() / m_statusList->LineHeight();
}

StatusListView& MainDialog::StatusList() {
    return *m_statusList;
}

std::string MainDialog::OctetText(int field) const {
    return OctetField(field)->text().toStdString();
}

int MainDialog::OctetLength(int field) const {
    return static_cast<int>(OctetField(field)->text().size());
}

// Setting the text fires textChanged but not textEdited, so this leads to OnChangeOctet and not to
// OnOctetEdited.
void MainDialog::SetOctetText(int field, std::string_view text) {
    OctetField(field)->setText(FromUtf8(text));
}

void MainDialog::LimitOctetText(int field, int maxChars) {
    // The limit goes to the validator, as CreateControls explains, and not to the field's own
    // maximum length.
    m_octetValidators.at(static_cast<std::size_t>(field))->SetLimit(maxChars);
}

bool MainDialog::IsClearAfterSetChecked() const {
    return m_clearAfterSet->isChecked();
}

void MainDialog::SetClearAfterSetChecked(bool checked) {
    m_clearAfterSet->setChecked(checked);
}

bool MainDialog::IsIpAddressBlank() const {
    return m_ipAddress->IsBlank();
}

std::array<std::uint8_t, 4> MainDialog::IpAddress() const {
    return m_ipAddress->Address();
}

void MainDialog::ClearIpAddress() {
    m_ipAddress->ClearAddress();
}

void MainDialog::SetIpAddress(const std::array<std::uint8_t, 4>& address) {
    m_ipAddress->SetAddress(address);
}

void MainDialog::ShowDeviceWindow() {
    // Without a search there is nothing to list, so the request does nothing.
    if (m_deviceSearch == nullptr) {
        return;
    }
    if (!m_deviceWindow) {
        // The window has both a parent and an owning pointer, yet is deleted once: members are
        // destroyed before the QDialog base, and a destroyed child leaves its parent's list.
        m_deviceWindow = std::make_unique<DeviceWindow>(
            *m_deviceSearch, InstalledMakerRegistry(),
            [this](const DevicePick& pick) {
                if (m_dlg != nullptr) {
                    m_dlg->UseDevice(pick);
                    // The device window stays open, so the main dialog is brought forward to show
                    // the device taken over.
                    activateWindow();
                }
            },
            [this](const std::string& page) { OpenUrl(page); }, this);
        m_deviceWindow->OfferBatch(
            [this](std::vector<BatchPick> picks) { ShowBatchWindow(std::move(picks)); });
    }
    m_deviceWindow->ShowAndSearch();
}

void MainDialog::ShowBatchWindow(std::vector<BatchPick> picks) {
    if (m_dlg == nullptr) {
        return;
    }
    if (!m_batchWindow) {
        // File dialogs supplied earlier are kept; only without them are the system's created and
        // owned here. The batch window gets them when it is built, so supplying others later has
        // no effect on it.
        if (m_batchFiles == nullptr) {
            m_systemFileDialogs = std::make_unique<QtBatchFileDialogs>();
            m_batchFiles = m_systemFileDialogs.get();
        }
        // The session and the file dialogs exist before the window because it is built on
        // references to them; they must last as long as it does.
        m_batchSession = std::make_unique<DialogBatchSession>(*m_dlg);
        m_batchWindow =
            std::make_unique<BatchWindow>(*m_batchSession, m_boxes, *m_batchFiles, this);
    }
    m_batchWindow->ShowPicks(std::move(picks));
}

// An id that Control does not know leaves the focus where it is.
void MainDialog::SetFocusTo(int controlId) {
    if (QWidget* control = Control(controlId)) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

void MainDialog::PostFocusNext() {
    // Queued, so that the field finishes the keystroke that filled it before the focus moves.
    QMetaObject::invokeMethod(
        this, [this] { focusNextChild(); }, Qt::QueuedConnection);
}

void MainDialog::EnableSet(bool enable) {
    // This is the dialog's own record of its focused child, so it holds even while another window
    // is active.
    if (!enable && focusWidget() == m_setButton) {
        // Qt would hand the focus of a button being disabled on to the next control, where
        // Enter then does something else; the dialog holds it meanwhile, which is no control
        // and is where Qt puts it back when a box closes.
        setFocus(Qt::OtherFocusReason);
        m_setLostFocus = true;
    }
    m_setButton->setEnabled(enable);
    // Set gets its focus back unless the run has put the focus somewhere itself.
    if (enable && std::exchange(m_setLostFocus, false) && focusWidget() == this) {
        // Only now, after setEnabled, since a disabled button cannot take the focus. If the user
        // or the run has moved the focus meanwhile, it stays there.
        m_setButton->setFocus(Qt::OtherFocusReason);
    }
    // Painted now, so that the button shows its state at once whatever comes next.
    m_setButton->repaint();
}

void MainDialog::OpenUrl(std::string_view address) {
    // fromUserInput also accepts an address without a scheme and supplies one.
    QDesktopServices::openUrl(QUrl::fromUserInput(FromUtf8(address)));
}

void MainDialog::ShowAboutBox() {
    // The box lives on the stack, and exec returns only when it has been closed.
    CAboutBox about(this, [this] { m_dlg->OnHelp(); });
    about.exec();
}

void MainDialog::EndDialog(int result) {
    // The base class is called directly: accept and reject are overridden to ask the behaviour,
    // and going through them would lead back to it instead of closing.
    QDialog::done(result);
}

void MainDialog::PostRunNews() {
    // Queued to this window's thread, whichever thread posts: the run's worker.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_dlg != nullptr) {
                m_dlg->OnRunNews();
            }
        },
        Qt::QueuedConnection);
}

// Does not close the dialog by itself: the behaviour decides, and closes it through EndDialog.
void MainDialog::accept() {
    if (m_dlg != nullptr) {
        m_dlg->OnOK();
    }
}

// Escape and closing the window both end up here, since QDialog turns a close into a reject. If
// the behaviour leaves the dialog visible, the close is ignored.
void MainDialog::reject() {
    if (m_dlg != nullptr) {
        m_dlg->OnCancel();
    }
}

// Reached also from child widgets that leave a right click unhandled, such as the parts of the IP
// address.
void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
    ShowSystemMenu(event->globalPos());
}

void MainDialog::ShowSystemMenu(const QPoint& globalPosition) {
    // Waits until the menu closes; a chosen entry runs through its triggered connection.
    m_systemMenu->exec(globalPosition);
}
