#pragma once

#include "base/status_sink.h"

class MessageBoxes;

// The list control that shows the status lines, as a toolkit realises it.
class StatusListView {
public:
    virtual ~StatusListView() = default;
    virtual void AppendLine(std::string_view text) = 0;
    virtual int LineCount() const = 0;
    virtual void SetTopIndex(int index) = 0;
    // Paints the list now: the caller keeps the thread busy, so the event loop would not.
    virtual void RepaintNow() = 0;
};

// The status log's rule, independent of the toolkit: append, keep the newest line the last one
// shown, paint, and only then raise the alert box.
class StatusLog final : public StatusSink {
public:
    StatusLog(StatusListView& list, MessageBoxes& boxes) : m_list(list), m_boxes(boxes) {}

    // Number of whole lines the list shows at once; measured once when the list is set up.
    void SetVisibleLines(int visibleLines) { m_visibleLines = visibleLines; }
    int VisibleLines() const { return m_visibleLines; }

    void AddStatus(std::string_view text, bool alert) override;

private:
    StatusListView& m_list;
    MessageBoxes& m_boxes;
    int m_visibleLines = 0;
};
