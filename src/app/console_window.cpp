#include "app/console_window.h"

#include <limits>

void ConsoleWindow::TypeFields(const std::array<std::string, 6>& octets,
                               const std::array<std::uint8_t, 4>& ip) {
    m_octets = octets;
    m_ip = ip;
}

bool ConsoleWindow::AppendSystemMenuEntry(unsigned /*commandId*/, std::string_view /*text*/) {
    return false; // a terminal has no system menu
}

int ConsoleWindow::InitStatusList() {
    m_lineCount = 0;
    // Every line stays on the terminal, so the list never needs scrolling.
    return (std::numeric_limits<int>::max)();
}

std::string ConsoleWindow::OctetText(int field) const {
    return m_octets.at(static_cast<std::size_t>(field));
}

int ConsoleWindow::OctetLength(int field) const {
    return static_cast<int>(OctetText(field).size());
}

void ConsoleWindow::SetOctetText(int field, std::string_view text) {
    m_octets.at(static_cast<std::size_t>(field)) = text;
}

std::array<std::uint8_t, 4> ConsoleWindow::IpAddress() const {
    return m_ip.value_or(std::array<std::uint8_t, 4>{});
}

void ConsoleWindow::AppendLine(std::string_view text) {
    std::fprintf(m_out, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(m_out);
    ++m_lineCount;
    m_lastLine = text;
}

BoxResult ConsoleWindow::Show(std::string_view text, BoxStyle style) {
    // An alert's box repeats the status line just written; any other box becomes a line too.
    if (text != m_lastLine) {
        AppendLine(text);
    }
    // Forgotten, so that a second box with the same text is a line of its own.
    m_lastLine.clear();
    // Every box tells of something that went wrong, whatever its icon.
    std::fprintf(m_err, "warning: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(m_err);
    // Nobody is there to answer a question; the run never asks one.
    return style.buttons == BoxButtons::YesNo ? BoxResult::No : BoxResult::Ok;
}
