/*
 * Joins the window, the scripted services and the dialog's behaviour in the order they depend on
 * each other, and gives the tests their ways to type and wait. Nothing runs the event loop while a
 * test function executes, so FinishRun and the key helpers do it themselves.
 */
#include "dialog_fixture.h"

#include "ui/qt/status_list_box.h"

#include <QApplication>
#include <QTest>

bool DialogFixture::Start(bool show) {
    window = std::make_unique<MainDialog>(boxes);
    if (deviceSearch != nullptr) {
        window->OfferDeviceSearch(*deviceSearch);
    }
    dlg = std::make_unique<CAssignDlg>(*window, services);
    window->Attach(*dlg);
    window->InitDialog();
    // Without showing there is no activation to wait for, so no widget of the window has the focus
    // for the key helpers.
    if (!show) {
        return true;
    }
    window->CentreOnScreen();
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
}

QStringList DialogFixture::Lines() const {
    return window->StatusListControl()->Lines();
}

QStringList DialogFixture::LinesWithoutNextSteps() const {
    QStringList lines = Lines();
    lines.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("  Next: ")); });
    return lines;
}

void DialogFixture::FinishRun() {
    ::FinishRun(*dlg);
}

void FinishRun(const CAssignDlg& dlg) {
    // The run's worker posts each event to the window: every wait ends with news, the last
    // with the run's end.
    while (dlg.Running()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void TypeIntoFocus(const QString& text) {
    for (const QChar character : text) {
        // The focus is looked up again for each character, since the one before may have moved it.
        // Characters must be Latin-1: toLatin1 turns others into 0.
        QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
        ProcessQueuedEvents();
    }
}

void PressInFocus(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    ProcessQueuedEvents();
}

void ProcessQueuedEvents() {
    QCoreApplication::processEvents();
}
