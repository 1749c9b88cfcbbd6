/*
 * Turns each event from the engine into lines on the output stream and warnings on the error
 * stream. OnProgress notes the event's kind, filters by verbosity, has the text formatted, then
 * hands it to Line, Box and Warn. Those methods and Said each take the mutex for themselves, so no
 * caller may hold it when calling them. A status line must be written before its warning, because
 * Warn looks among the lines already shown to avoid a repeat.
 */
#include "app/console_progress.h"

#include "assign/status_text.h"

namespace {

constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kReset = "\x1b[0m";

} // namespace

// A kind not listed here is shown, so a new kind appears even with -q until it is added to the
// list.
bool ShownWhenQuiet(ProgressKind kind) {
    switch (kind) {
    case ProgressKind::Ready:
    case ProgressKind::JournalUnavailable: // a warning as well
    case ProgressKind::StartUpWarning:     // a warning as well
    case ProgressKind::LeftoversUndone:
    case ProgressKind::RecordNotARecord:
    case ProgressKind::RecordOfEarlierBoot:
    case ProgressKind::RecordWithNothingLeft:
    case ProgressKind::AdapterReady:
    case ProgressKind::AdapterGone:
    case ProgressKind::Checking:
    case ProgressKind::TryingAdapter:
    case ProgressKind::Assigning:
    case ProgressKind::TryUnrecorded:
    case ProgressKind::Verifying:
    case ProgressKind::TryFailed:
        return false;
    default:
        return true;
    }
}

void ConsoleProgress::OnProgress(const ProgressEvent& event) {
    {
        // The block ends the lock before Line and Warn take the same mutex, which is not
        // recursive: holding it on would deadlock. The kind goes in before the quiet test, so Said
        // also answers for events that -q hides.
        const std::lock_guard lock(m_mutex);
        m_kinds.insert(event.kind);
    }
    if (m_style.verbosity == CliVerbosity::Quiet && !ShownWhenQuiet(event.kind)) {
        return;
    }
    if (m_style.verbosity == CliVerbosity::Verbose) {
        for (const std::string& line : FormatDetail(event)) {
            Line(line);
        }
    }
    const StatusText text = FormatProgress(event);
    Tone tone = Tone::Plain;
    // An alert outranks the kind: an event of kind Complete whose text is an alert is still red.
    if (text.alert) {
        tone = Tone::Bad;
    } else if (event.kind == ProgressKind::Complete || event.kind == ProgressKind::AlreadySet ||
               event.kind == ProgressKind::Confirmed) {
        tone = Tone::Good;
    } else if (event.kind == ProgressKind::Conflict || event.kind == ProgressKind::NotConfirmed) {
        tone = Tone::Doubtful;
    }
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        // The first line carries the outcome ("    - COMPLETE"); the ones under it are details.
        Line(text.lines[i], i == 0 || text.alert ? tone : Tone::Plain);
    }
    // An alert's box would repeat the line just written: it is a warning only.
    if (text.alert && !text.lines.empty()) {
        // Comes after the loop, so on a shared terminal this text is already among the shown ones
        // and Warn stays silent; with separate streams it goes to both.
        Warn(text.lines.back());
    }
    if (!text.box.empty()) {
        Box(text.box);
    }
    if (!text.next.empty()) {
        Line(text.next);
    }
}

bool ConsoleProgress::Said(ProgressKind kind) const {
    const std::lock_guard lock(m_mutex);
    return m_kinds.count(kind) > 0;
}

void ConsoleProgress::Note(std::string_view text) {
    Line(text);
}

void ConsoleProgress::Box(std::string_view text) {
    // Every box tells of something that went wrong, whatever its icon.
    Line(text, Tone::Bad);
    Warn(text);
}

void ConsoleProgress::Line(std::string_view text, Tone tone) {
    const std::lock_guard lock(m_mutex);
    std::string_view colour;
    if (m_style.colour) {
        colour = tone == Tone::Good       ? kGreen
                 : tone == Tone::Doubtful ? kYellow
                 : tone == Tone::Bad      ? kRed
                                          : std::string_view();
    }
    // The texts are views without a sure terminating zero, so each is printed by its length.
    // Without a colour the reset is cut to 0 characters, which leaves plain text for files and
    // pipes.
    std::fprintf(m_out, "%.*s%.*s%.*s\n", static_cast<int>(colour.size()), colour.data(),
                 static_cast<int>(text.size()), text.data(),
                 static_cast<int>(colour.empty() ? 0 : kReset.size()), kReset.data());
    std::fflush(m_out);
    // Kept only where Warn will look it up, so the set does not grow otherwise. The text is stored
    // without its colour codes, or it would not match the warning.
    if (m_style.sameTerminal) {
        m_shown.emplace(text);
    }
}

void ConsoleProgress::Warn(std::string_view text) {
    const std::lock_guard lock(m_mutex);
    if (m_style.sameTerminal && m_shown.find(text) != m_shown.end()) {
        return;
    }
    std::fprintf(m_err, "warning: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(m_err);
}
