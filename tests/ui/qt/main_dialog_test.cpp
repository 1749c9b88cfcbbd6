/*
 * Drives the main dialog as a user does, with real key and mouse events, and checks its fields,
 * focus, status lines, boxes, menus and accessibility. Services and message boxes are scripted and
 * recorded by the fixture, so a test sets the addresses or probe answers, calls Start, acts, and
 * then compares the recorded calls and texts. A run of Set works on its own thread and reports
 * through posted events, so FinishRun must come between starting a run and checking its outcome.
 * Tests that look into a running assignment hold it at a gate inside a ping.
 */
#include "dialog_fixture.h"
#include "support/mac_entry_cases.h"

#include "ui/dialog_ids.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/status_list_box.h"
#include "ui/web_pages.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

// Counts the paint events of the object it filters.
struct PaintCounter final : QObject {
    // Belongs to the test, and has to live as long as the filter is installed.
    int* count;
    explicit PaintCounter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
        *count += event->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to its object, so counting does not stop the painting.
        return false;
    }
};

// Takes the place of the web browser: records the addresses handed to it.
class UrlRecorder final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name, "Open", so it has to stay a slot of a Q_OBJECT
    // class.
    void Open(const QUrl& url) { urls.append(url); }
};

// Each test gets a fresh fixture from init but calls Start itself, so that it can script the
// services first.
class MainDialogTest final : public QObject {
    Q_OBJECT

private:
    DialogFixture m_d;

    QLineEdit* Octet(int field) const { return m_d.window->OctetField(field); }
    QLineEdit* IpField(int field) const { return m_d.window->IpAddressControl()->Field(field); }
    // Null when no widget of the application has the focus, for instance while its window is not
    // active.
    QWidget* Focus() const { return QApplication::focusWidget(); }

    // Fills the fields with a valid hardware address and an IP address, by typing.
    void FillFields() {
        Octet(0)->setFocus();
        TypeIntoFocus(QStringLiteral("001a2b3c4d5e192.0.2.77"));
    }

private slots:
    // Replaces the whole fixture, recorded boxes and calls included; cleanup has already dropped
    // the window and the behaviour in their proper order.
    void init() { m_d = DialogFixture{}; }
    void cleanup() {
        // The behaviour refers to the window, so it is destroyed first.
        m_d.dlg.reset();
        m_d.window.reset();
    }

    void startUpReady() {
        QVERIFY(m_d.Start());
        QCOMPARE(m_d.Lines().last(), QStringLiteral("Ready!"));
        QVERIFY(m_d.window->SetButton()->isEnabled());
        QVERIFY(m_d.window->ClearAfterSetBox()->isChecked());
        QCOMPARE(Focus(), Octet(0));
        QVERIFY(m_d.boxes.texts.empty());
        QCOMPARE(m_d.window->windowTitle(), QStringLiteral("Ostrel Quillon"));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(m_d.window->minimumSize(), m_d.window->maximumSize());
    }

    void startUpHostNameUnreadable() {
        m_d.services.hostNameKnown = false;
        std::vector<bool> windowVisibleAtBox;
        // Notes the window's visibility at the moment a box goes up; after Start it would be too
        // late to tell.
        m_d.boxes.onShow = [&](std::string_view) {
            windowVisibleAtBox.push_back(m_d.window->isVisible());
        };
        QVERIFY(m_d.Start());
        QCOMPARE(m_d.Lines(), QStringList{QStringLiteral("Hostname cannot be gotten")});
        QCOMPARE(m_d.boxes.texts, std::vector<std::string>{"Hostname cannot be gotten"});
        QCOMPARE(windowVisibleAtBox, std::vector<bool>{false}); // before the window is shown
        QVERIFY(!m_d.window->SetButton()->isEnabled());
        QVERIFY(m_d.services.calls == std::vector<std::string>{"discover"}); // no tool search
    }

    // Each row breaks one of the two things that start-up needs, so either alone must be enough to
    // keep Set disabled.
    void startUpNotReady_data() {
        QTest::addColumn<bool>("noAddress");
        QTest::addColumn<bool>("toolMissing");
        QTest::newRow("no address") << true << false;
        QTest::newRow("tool missing") << false << true;
    }

    void startUpNotReady() {
        QFETCH(bool, noAddress);
        QFETCH(bool, toolMissing);
        if (noAddress) {
            m_d.services.addresses.clear();
        }
        if (toolMissing) {
            m_d.services.missingToolLines = {"Cannot find route"};
        }
        QVERIFY(m_d.Start());
        // The next-step lines are left out, as they may stand between or after the two lines
        // compared here.
        const QStringList lines = m_d.LinesWithoutNextSteps();
        QVERIFY(lines.size() >= 2);
        QCOMPARE(
            lines.mid(lines.size() - 2),
            (QStringList{QStringLiteral("IP address or command lines needed are not available"),
                         QStringLiteral("Error !")}));
        QCOMPARE(m_d.boxes.texts, std::vector<std::string>{"Error !"});
        QCOMPARE(m_d.boxes.styles.at(0).icon, BoxIcon::Warning);
        QVERIFY(!m_d.window->SetButton()->isEnabled());

        // Set stays disabled for good: Enter in a field does nothing.
        Octet(0)->setFocus();
        // The addresses typed are valid, so if Enter does nothing, it is because Set is disabled
        // and not because the input was refused.
        FillFields();
        PressInFocus(Qt::Key_Return);
        QCOMPARE(m_d.LinesWithoutNextSteps(), lines);
        QVERIFY(!m_d.window->SetButton()->isEnabled());
    }

    void tabOrderFollowsTheTemplate() {
        QVERIFY(m_d.Start());
        // Twelve stops, with the IP address control counted once by its first field, and then the
        // first octet again to show that Tab wraps round.
        const std::vector<QWidget*> expected{Octet(0),
                                             Octet(1),
                                             Octet(2),
                                             Octet(3),
                                             Octet(4),
                                             Octet(5),
                                             IpField(0),
                                             m_d.window->SetButton(),
                                             m_d.window->CloseButton(),
                                             m_d.window->ClearAfterSetBox(),
                                             m_d.window->Control(IDC_HELP_PAGE),
                                             m_d.window->Control(IDC_REGISTER_PAGE),
                                             Octet(0)};
        // The first entry is where Start left the focus, so the loop presses Tab one time fewer
        // than there are entries: twelve for thirteen.
        std::vector<QWidget*> visited{Focus()};
        for (std::size_t step = 1; step < expected.size(); ++step) {
            PressInFocus(Qt::Key_Tab);
            visited.push_back(Focus());
        }
        QVERIFY(visited == expected);

        // The IP address control is one tab stop, whichever of its fields has the focus.
        IpField(2)->setFocus();
        PressInFocus(Qt::Key_Tab);
        QCOMPARE(Focus(), m_d.window->SetButton());
        IpField(2)->setFocus();
        // Qt reports Shift+Tab as a key of its own, Backtab, with Shift held.
        PressInFocus(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(Focus(), Octet(5));
        PressInFocus(Qt::Key_Tab);
        QCOMPARE(Focus(), IpField(0));

        // The status list is no tab stop; a click gives it the focus, for copying.
        QCOMPARE(m_d.window->StatusListControl()->focusPolicy(), Qt::ClickFocus);
        QTest::mouseClick(m_d.window->StatusListControl()->viewport(), Qt::LeftButton);
        QCOMPARE(Focus(), m_d.window->StatusListControl());
    }

    void typingUpperCasesAndMovesOnOnceTheKeystrokeIsDone() {
        QVERIFY(m_d.Start());
        // Keys are sent directly here because TypeIntoFocus runs the queued events after each one,
        // which would hide the moment before the focus moves.
        QTest::keyClick(Focus(), '1');
        QTest::keyClick(Focus(), 'a');
        QCOMPARE(Octet(0)->text(), QStringLiteral("1A"));
        QCOMPARE(Focus(), Octet(0)); // the move is queued, not made inside the keystroke
        ProcessQueuedEvents();
        QCOMPARE(Focus(), Octet(1));

        // Separators in a blank octet are dropped without moving on, or a typed "1a:" would skip a
        // field: the full octet has already moved the focus.
        TypeIntoFocus(QStringLiteral("g-: x")); // hex digits only
        QCOMPARE(Octet(1)->text(), QString());
        QCOMPARE(Focus(), Octet(1));
    }

    void aMacTypedWithColonsSetsTheDevicesAddress() {
        QVERIFY(m_d.Start());
        // Nobody answers the check for an existing address, and then the device answers the try.
        // With these two answers a run completes.
        m_d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
        // After "02" the focus is already in the second octet, so the colon lands there and is
        // ignored. The last octet, "01", hands over to the IP address control with no separator at
        // all.
        TypeIntoFocus(QStringLiteral("02:51:00:00:00:01192.0.2.77"));
        for (int field = 0; field < 6; ++field) {
            QCOMPARE(Octet(field)->text(),
                     (QStringList{"02", "51", "00", "00", "00", "01"}[field]));
        }
        PressInFocus(Qt::Key_Enter);
        // Enter only starts the run; its lines arrive through the event loop.
        m_d.FinishRun();
        QVERIFY(m_d.Lines().contains(QStringLiteral("        MAC: 02-51-00-00-00-01")));
        QVERIFY(m_d.Lines().contains(QStringLiteral("    - COMPLETE")));
        QVERIFY(m_d.boxes.texts.empty());
    }

    // The MAC forms every front end takes, pasted into the first field; the addresses no one
    // device holds are refused by Set with its box, before anything is sent.
    void aPastedMacFillsTheFieldsAndSetTakesOrRefusesIt_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<bool>("refused");
        for (const MacEntryCase& c : kMacEntryCases) {
            // Texts that are no MAC address have no place here, since a paste of them fills
            // nothing. The rest include addresses that fill the fields and are refused later by
            // Set.
            if (c.refusal != MacRefusal::NotAMac) {
                QTest::newRow(c.name)
                    << QString::fromLatin1(c.written) << QString::fromLatin1(c.normal)
                    << (c.refusal != MacRefusal::None);
            }
        }
    }

    void aPastedMacFillsTheFieldsAndSetTakesOrRefusesIt() {
        QFETCH(QString, written);
        QFETCH(QString, normal);
        QFETCH(bool, refused);
        QVERIFY(m_d.Start());
        m_d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
        QGuiApplication::clipboard()->setText(written);
        PressInFocus(Qt::Key_V, Qt::ControlModifier);
        // PressInFocus has already run the queue once; this second pass handles what was queued in
        // the meantime, such as a focus move.
        ProcessQueuedEvents();

        QString digits;
        for (int field = 0; field < 6; ++field) {
            // Checked field by field, as the joined digits alone would not show an octet with one
            // digit next to one with three.
            QCOMPARE(Octet(field)->text().size(), 2);
            digits += Octet(field)->text();
        }
        QCOMPARE(digits, QString::fromStdString(PastedMacDigits(written.toStdString()).value()));
        QCOMPARE(Focus(), IpField(0));
        TypeIntoFocus(QStringLiteral("192.0.2.77"));
        PressInFocus(Qt::Key_Enter);
        // Returns at once for a refused address, since no run was started.
        m_d.FinishRun();

        if (refused) {
            QCOMPARE(m_d.boxes.texts, std::vector<std::string>{"Invalid MAC address!"});
            // These three calls come from start-up, so an unchanged list proves that Set sent
            // nothing.
            QVERIFY(m_d.services.calls ==
                    (std::vector<std::string>{"discover", "locate", "not working"}));
        } else {
            QVERIFY(m_d.boxes.texts.empty());
            QVERIFY(m_d.Lines().contains(QStringLiteral("        MAC: ") + normal));
        }
    }

    void aPasteFillsTheFieldsFromWhereItLands() {
        QVERIFY(m_d.Start());
        Octet(2)->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("aa-bb-cc-dd-ee"));
        PressInFocus(Qt::Key_V, Qt::ControlModifier);
        ProcessQueuedEvents();
        // Five octets pasted at the third field: AA to DD take the four fields left, and EE has no
        // field and is dropped. The two fields before the paste stay blank.
        const QStringList expected{"", "", "AA", "BB", "CC", "DD"};
        for (int field = 0; field < 6; ++field) {
            QCOMPARE(Octet(field)->text(), expected[field]);
        }
        QCOMPARE(Focus(), IpField(0));

        // Half an octet stays in its field, which keeps the focus for the rest.
        Octet(0)->setFocus();
        // "0a" fills the first field and the single 1 goes into the second, where BB or any other
        // earlier text would have been replaced.
        QGuiApplication::clipboard()->setText(QStringLiteral("0a:1"));
        PressInFocus(Qt::Key_V, Qt::ControlModifier);
        ProcessQueuedEvents();
        QCOMPARE(Octet(0)->text(), QStringLiteral("0A"));
        QCOMPARE(Octet(1)->text(), QStringLiteral("1"));
        QCOMPARE(Focus(), Octet(1));

        // Text that is no MAC address changes nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("MAC 0a:1b"));
        // The leading word makes the text no MAC address, although hex digits follow it; they must
        // not be picked out.
        PressInFocus(Qt::Key_V, Qt::ControlModifier);
        ProcessQueuedEvents();
        QCOMPARE(Octet(1)->text(), QStringLiteral("1"));
        QCOMPARE(Focus(), Octet(1));
    }

    void theSixthFieldMovesOnToTheIpAddressControl() {
        QVERIFY(m_d.Start());
        Octet(5)->setFocus();
        TypeIntoFocus(QStringLiteral("5e"));
        QCOMPARE(Octet(5)->text(), QStringLiteral("5E"));
        QCOMPARE(Focus(), IpField(0));
    }

    void aThirdCharacterIsRefusedAndTheFocusStays() {
        QVERIFY(m_d.Start());
        TypeIntoFocus(QStringLiteral("ab"));
        Octet(0)->setFocus();
        // Typing two characters moved the focus on, so it was brought back. The caret goes to the
        // end with nothing selected, or the next key would replace text instead of adding a third
        // character.
        Octet(0)->end(false);
        TypeIntoFocus(QStringLiteral("c"));
        QCOMPARE(Octet(0)->text(), QStringLiteral("AB"));
        QCOMPARE(Focus(), Octet(0));
    }

    void deletingOneOfTwoKeepsTheFocus() {
        QVERIFY(m_d.Start());
        Octet(2)->setFocus();
        TypeIntoFocus(QStringLiteral("ab"));
        Octet(2)->setFocus();
        // Nothing may be selected here, or Backspace would delete both characters rather than one.
        Octet(2)->end(false);
        PressInFocus(Qt::Key_Backspace);
        QCOMPARE(Octet(2)->text(), QStringLiteral("A"));
        QCOMPARE(Focus(), Octet(2));
        // The field goes from one character to two again, so the move to the next field must
        // happen as it did the first time.
        TypeIntoFocus(QStringLiteral("c"));
        QCOMPARE(Focus(), Octet(3));
    }

    void successWithClearAfterSetEmptiesTheFieldsWithoutAFocusMove() {
        QVERIFY(m_d.Start());
        FillFields();
        QCOMPARE(Focus(), IpField(3));
        m_d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};

        std::vector<QWidget*> focusChanges;
        // Connected after the fields are filled, so that the moves made by typing are not
        // recorded.
        connect(qApp, &QApplication::focusChanged, this,
                [&](QWidget*, QWidget* now) { focusChanges.push_back(now); });
        PressInFocus(Qt::Key_Enter); // Enter in the IP address control clicks Set
        m_d.FinishRun();
        // The lambda writes to a local vector, and the test object outlives this function, so the
        // connection has to go before the function ends.
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);

        // Third from the end: two more lines follow it, the last of them the IP address.
        QCOMPARE(m_d.Lines().at(m_d.Lines().size() - 3), QStringLiteral("    - COMPLETE"));
        for (int field = 0; field < 6; ++field) {
            QVERIFY(Octet(field)->text().isEmpty());
        }
        QVERIFY(m_d.window->IpAddressControl()->IsBlank());
        QCOMPARE(Focus(), Octet(0));
        // Exactly one move, straight to the first octet: emptying the fields must not send the
        // focus through them.
        QVERIFY(focusChanges == std::vector<QWidget*>{Octet(0)});
        QVERIFY(m_d.window->SetButton()->isEnabled());
        QVERIFY(m_d.boxes.texts.empty());
    }

    void addressNoDeviceCanHoldIsRefusedWithABoxAndTheFocusOnTheAddress() {
        QVERIFY(m_d.Start());
        Octet(0)->setFocus();
        // The hardware address is valid, so the refusal can only be due to the IP address.
        TypeIntoFocus(QStringLiteral("001a2b3c4d5e224.0.0.1"));
        PressInFocus(Qt::Key_Enter);
        m_d.FinishRun();

        QCOMPARE(m_d.boxes.texts,
                 std::vector<std::string>{"Invalid IP address! 224.0.0.1 is a multicast address."});
        QCOMPARE(m_d.boxes.styles.at(0).icon, BoxIcon::Warning);
        // The refusal comes before a run begins, so it shows in a box alone and leaves the status
        // list as start-up left it.
        QCOMPARE(m_d.Lines(), QStringList{QStringLiteral("Ready!")});
        QVERIFY(m_d.services.calls ==
                (std::vector<std::string>{"discover", "locate", "not working"}));
        // The focus sits in one of the control's inner fields, not on the control itself, hence
        // the ancestor check.
        QVERIFY(m_d.window->IpAddressControl()->isAncestorOf(Focus()));
        QVERIFY(m_d.window->SetButton()->isEnabled());
    }

    void clickedSetKeepsTheFocusAfterAFailure() {
        QVERIFY(m_d.Start());
        FillFields();
        // A real box, which takes the activation and gives it back as it closes.
        m_d.boxes.onShow = [this](std::string_view text) {
            QMessageBox box(QMessageBox::Warning, {},
                            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                            QMessageBox::Ok, m_d.window.get());
            // Set up before exec, which does not return until the box closes: the timer fires in
            // the box's own event loop and accepts it.
            QTimer::singleShot(0, &box, &QMessageBox::accept);
            box.exec();
        };
        // Runs one attempt to its end and then makes the window active again, without which no
        // widget would report the focus. Gives false if the activation does not arrive in time.
        const auto runAndReactivate = [this](const std::function<void()>& start) {
            start();
            m_d.FinishRun();
            m_d.window->activateWindow(); // as the window system does once the box is gone
            return QTest::qWaitForWindowActive(m_d.window.get());
        };
        QVERIFY(runAndReactivate(
            [this] { QTest::mouseClick(m_d.window->SetButton(), Qt::LeftButton); }));
        QCOMPARE(m_d.LinesWithoutNextSteps().last(), QStringLiteral("Seting Failed !"));
        // Set is disabled during a run, and Qt takes the focus from a disabled widget, so the
        // dialog has to give it back afterwards.
        QCOMPARE(Focus(), m_d.window->SetButton());

        // Enter runs Set again rather than asking to exit.
        QVERIFY(runAndReactivate([] { PressInFocus(Qt::Key_Return); }));
        // The second identical text proves a second run; asking to exit would have recorded the
        // exit question instead.
        QCOMPARE(m_d.boxes.texts, (std::vector<std::string>{"Seting Failed !", "Seting Failed !"}));
        QCOMPARE(Focus(), m_d.window->SetButton());
    }

    void clickedSetWithClearAfterSetMovesTheFocusOnlyToTheFirstField() {
        QVERIFY(m_d.Start());
        FillFields();
        m_d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
        QPushButton* const set = m_d.window->SetButton();
        // Press and release are sent apart because the press moves the focus to Set. That move is
        // over before the recording starts, while the click itself comes with the release.
        QTest::mousePress(set, Qt::LeftButton);
        QCOMPARE(Focus(), set);

        std::vector<QWidget*> focusChanges;
        connect(qApp, &QApplication::focusChanged, this, [&](QWidget*, QWidget* now) {
            // A null widget is recorded too, so the focus may not be dropped between Set and the
            // first octet, not even for a moment.
            if (now != m_d.window.get()) { // the dialog itself is no control
                focusChanges.push_back(now);
            }
        });
        QTest::mouseRelease(set, Qt::LeftButton);
        m_d.FinishRun();
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);

        QCOMPARE(m_d.Lines().at(m_d.Lines().size() - 3), QStringLiteral("    - COMPLETE"));
        QCOMPARE(Focus(), Octet(0));
        QVERIFY(focusChanges == std::vector<QWidget*>{Octet(0)});
        QVERIFY(set->isEnabled());
    }

    void closingBeforeTheBehaviourIsAttachedIsIgnored() {
        RecordingBoxes boxes;
        // Built without the fixture, so nothing is attached to it that could answer a request to
        // close.
        MainDialog window(boxes);
        QSignalSpy finished(&window, &QDialog::finished);
        // Both calls would normally end a QDialog and emit finished, so a count of zero shows that
        // they were ignored.
        window.reject();
        window.accept();
        QCOMPARE(finished.count(), 0);
        QVERIFY(boxes.texts.empty());
    }

    void enterOnAPushButtonClicksThatButton() {
        QVERIFY(m_d.Start());
        m_d.window->CloseButton()->setFocus();
        PressInFocus(Qt::Key_Return);
        QCOMPARE(m_d.boxes.texts, std::vector<std::string>{"Do you realy want to exit?"});
        QVERIFY(m_d.services.calls.size() == 3); // discover, locate, not working: no assignment ran
    }

    // The texts are the names that the test's leave function compares with, and one it does not
    // know falls through to the system menu.
    void everyWayOutAsksAndNoChangesNothing_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Esc") << QStringLiteral("Esc");
        QTest::newRow("Close button") << QStringLiteral("Close");
        QTest::newRow("close box") << QStringLiteral("close box");
        QTest::newRow("Alt+F4") << QStringLiteral("Alt+F4");
        QTest::newRow("system menu Close") << QStringLiteral("menu");
    }

    void everyWayOutAsksAndNoChangesNothing() {
        QFETCH(QString, way);
        QVERIFY(m_d.Start());
        Octet(0)->setFocus();
        // Leaves one octet full and the next half typed, so that a changed text or a moved focus
        // would show after No.
        TypeIntoFocus(QStringLiteral("0a1"));
        const QStringList lines = m_d.Lines();
        QWidget* const focus = Focus();

        // Takes the way out that the row names, then runs the queued events. It is called twice,
        // once for each answer.
        const auto leave = [&] {
            if (way == QStringLiteral("Esc")) {
                PressInFocus(Qt::Key_Escape);
            } else if (way == QStringLiteral("Close")) {
                QTest::mouseClick(m_d.window->CloseButton(), Qt::LeftButton);
            } else if (way == QStringLiteral("close box")) {
                m_d.window->close();
            } else if (way == QStringLiteral("Alt+F4")) {
                PressInFocus(Qt::Key_F4, Qt::AltModifier);
            } else {
                // Close is the first entry of the system menu.
                m_d.window->SystemMenu()->actions().first()->trigger();
            }
            ProcessQueuedEvents();
        };

        m_d.boxes.answers = {BoxResult::No};
        leave();
        QCOMPARE(m_d.boxes.texts, std::vector<std::string>{"Do you realy want to exit?"});
        const BoxStyle style = m_d.boxes.styles.at(0);
        // The second button, No, is the default, so a stray Enter does not exit.
        QVERIFY(style.buttons == BoxButtons::YesNo && style.icon == BoxIcon::Question &&
                style.defaultSecond);
        QVERIFY(m_d.window->isVisible());
        QCOMPARE(m_d.Lines(), lines);
        QCOMPARE(Octet(0)->text(), QStringLiteral("0A"));
        QCOMPARE(Octet(1)->text(), QStringLiteral("1"));
        if (way != QStringLiteral("Close")) { // clicking a button takes the focus
            QCOMPARE(Focus(), focus);
        }

        // Made after the No round, so it counts the ending caused by Yes alone.
        QSignalSpy finished(m_d.window.get(), &QDialog::finished);
        m_d.boxes.answers = {BoxResult::Yes};
        leave();
        // The recorded texts add up: one question for No and one for Yes.
        QCOMPARE(m_d.boxes.texts.size(), std::size_t{2});
        QVERIFY(!m_d.window->isVisible());
        QCOMPARE(finished.count(), 1);
        // The result is the same for each way out, Esc included, for which a plain QDialog would
        // report a rejection.
        QCOMPARE(finished.at(0).at(0).toInt(), kDialogOk);
    }

    void enterInTheCheckBoxClicksSet() {
        QVERIFY(m_d.Start());
        FillFields();
        m_d.window->ClearAfterSetBox()->setFocus();
        PressInFocus(Qt::Key_Return);
        m_d.FinishRun();
        QCOMPARE(m_d.Lines().at(1), QStringLiteral("Checking for an existing IP at: 192.0.2.77"));
        QCOMPARE(m_d.LinesWithoutNextSteps().last(), QStringLiteral("Seting Failed !"));
        QVERIFY(m_d.window->ClearAfterSetBox()->isChecked()); // Enter does not toggle it
    }

    void afterCompleteTheStatusListOffersTheDevicesPage() {
        QVERIFY(m_d.Start());
        StatusListBox* list = m_d.window->StatusListControl();
        // Brings the entries up to date as showing the menu would; it has to be called again after
        // a run before the entries are read.
        list->PrepareContextMenu();
        QCOMPARE(list->ContextMenu()->actions().size(), 2); // no run yet: no page

        m_d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
        FillFields();
        QTest::mouseClick(m_d.window->SetButton(), Qt::LeftButton);
        m_d.FinishRun();
        QVERIFY(m_d.Lines().contains(QStringLiteral("    - COMPLETE")));
        list->PrepareContextMenu();
        // Fetched afresh, because an action list taken before the run would not hold the new page
        // entry.
        const QList<QAction*> entries = list->ContextMenu()->actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0)->text(), QStringLiteral("&Open http://192.0.2.77/"));

        UrlRecorder browser;
        // Routes http addresses to the recorder, so no browser is started.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "Open");
        entries.at(0)->trigger();
        // The recorder is a local object and must not stay registered once this test ends.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(browser.urls, QList<QUrl>{QUrl(QStringLiteral("http://192.0.2.77/"))});

        // A failed run offers none: the device may not be there.
        m_d.services.probes = {ProbeResult::NoAnswer, ProbeResult::NoAnswer};
        FillFields();
        QTest::mouseClick(m_d.window->SetButton(), Qt::LeftButton);
        m_d.FinishRun();
        // The page entry from the successful run has to disappear again: three entries go back to
        // two.
        list->PrepareContextMenu();
        QCOMPARE(list->ContextMenu()->actions().size(), 2);
    }

    void helpAndWebPagesGoToTheBrowser() {
        QVERIFY(m_d.Start());
        UrlRecorder browser;
        // Two schemes are caught because the F1 help is a local file while the two buttons lead to
        // web pages.
        for (const char* scheme : {"http", "file"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "Open");
        }
        PressInFocus(Qt::Key_F1);
        QTest::mouseClick(m_d.window->Control(IDC_HELP_PAGE), Qt::LeftButton);
        QTest::mouseClick(m_d.window->Control(IDC_REGISTER_PAGE), Qt::LeftButton);
        for (const char* scheme : {"http", "file"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }

        QCOMPARE(browser.urls.size(), 3);
        // The addresses stand in the order of the actions: F1, the help button, the register
        // button.
        QCOMPARE(browser.urls.at(0),
                 QUrl::fromLocalFile(QString::fromStdString(m_d.services.HelpPagePath())));
        QCOMPARE(browser.urls.at(1).scheme(), QStringLiteral("http"));
        QVERIFY(browser.urls.at(1).path().endsWith(QStringLiteral("/company/online_help.html")));
        QCOMPARE(browser.urls.at(2).toString(), QString::fromStdString(RegisterPageAddress()));
        QVERIFY(m_d.boxes.texts.empty());
    }

    void theAboutEntryEndsTheSystemMenuAfterASeparator() {
        QVERIFY(m_d.Start());
        const QList<QAction*> actions = m_d.window->SystemMenu()->actions();
        QVERIFY(actions.size() >= 2);
        QVERIFY(actions.at(actions.size() - 2)->isSeparator());
        QCOMPARE(actions.last()->text(), QStringLiteral("&About Quillon..."));

        Octet(0)->setFocus();
        // A half typed octet, to show below that Esc in the About box leaves the dialog as it was.
        TypeIntoFocus(QStringLiteral("7"));
        QString title;
        QString version;
        // Opening the About box blocks until it closes, so the checks are queued beforehand and
        // run in its event loop. They write to locals that are still alive, since trigger returns
        // only after the box is gone.
        QTimer::singleShot(0, this, [&] {
            QWidget* about = QApplication::activeModalWidget();
            QVERIFY(about != nullptr);
            title = about->windowTitle();
            version = about->findChild<QLabel*>(QStringLiteral("version"))->text();
            // Sent to the box itself, so it closes the box and does not ask to leave the dialog.
            QTest::keyClick(about, Qt::Key_Escape);
        });
        actions.last()->trigger();
        QCOMPARE(title, QStringLiteral("About Ostrel Quillon"));
        QCOMPARE(version, QStringLiteral("Quillon Version 2.2"));
        QCOMPARE(Octet(0)->text(), QStringLiteral("7"));
        QVERIFY(m_d.window->isVisible());
    }

    // The adapters a run tries towards 192.0.2.77, from the route commands it ran.
    std::vector<std::string> AdaptersTriedBySet() {
        // Forgets the calls of start-up and of earlier runs, so the result covers one run.
        m_d.services.calls.clear();
        FillFields();
        QTest::mouseClick(m_d.window->SetButton(), Qt::LeftButton);
        m_d.FinishRun();
        std::vector<std::string> tried;
        for (const std::string& call : m_d.services.calls) {
            if (call.rfind("route add ", 0) == 0) {
                tried.push_back(call.substr(call.rfind(' ') + 1));
            }
        }
        return tried;
    }

    void theAdaptersSubmenuStandsBeforeAboutAndItsChoiceHolds() {
        // Start-up discovers the adapters, so they are set before Start.
        m_d.services.addresses = {"198.51.100.7", "192.0.2.10"};
        QVERIFY(m_d.Start());
        const QList<QAction*> actions = m_d.window->SystemMenu()->actions();
        // The submenu is found as the first entry that has a menu, and its text is checked
        // afterwards, so a renamed entry fails with a clear comparison.
        const auto submenu = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
            return action->menu() != nullptr;
        });
        QVERIFY(submenu != actions.end());
        QCOMPARE((*submenu)->text(), QStringLiteral("Adapters"));
        QVERIFY((*(submenu - 1))->isSeparator());
        QVERIFY((*(submenu + 1))->isSeparator());
        QCOMPARE(actions.last()->text(), QStringLiteral("&About Quillon..."));

        const QList<QAction*> entries = (*submenu)->menu()->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0)->text(), QStringLiteral("198.51.100.7 (eth0)"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("192.0.2.10 (eth1)"));
        QVERIFY(entries.at(0)->isCheckable() && entries.at(0)->isChecked());
        QVERIFY(entries.at(1)->isCheckable() && entries.at(1)->isChecked());
        QVERIFY((AdaptersTriedBySet() == std::vector<std::string>{"192.0.2.10", "198.51.100.7"}));

        // Triggering a checkable entry toggles it, so this takes the second adapter out of the
        // runs.
        entries.at(1)->trigger();
        QVERIFY(!entries.at(1)->isChecked());
        QVERIFY(entries.at(0)->isChecked());
        QVERIFY((AdaptersTriedBySet() == std::vector<std::string>{"198.51.100.7"}));
        // Run a second time to show that the choice holds from one run to the next.
        QVERIFY((AdaptersTriedBySet() == std::vector<std::string>{"198.51.100.7"}));

        entries.at(1)->trigger();
        QVERIFY(entries.at(1)->isChecked());
        QVERIFY((AdaptersTriedBySet() == std::vector<std::string>{"192.0.2.10", "198.51.100.7"}));
    }

    void theNewestLineIsScrolledIntoViewAndPaintedAtOnce() {
        QVERIFY(m_d.Start());
        StatusListBox* list = m_d.window->StatusListControl();
        const int visible = m_d.dlg->VisibleLines();
        // Whole lines only: integer division drops a line that would be cut off at the bottom.
        QCOMPARE(visible, list->ClientHeight() / 14);
        QVERIFY(visible >= 5);

        // "Ready!" is line 1; fill the list exactly.
        for (int line = 2; line <= visible; ++line) {
            m_d.dlg->AddStatus("line " + std::to_string(line), false);
        }
        // Exactly as many lines as fit, so nothing has scrolled yet; the next line is the first to
        // push one out.
        QCOMPARE(list->TopIndex(), 0);
        QVERIFY(!list->verticalScrollBar()->isVisible()); // shown only when needed

        int paints = 0;
        PaintCounter counter(&paints);
        // A scroll area paints its contents on its viewport, so that is the object to watch.
        list->viewport()->installEventFilter(&counter);
        m_d.dlg->AddStatus("one more", false);
        list->viewport()->removeEventFilter(&counter);
        QVERIFY(paints >= 1); // painted before AddStatus returned, without the event loop
        QCOMPARE(list->TopIndex(), 1);
        QVERIFY(list->verticalScrollBar()->isVisible()); // also without the event loop

        // Scrolled up by the user, the list jumps back to the newest line.
        list->SetTopIndex(0);
        m_d.dlg->AddStatus("and another", false);
        // Two lines more than fit, so the first two are out of view: with 10 visible lines, 12
        // lines put the top at index 2.
        QCOMPARE(list->TopIndex(), 2);
    }

    void everyControlHasAnAccessibleNameAndDescription() {
        QVERIFY(m_d.Start());
        // Pairs each control with the exact name it must report; the second half of the test
        // checks that no focusable control was left out of it.
        std::vector<std::pair<QWidget*, QString>> expected;
        for (int field = 0; field < 6; ++field) {
            expected.emplace_back(Octet(field),
                                  QStringLiteral("MAC address, part %1 of 6").arg(field + 1));
        }
        expected.emplace_back(m_d.window->IpAddressControl(), QStringLiteral("IP address"));
        for (int field = 0; field < 4; ++field) {
            expected.emplace_back(IpField(field),
                                  QStringLiteral("IP address, part %1 of 4").arg(field + 1));
        }
        expected.emplace_back(m_d.window->StatusListControl(), QStringLiteral("Status"));
        expected.emplace_back(m_d.window->SetButton(), QStringLiteral("Set"));
        expected.emplace_back(m_d.window->CloseButton(), QStringLiteral("Close"));
        expected.emplace_back(m_d.window->ClearAfterSetBox(),
                              QStringLiteral("Clear MAC and IP address when setting complete"));
        expected.emplace_back(m_d.window->Control(IDC_HELP_PAGE),
                              QStringLiteral("Click Here for online help !"));
        // The two spaces belong to the expected text, which is compared exactly.
        expected.emplace_back(m_d.window->Control(IDC_REGISTER_PAGE),
                              QStringLiteral("Click Here to register  your Vantrix !"));
        for (const auto& [control, name] : expected) {
            // Read back as assistive technology reads them, through the accessibility bridge.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(accessible != nullptr, qPrintable(name));
            QCOMPARE(accessible->text(QAccessible::Name), name);
            // The description's wording is left open, but it may not be empty.
            QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(), qPrintable(name));
        }
        // Every control that can take the focus is among them.
        for (QWidget* widget : m_d.window->findChildren<QWidget*>()) {
            // The check in the other direction: a new visible control that can take the focus
            // fails here until it is added to the expected names.
            if (widget->focusPolicy() != Qt::NoFocus && widget->isVisible()) {
                QVERIFY2(std::any_of(expected.begin(), expected.end(),
                                     [widget](const auto& entry) { return entry.first == widget; }),
                         qPrintable(widget->metaObject()->className()));
            }
        }
    }

    // Status lines selected with the mouse or the keys, copied with Ctrl+C or the context menu.
    void statusLinesCanBeSelectedAndCopied() {
        QVERIFY(m_d.Start());
        for (const char* line : {"first", "second", "third"}) {
            m_d.dlg->AddStatus(line, false);
        }
        StatusListBox* list = m_d.window->StatusListControl();
        // Gives a point halfway down the line, in viewport coordinates. It holds while the list is
        // not scrolled, as with the four lines here.
        const auto lineCentre = [list](int index) {
            return QPoint(20, index * list->LineHeight() + list->LineHeight() / 2);
        };
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A known text, so that an unwanted copy shows as a change.
        clipboard->setText(QStringLiteral("untouched"));

        // Nothing selected: Ctrl+C leaves the clipboard alone.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("untouched"));

        // A click, then Shift+click: the lines between, both included.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, lineCentre(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, lineCentre(2));
        QCOMPARE(list->SelectedLines(), (QStringList{"first", "second"}));
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        // Each copied line ends with a line break, the last one too.
        QCOMPARE(clipboard->text(), QStringLiteral("first\nsecond\n"));

        // Shift+Down extends from the same start; Up alone selects one line.
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(list->SelectedLines(), (QStringList{"first", "second", "third"}));
        // The current line was "third", so Up without Shift drops the range and leaves the line
        // above it.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->SelectedLines(), QStringList{"second"});

        // The context menu: "Copy" the selection, "Copy all" the whole run.
        const QList<QAction*> entries = list->ContextMenu()->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0)->text(), QStringLiteral("&Copy"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("Copy &all"));
        entries.at(0)->trigger();
        QCOMPARE(clipboard->text(), QStringLiteral("second\n"));
        entries.at(1)->trigger();
        QCOMPARE(clipboard->text(), QStringLiteral("Ready!\nfirst\nsecond\nthird\n"));

        // Assistive technology reads the lines as the items of a list, the selection too.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(accessible->role(), QAccessible::List);
        QCOMPARE(accessible->childCount(), 4);
        // Four lines have the indexes 0 to 3; an index past the end gives null.
        QCOMPARE(accessible->child(4), nullptr);
        for (int index = 0; index < 4; ++index) {
            QAccessibleInterface* item = accessible->child(index);
            QVERIFY(item != nullptr);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->text(QAccessible::Name), m_d.Lines().at(index));
            QCOMPARE(item->state().selected, index == 2);
            QCOMPARE(accessible->indexOfChild(item), index);
            QCOMPARE(item->parent(), accessible);
        }
        // Accessible rectangles are in screen coordinates, and childAt expects the same, so the
        // centre can be passed straight back.
        const QRect second = accessible->child(2)->rect();
        QCOMPARE(accessible->childAt(second.center().x(), second.center().y()),
                 accessible->child(2));

        // Enter in the list still belongs to the dialog: it presses Set.
        QSignalSpy clicks(m_d.window->SetButton(), &QPushButton::clicked);
        // The address fields are blank, so the button's click is counted here rather than a run
        // awaited.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(clicks.count(), 1);
    }

    // The run goes on its worker: held there in its existence check, the window shows the
    // check's line as it comes, keeps Set disabled, runs its timers and repaints; released, the
    // run's lines follow in order.
    void theWindowAnswersWhileARunIsUnderWay() {
        QVERIFY(m_d.Start());
        FillFields();
        m_d.services.probes = {ProbeResult::NoAnswer, ProbeResult::Answered};
        RunGate check;
        // Atomic because the worker counts the pings while the test's thread goes on.
        std::atomic<int> pings{0};
        m_d.services.onPing = [&] {
            // Holds the run at its first ping alone; later pings pass, so the run can end once the
            // gate is open.
            if (++pings == 1) {
                check.Arrive();
            }
        };
        QTest::mouseClick(m_d.window->SetButton(), Qt::LeftButton);
        // Blocks until the worker stands at the gate, so the checks below cannot race with the
        // run.
        check.AwaitArrival();
        while (
            !m_d.Lines().contains(QStringLiteral("Checking for an existing IP at: 192.0.2.77"))) {
            // The worker is at the gate, but its line reaches the list through a posted event, so
            // the loop has to run before the line shows.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QVERIFY(m_d.dlg->Running());
        QVERIFY(!m_d.window->SetButton()->isEnabled());

        bool fired = false;
        QTimer::singleShot(0, m_d.window.get(), [&] { fired = true; });
        int paints = 0;
        PaintCounter counter(&paints);
        m_d.window->installEventFilter(&counter);
        // Only asks for a repaint, which the event loop has to carry out; a blocked window thread
        // would never deliver it.
        m_d.window->update();
        while (!fired || paints == 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        m_d.window->removeEventFilter(&counter);
        QVERIFY(m_d.dlg->Running()); // all that while the run is held

        // Must come before FinishRun, which would otherwise wait for a run that cannot end.
        check.Open();
        m_d.FinishRun();
        QCOMPARE(m_d.Lines().at(1), QStringLiteral("Checking for an existing IP at: 192.0.2.77"));
        QCOMPARE(m_d.Lines().last(), QStringLiteral("        IP: 192.0.2.77"));
        QCOMPARE(m_d.dlg->LastOutcome(), std::optional(AssignmentOutcome::Complete));
        QVERIFY(m_d.window->SetButton()->isEnabled());
    }

    // Every way out during a run asks the exit question. Yes stops the run after the try under
    // way has removed its entry and route, starts no other try, and then closes the window; No
    // lets the run go on to its end.
    void everyWayOutDuringARunAsksAndYesStopsTheRun_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("yes");
        // Each of the four ways is paired with Yes; one row with No is added after the loop.
        for (const char* way : {"Esc", "Close", "close box", "Alt+F4"}) {
            QTest::newRow((std::string(way) + " Yes").c_str()) << QString::fromLatin1(way) << true;
        }
        QTest::newRow("Close No") << QStringLiteral("Close") << false;
    }

    void everyWayOutDuringARunAsksAndYesStopsTheRun() {
        QFETCH(QString, way);
        QFETCH(bool, yes);
        // Two adapters give the run two tries, so a stop after the first can be told from a run
        // that goes on.
        m_d.services.addresses = {"192.0.2.10", "192.0.2.11"};
        QVERIFY(m_d.Start());
        FillFields();
        RunGate firstTry;
        std::atomic<int> pings{0};
        m_d.services.onPing = [&] {
            if (++pings == 2) { // the check's series, then the first try's
                firstTry.Arrive();
            }
        };
        QTest::mouseClick(m_d.window->SetButton(), Qt::LeftButton);
        firstTry.AwaitArrival();

        QSignalSpy finished(m_d.window.get(), &QDialog::finished);
        // Set before the way out is taken, as the box is answered while the request to leave is
        // handled.
        m_d.boxes.answers = {yes ? BoxResult::Yes : BoxResult::No};
        if (way == QStringLiteral("Esc")) {
            // The click put the focus on Set, which is disabled during the run, so the window
            // takes it to have a receiver for the key.
            m_d.window->setFocus();
            PressInFocus(Qt::Key_Escape);
        } else if (way == QStringLiteral("Close")) {
            QTest::mouseClick(m_d.window->CloseButton(), Qt::LeftButton);
        } else if (way == QStringLiteral("close box")) {
            m_d.window->close();
        } else {
            m_d.window->setFocus();
            PressInFocus(Qt::Key_F4, Qt::AltModifier);
        }
        QCOMPARE(m_d.boxes.texts, std::vector<std::string>{"Do you realy want to exit?"});
        QVERIFY(m_d.window->isVisible()); // not before the run has stopped
        QCOMPARE(finished.count(), 0);

        firstTry.Open();
        // With Yes the window closes only when the run's end is handled here, not when the
        // question is answered.
        m_d.FinishRun();
        // Counts the recorded calls that begin with the given text.
        const auto count = [&](std::string_view start) {
            return std::count_if(m_d.services.calls.begin(), m_d.services.calls.end(),
                                 [&](const std::string& c) { return c.rfind(start, 0) == 0; });
        };
        QCOMPARE(count("journal done 192.0.2.77"), count("journal try 192.0.2.77"));
        // One removal more than additions, whatever the answer: one add and two deletes after Yes,
        // two adds and three deletes after No. The arp entries below keep the same balance, so no
        // try leaves its route or entry behind.
        QCOMPARE(count("route delete 192.0.2.77"), count("route add 192.0.2.77") + 1);
        QCOMPARE(count("arp -d 192.0.2.77"), count("arp -s 192.0.2.77") + 1);
        if (yes) {
            QCOMPARE(count("route add"), 1);
            QVERIFY(!m_d.window->isVisible());
            QCOMPARE(finished.count(), 1);
            QCOMPARE(m_d.dlg->LastOutcome(), std::optional(AssignmentOutcome::Stopped));
            QCOMPARE(m_d.boxes.texts.size(), std::size_t{1}); // nothing after the question
        } else {
            // With No both adapters get their try, and the run ends in the usual failure because
            // neither is answered.
            QCOMPARE(count("route add"), 2);
            QVERIFY(m_d.window->isVisible());
            QCOMPARE(finished.count(), 0);
            QCOMPARE(m_d.LinesWithoutNextSteps().last(), QStringLiteral("Seting Failed !"));
        }
    }

    // A line wider than the list can be scrolled to: the list gets a horizontal scroll bar,
    // and the newest line stays in view above it.
    void aLongLineCanBeScrolledToAndStaysInView() {
        QVERIFY(m_d.Start());
        StatusListBox* list = m_d.window->StatusListControl();
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        // Fills the list exactly, so the long line needs both to scroll down and to make room for
        // the horizontal bar.
        for (int line = 2; line <= m_d.dlg->VisibleLines(); ++line) {
            m_d.dlg->AddStatus("line " + std::to_string(line), false);
        }
        const std::string wide = "Confirmed: " + std::string(200, 'x') + " end";
        m_d.dlg->AddStatus(wide, false);
        QVERIFY(list->horizontalScrollBar()->isVisible());
        QVERIFY(list->horizontalScrollBar()->maximum() > 0);
        // The furthest scroll position shows the right end of the line: content 1500 wide in a
        // viewport of 300 would give a maximum of 1200.
        QCOMPARE(list->ContentWidth() - list->horizontalScrollBar()->maximum(),
                 list->viewport()->width());
        // The newest line is the last whole line above the bar.
        const int shown = list->viewport()->height() / list->LineHeight();
        // Computed from the viewport as it is now, since the bar has taken some of its height.
        // With 12 lines and 9 shown, the top must be 3.
        QCOMPARE(list->TopIndex() + shown, list->LineCount());
        list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
        QCOMPARE(list->Line(list->LineCount() - 1), QString::fromStdString(wide));
    }

    void anAlertShowsItsLineBeforeTheBox() {
        QVERIFY(m_d.Start());
        QString lastLineAtBox;
        // Reads the list while the box is going up; read after AddStatus, the line would be there
        // in either order.
        m_d.boxes.onShow = [&](std::string_view) { lastLineAtBox = m_d.Lines().last(); };
        m_d.dlg->AddStatus("Seting Failed !", true);
        QCOMPARE(lastLineAtBox, QStringLiteral("Seting Failed !"));
        QCOMPARE(m_d.boxes.styles.at(0).icon, BoxIcon::Warning);
    }
};

// Supplies main with a QApplication, which the widgets, the clipboard and the focus checks all
// need.
QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
