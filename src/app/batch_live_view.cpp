#include "app/batch_live_view.h"

#include <algorithm>

namespace {

constexpr std::string_view kEraseLine = "\x1b[2K";
constexpr std::string_view kEraseBelow = "\x1b[J";

// Room on one row: one column less than the terminal's, since writing into the last column
// leaves some terminals waiting to wrap, and the next line break then counts twice.
std::size_t Room(int columns) {
    return static_cast<std::size_t>(std::max(columns - 1, 8));
}

std::string Fitted(std::string line, int columns) {
    if (line.size() > Room(columns)) {
        line.resize(Room(columns));
    }
    return line;
}

// A final line as rows that each fit: broken after a blank where it can be, the rows after the
// first indented, so that no row wraps and the rows the view moves over are the rows it wrote,
// whatever the width.
void AppendWrapped(std::string& text, std::string_view line, int columns) {
    constexpr std::string_view kIndent = "    ";
    const std::size_t room = Room(columns);
    bool first = true;
    while (true) {
        const std::size_t width = first ? room : room - kIndent.size();
        text.append(kEraseLine);
        if (!first) {
            text.append(kIndent);
        }
        if (line.size() <= width) {
            text.append(line).append("\n");
            return;
        }
        std::size_t cut = line.rfind(' ', width);
        if (cut == std::string_view::npos || cut < width / 2) {
            cut = width;
        }
        std::string_view row = line.substr(0, cut);
        while (!row.empty() && row.back() == ' ') {
            row.remove_suffix(1);
        }
        text.append(row).append("\n");
        line.remove_prefix(cut);
        while (!line.empty() && line.front() == ' ') {
            line.remove_prefix(1);
        }
        if (line.empty()) {
            return;
        }
        first = false;
    }
}

} // namespace

std::string BatchLiveView::Update(const std::vector<BatchDeviceState>& states,
                                  BatchClock::time_point now, int columns, int rows,
                                  bool stopping) {
    std::string text;
    if (m_drawn > 0) {
        text += "\r\x1b[" + std::to_string(m_drawn) + "A";
    }
    while (m_final < states.size() && states[m_final].phase == BatchPhase::Done) {
        const BatchDeviceState& state = states[m_final++];
        // Written once and never moved over again.
        AppendWrapped(text, FinalLine(state), columns);
        for (const std::string& warning : state.notes) {
            AppendWrapped(text, "    warning: " + warning, columns);
        }
    }

    const std::size_t left = states.size() - m_final;
    m_drawn = 0;
    if (left == 0) {
        return text.append(kEraseBelow);
    }
    // Below the devices: how far the batch is, and the note of a batch that is stopping.
    const int below = stopping ? 2 : 1;
    const auto room = static_cast<std::size_t>(std::max(rows - 1 - below, 2));
    // When not all fit, the last line counts those that do not.
    const std::size_t shown = left <= room ? left : room - 1;
    for (std::size_t i = m_final; i < m_final + shown; ++i) {
        text.append(kEraseLine).append(Fitted(LiveLine(states[i], now), columns)).append("\n");
    }
    m_drawn = static_cast<int>(shown);
    if (shown < left) {
        text.append(kEraseLine)
            .append(Fitted("... and " + std::to_string(left - shown) + " more", columns))
            .append("\n");
        ++m_drawn;
    }
    text.append(kEraseLine).append(Fitted(ProgressLine(states), columns)).append("\n");
    ++m_drawn;
    if (stopping) {
        text.append(kEraseLine).append(Fitted(kStoppingNote, columns)).append("\n");
        ++m_drawn;
    }
    return text.append(kEraseBelow);
}
