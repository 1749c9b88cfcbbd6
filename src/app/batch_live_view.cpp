#include "app/batch_live_view.h"

#include <algorithm>

namespace {

constexpr std::string_view kEraseLine = "\x1b[2K";
constexpr std::string_view kEraseBelow = "\x1b[J";

std::string Fitted(std::string line, int columns) {
    const auto room = static_cast<std::size_t>(std::max(columns - 1, 8));
    if (line.size() > room) {
        line.resize(room);
    }
    return line;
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
        // Written once and never moved over again, so they may wrap.
        text.append(kEraseLine).append(FinalLine(state)).append("\n");
        for (const std::string& warning : state.warnings) {
            text.append(kEraseLine).append("    warning: ").append(warning).append("\n");
        }
    }

    const std::size_t left = states.size() - m_final;
    const auto room = static_cast<std::size_t>(std::max(rows - (stopping ? 2 : 1), 2));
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
    if (stopping && left > 0) {
        text.append(kEraseLine).append(Fitted(kStoppingNote, columns)).append("\n");
        ++m_drawn;
    }
    return text.append(kEraseBelow);
}
