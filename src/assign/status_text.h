#pragma once

#include "assign/progress.h"
#include "base/message_box.h"

#include <string>
#include <vector>

// What a front end shows for one progress event: the status lines, in order, and a box.
struct StatusText {
    std::vector<std::string> lines;
    // The last line is an alert: also shown as a warning box with the same text, once the line
    // has been shown.
    bool alert = false;
    // A box of its own, shown where the event comes (after its lines, when it has any); empty
    // when there is none.
    std::string box;
    BoxStyle boxStyle = kWarningBox;
    // After a failure: a line of this program's own that says what to check or do next, shown
    // after the lines and the box; empty when there is none.
    std::string next;
};

// The one place where the status lines are worded: word for word as users and their scripts
// know them, the misspelt "is already in used" and "Seting Failed !" included.
StatusText FormatProgress(const ProgressEvent& event);

// The lines of a detail no window shows (a tool's command line and answer, the answers to a
// series of echoes), for quillon-cli -v; none for any other event.
std::vector<std::string> FormatDetail(const ProgressEvent& event);
