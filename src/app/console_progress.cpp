#include "app/console_progress.h"

#include "assign/status_text.h"

void ConsoleProgress::OnProgress(const ProgressEvent& event) {
    const StatusText text = FormatProgress(event);
    for (const std::string& line : text.lines) {
        Line(line);
    }
    // An alert's box would repeat the line just written: it is a warning only.
    if (text.alert && !text.lines.empty()) {
        Warn(text.lines.back());
    }
    if (!text.box.empty()) {
        Box(text.box);
    }
}

void ConsoleProgress::Box(std::string_view text) {
    // Every box tells of something that went wrong, whatever its icon.
    Line(text);
    Warn(text);
}

void ConsoleProgress::Line(std::string_view text) {
    std::fprintf(m_out, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(m_out);
}

void ConsoleProgress::Warn(std::string_view text) {
    std::fprintf(m_err, "warning: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(m_err);
}
