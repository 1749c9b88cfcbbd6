#pragma once

#include <string_view>

// Where the program's status lines go: the dialog's status list, or standard output for the
// command-line front end. An alert is also shown as a warning box with the same text, after
// the line has been shown; AddStatus returns when that box has been closed.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void AddStatus(std::string_view text, bool alert) = 0;
};
