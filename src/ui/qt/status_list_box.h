#pragma once

#include "assign/status_log.h"

#include <QAbstractScrollArea>
#include <QStringList>

// The status list: plain lines in the order they were added, none selectable, a vertical
// scroll bar, a fixed line height, and a top line that can be set like a list box's.
// It never takes the focus.
class StatusListBox final : public QAbstractScrollArea, public StatusListView {
public:
    explicit StatusListBox(QWidget* parent = nullptr);

    void ResetContent();
    // Gives the list `font` and a line height of `lineHeight` pixels.
    void SetListFont(const QFont& font, int lineHeight);
    int LineHeight() const { return m_lineHeight; }
    // Height of the area the lines are drawn in; valid before the list is first shown.
    int ClientHeight() const;

    int TopIndex() const;
    QString Line(int index) const { return m_lines.value(index); }
    const QStringList& Lines() const { return m_lines; }

    // StatusListView
    void AppendLine(std::string_view text) override;
    int LineCount() const override;
    void SetTopIndex(int index) override;
    void RepaintNow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int WholeLinesShown() const;
    void UpdateScrollRange();

    QStringList m_lines;
    int m_lineHeight = 14;
};
