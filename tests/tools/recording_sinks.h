#pragma once

#include "base/message_box.h"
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

// Keeps every message box instead of showing it; each is closed with OK at once.
class RecordingBoxes final : public MessageBoxes {
public:
    struct Box {
        std::string text;
        BoxIcon icon;
        BoxButtons buttons;
    };
    BoxResult Show(std::string_view text, BoxStyle style) override {
        m_boxes.push_back({std::string(text), style.icon, style.buttons});
        return BoxResult::Ok;
    }
    std::vector<Box> m_boxes;
};
