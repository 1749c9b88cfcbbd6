#pragma once

#include "assign/progress.h"

#include <cstdio>
#include <string_view>

// quillon-cli's view of the engine's progress: every status line goes to `out` the moment it
// is written; an alert, and a box of the run (a line too), also to `err` with "warning: " in
// front. Nothing is ever asked of the user.
class ConsoleProgress final : public ProgressSink {
public:
    ConsoleProgress(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}

    void OnProgress(const ProgressEvent& event) override;

    // A box of the program's own, outside the engine: a line and a warning.
    void Box(std::string_view text);
    // "warning: <text>" on the error stream.
    void Warn(std::string_view text);

private:
    void Line(std::string_view text);

    std::FILE* m_out;
    std::FILE* m_err;
};
