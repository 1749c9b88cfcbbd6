#pragma once

#include "base/status_sink.h"

#include <string>
#include <vector>

// Keeps every status line instead of showing it.
class RecordingStatus final : public StatusSink {
public:
    struct Line {
        std::string text;
        bool alert;
    };
    void AddStatus(std::string_view text, bool alert) override {
        m_lines.push_back({std::string(text), alert});
    }
    std::vector<Line> m_lines;
};
