#pragma once

#include "assign/status_log.h"

#include <QAbstractScrollArea>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QMenu;

// The status list: plain lines in the order they were added, a vertical scroll bar, a
// horizontal one when a line is wider than the list (as a list box with a horizontal extent
// has), a fixed line height, and a top line that can be set like a list box's. A run of lines can
// be selected with the mouse (Shift+click or a drag extends it) or the arrow keys and copied with
// Ctrl+C or the context menu's "Copy"; "Copy all" copies every line. It takes the focus only
// when clicked, so the tab order stays that of the dialog's template.
class StatusListBox final : public QAbstractScrollArea, public StatusListView {
public:
    explicit StatusListBox(QWidget* parent = nullptr);

    void ResetContent();
    // Gives the list `font` and a line height of `lineHeight` pixels.
    void SetListFont(const QFont& font, int lineHeight);
    int LineHeight() const { return m_lineHeight; }
    // Height of the area the lines are drawn in, the horizontal scroll bar's room taken when the
    // lines need it; valid before the list is first shown.
    int ClientHeight() const;
    // Width of the area the lines are drawn in, and the width the widest line needs there,
    // its indents included.
    int ClientWidth() const;
    int ContentWidth() const;

    int TopIndex() const;
    QString Line(int index) const { return m_lines.value(index); }
    const QStringList& Lines() const { return m_lines; }

    // Selects the lines from `anchor` to `current`, both included, in either order; -1 for
    // none.
    void SelectLines(int anchor, int current);
    // The selected lines, first to last; empty when none is selected.
    QStringList SelectedLines() const;
    bool IsLineSelected(int index) const;
    // Puts the selected lines, or every line, on the clipboard, each ended by a newline.
    void CopySelection() const;
    void CopyAll() const;
    // The context menu's entries: "Copy" and "Copy all", and "Open <page>" first when
    // `page` names one as the menu opens; choosing it hands the page to `open`.
    QMenu* ContextMenu() const { return m_contextMenu; }
    void OfferPage(std::function<std::optional<std::string>()> page,
                   std::function<void(const std::string&)> open);
    // Brings the context menu's entries up to date, as it does each time it opens.
    void PrepareContextMenu();

    // StatusListView
    void AppendLine(std::string_view text) override;
    int LineCount() const override;
    void SetTopIndex(int index) override;
    void RepaintNow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int WholeLinesShown() const;
    // Whole lines shown without the horizontal scroll bar.
    int WholeLinesWithoutBar() const;
    // The widest line does not fit: the horizontal scroll bar is there.
    bool NeedsHorizontalBar() const;
    int TextWidth(const QString& line) const;
    void UpdateScrollRange();
    // The line under a point of the viewport, clamped to the lines there are; -1 when none.
    int LineAt(const QPoint& position) const;
    // Makes `index` the current line, extending the selection from its anchor or starting a
    // new one, and scrolls it into view.
    void MoveCurrentTo(int index, bool extend);

    QStringList m_lines;
    int m_widest = 0; // pixels of the widest line's text
    int m_lineHeight = 14;
    int m_anchor = -1;  // where the selection started
    int m_current = -1; // where it ends, the line the keys move
    QMenu* m_contextMenu = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_copyAllAction = nullptr;
    QAction* m_openPageAction = nullptr; // in the menu only while a page is offered
    std::function<std::optional<std::string>()> m_page;
    std::function<void(const std::string&)> m_openPage;
    std::string m_pageShown; // the page the menu offers as it stands
};
