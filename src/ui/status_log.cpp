/*
 * Appends each status line, scrolls it into view and repaints before an alert box can block the
 * thread.
 */
#include "ui/status_log.h"

#include "base/message_box.h"

void StatusLog::AddStatus(std::string_view text, bool alert) {
    m_list.AppendLine(text);
    const int count = m_list.LineCount();
    if (count > m_visibleLines) {
        m_list.SetTopIndex(count - m_visibleLines);
    }
    m_list.RepaintNow();
    if (alert) {
        m_boxes.Show(text, kWarningBox);
    }
}
