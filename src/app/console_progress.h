#pragma once

#include "app/cli_arguments.h"
#include "assign/progress.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

// How quillon-cli shows the engine's progress on its two streams.
struct ConsoleStyle {
    CliVerbosity verbosity = CliVerbosity::Normal;
    // Standard output and standard error are the same terminal: a warning already shown as a
    // status line is not written again.
    bool sameTerminal = false;
    // Outcomes in colour (a terminal, and NO_COLOR not set).
    bool colour = false;
};

// quillon-cli's view of the engine's progress: every status line goes to `out` the moment it
// is written (with -q only those of the outcome and the errors); an alert, and a box of the
// run (a line too), also to `err` with "warning: " in front, unless both streams are the same
// terminal. Nothing is ever asked of the user.
class ConsoleProgress final : public ProgressSink {
public:
    ConsoleProgress(std::FILE* out, std::FILE* err, ConsoleStyle style = {})
        : m_out(out), m_err(err), m_style(style) {}

    void OnProgress(const ProgressEvent& event) override;

    // A box of the program's own, outside the engine: a line and a warning.
    void Box(std::string_view text);
    // A line of the program's own, outside the engine, from any thread.
    void Note(std::string_view text);
    // Whether an event of `kind` has come.
    bool Said(ProgressKind kind) const;
    // "warning: <text>" on the error stream, unless the same terminal already shows it as a
    // status line.
    void Warn(std::string_view text);

private:
    enum class Tone { Plain, Good, Doubtful, Bad };
    void Line(std::string_view text, Tone tone = Tone::Plain);

    std::FILE* m_out;
    std::FILE* m_err;
    ConsoleStyle m_style;
    mutable std::mutex m_mutex; // the engine's lines and the program's own come from two threads
    std::set<ProgressKind> m_kinds; // of the events that came
    std::set<std::string, std::less<>> m_shown; // texts written as status lines
};

// Whether a status line of `kind` is kept with -q: the outcome of a run or of start-up, and
// what went wrong.
bool ShownWhenQuiet(ProgressKind kind);
