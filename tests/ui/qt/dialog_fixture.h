#pragma once

#include "fake_dialog.h"

#include "ui/assign_dlg.h"
#include "ui/qt/main_dialog.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

// The Qt window over the dialog's behaviour, with scripted services and recorded boxes.
struct DialogFixture {
    FakeSystemServices services;
    RecordingBoxes boxes;
    std::unique_ptr<MainDialog> window;
    std::unique_ptr<CAssignDlg> dlg;
    DeviceSearch* deviceSearch = nullptr; // offered to the window when set before Start

    // Builds the window and runs its start-up; with `show`, also shows and activates it.
    bool Start(bool show = true);
    QStringList Lines() const;
    // The status list's lines without the next-step lines ("  Next: ...") that follow a
    // failure: the lines whose texts and order the dialog keeps.
    QStringList LinesWithoutNextSteps() const;
    // Runs the event loop, as the window's thread does, until the run Set began has ended and
    // its end has been shown; at once when none is under way.
    void FinishRun();
};

// Runs the event loop, as the window's thread does, until the run of `dlg` has ended and its
// end has been shown; at once when none is under way.
void FinishRun(const CAssignDlg& dlg);

// Types `text` one character at a time into whichever widget has the focus, letting queued
// events run after each key as the event loop would.
void TypeIntoFocus(const QString& text);
// Presses `key` in whichever widget has the focus.
void PressInFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Runs the events that are queued now.
void ProcessQueuedEvents();
