#include "ui/qt/status_list_box.h"

#include "ui/qt/status_list_accessible.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Space between the list's left edge and its text.
constexpr int kTextIndent = 2;

// Lines as text for the clipboard: each ended by a newline, as a ticket or a mail wants them.
QString ClipboardText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

StatusListBox::StatusListBox(QWidget* parent) : QAbstractScrollArea(parent) {
    // Screen readers see the lines as the items of a list.
    static const bool accessibilityInstalled = (InstallStatusListAccessibility(), true);
    (void)accessibilityInstalled;
    setFocusPolicy(Qt::ClickFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            [this] { viewport()->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
            [this] { viewport()->update(); });

    setAccessibleName(QStringLiteral("Status"));
    setAccessibleDescription(QStringLiteral(
        "What each step did, one line each; select lines and press Ctrl+C to copy them"));
    m_contextMenu = new QMenu(this);
    m_openPageAction = new QAction(this);
    connect(m_openPageAction, &QAction::triggered, this, [this] {
        if (m_openPage) {
            m_openPage(m_pageShown);
        }
    });
    m_copyAction = m_contextMenu->addAction(QStringLiteral("&Copy"));
    m_copyAction->setShortcut(QKeySequence::Copy);
    connect(m_copyAction, &QAction::triggered, this, [this] { CopySelection(); });
    m_copyAllAction = m_contextMenu->addAction(QStringLiteral("Copy &all"));
    connect(m_copyAllAction, &QAction::triggered, this, [this] { CopyAll(); });
}

void StatusListBox::ResetContent() {
    m_lines.clear();
    m_widest = 0;
    m_anchor = m_current = -1;
    UpdateScrollRange();
    viewport()->update();
}

void StatusListBox::SetListFont(const QFont& font, int lineHeight) {
    setFont(font);
    m_lineHeight = std::max(1, lineHeight);
    m_widest = 0;
    for (const QString& line : m_lines) {
        m_widest = std::max(m_widest, TextWidth(line));
    }
    UpdateScrollRange();
    viewport()->update();
}

int StatusListBox::ClientHeight() const {
    // The viewport is only laid out once the list is shown; the frame is known before.
    const QMargins margins = viewportMargins();
    const int bar = NeedsHorizontalBar() ? horizontalScrollBar()->sizeHint().height() : 0;
    return contentsRect().height() - margins.top() - margins.bottom() - bar;
}

int StatusListBox::ContentWidth() const {
    return m_widest + 2 * kTextIndent;
}

int StatusListBox::ClientWidth() const {
    // Beside the vertical bar when the lines need that one; known before the list is laid out.
    const QMargins margins = viewportMargins();
    int width = contentsRect().width() - margins.left() - margins.right();
    if (verticalScrollBar()->maximum() > 0) {
        width -= verticalScrollBar()->sizeHint().width();
    }
    return std::max(1, width);
}

bool StatusListBox::NeedsHorizontalBar() const {
    return ContentWidth() > ClientWidth();
}

int StatusListBox::TextWidth(const QString& line) const {
    return QFontMetrics(font()).horizontalAdvance(line);
}

int StatusListBox::TopIndex() const {
    return verticalScrollBar()->value();
}

void StatusListBox::AppendLine(std::string_view text) {
    m_lines.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    m_widest = std::max(m_widest, TextWidth(m_lines.back()));
    UpdateScrollRange();
    if (QAccessible::isActive()) { // assistive technology listens
        QAccessibleEvent added(this, QAccessible::ObjectCreated);
        added.setChild(LineCount() - 1);
        QAccessible::updateAccessibility(&added);
    }
}

int StatusListBox::LineCount() const {
    return static_cast<int>(m_lines.size());
}

void StatusListBox::SetTopIndex(int index) {
    // The dialog keeps the newest line in view by the lines the list showed when it was set
    // up, before any line was wide enough for the horizontal scroll bar; with the bar one line
    // fewer shows, and the top that put the newest line at the foot of the list without it
    // means the foot of the list as it is.
    if (index > 0 && index == LineCount() - WholeLinesWithoutBar()) {
        index = LineCount() - WholeLinesShown();
    }
    verticalScrollBar()->setValue(index);
}

void StatusListBox::RepaintNow() {
    viewport()->repaint();
}

void StatusListBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetrics metrics(font());
    const int baseline = (m_lineHeight - metrics.height()) / 2 + metrics.ascent();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    int y = 0;
    for (int index = TopIndex(); index < LineCount() && y < viewport()->height(); ++index) {
        if (IsLineSelected(index)) {
            const QRect line(0, y, viewport()->width(), m_lineHeight);
            painter.fillRect(line, palette().brush(group, QPalette::Highlight));
            painter.setPen(palette().color(group, QPalette::HighlightedText));
        } else {
            painter.setPen(palette().color(QPalette::Text));
        }
        painter.drawText(kTextIndent - horizontalScrollBar()->value(), y + baseline,
                         m_lines[index]);
        y += m_lineHeight;
    }
}

void StatusListBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

int StatusListBox::WholeLinesShown() const {
    return std::max(1, ClientHeight() / m_lineHeight);
}

int StatusListBox::WholeLinesWithoutBar() const {
    const QMargins margins = viewportMargins();
    return std::max(1, (contentsRect().height() - margins.top() - margins.bottom()) / m_lineHeight);
}

void StatusListBox::UpdateScrollRange() {
    // Like a list box: the top line goes no further than where the last line is the last
    // whole line shown.
    const int shown = WholeLinesShown();
    QScrollBar* bar = verticalScrollBar();
    QScrollBar* across = horizontalScrollBar();
    const bool barWasNeeded = bar->maximum() > 0;
    const bool acrossWasNeeded = across->maximum() > 0;
    bar->setRange(0, std::max(0, LineCount() - shown));
    bar->setPageStep(shown);
    // Across: as far as the widest line reaches beyond the list's width.
    const int width = ClientWidth();
    across->setRange(0, NeedsHorizontalBar() ? std::max(1, ContentWidth() - width) : 0);
    across->setPageStep(width);
    across->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth()));
    // The scroll area shows or hides a bar on a queued call: lay the bars out now when one
    // comes or goes, so that a line added and shown at once is drawn where it will stay.
    if ((bar->maximum() > 0) != barWasNeeded || (across->maximum() > 0) != acrossWasNeeded) {
        QEvent layoutRequest(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layoutRequest);
    }
}

void StatusListBox::SelectLines(int anchor, int current) {
    if (anchor < 0 || current < 0 || LineCount() == 0) {
        m_anchor = m_current = -1;
    } else {
        m_anchor = std::min(anchor, LineCount() - 1);
        m_current = std::min(current, LineCount() - 1);
    }
    viewport()->update();
}

QStringList StatusListBox::SelectedLines() const {
    if (m_anchor < 0) {
        return {};
    }
    const int first = std::min(m_anchor, m_current);
    const int last = std::max(m_anchor, m_current);
    return m_lines.mid(first, last - first + 1);
}

void StatusListBox::CopySelection() const {
    const QStringList selected = SelectedLines();
    if (!selected.isEmpty()) {
        QGuiApplication::clipboard()->setText(ClipboardText(selected));
    }
}

void StatusListBox::CopyAll() const {
    if (!m_lines.isEmpty()) {
        QGuiApplication::clipboard()->setText(ClipboardText(m_lines));
    }
}

int StatusListBox::LineAt(const QPoint& position) const {
    if (LineCount() == 0) {
        return -1;
    }
    const int index = TopIndex() + std::max(0, position.y()) / m_lineHeight;
    return std::min(index, LineCount() - 1);
}

bool StatusListBox::IsLineSelected(int index) const {
    return m_anchor >= 0 && index >= std::min(m_anchor, m_current) &&
           index <= std::max(m_anchor, m_current);
}

void StatusListBox::MoveCurrentTo(int index, bool extend) {
    if (index < 0) {
        return;
    }
    SelectLines(extend && m_anchor >= 0 ? m_anchor : index, index);
    if (m_current < TopIndex()) {
        SetTopIndex(m_current);
    } else if (m_current >= TopIndex() + WholeLinesShown()) {
        SetTopIndex(m_current - WholeLinesShown() + 1);
    }
}

void StatusListBox::mousePressEvent(QMouseEvent* event) {
    const int index = LineAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        MoveCurrentTo(index, event->modifiers().testFlag(Qt::ShiftModifier));
    } else if (event->button() == Qt::RightButton && index >= 0 && !IsLineSelected(index)) {
        // The context menu acts on the line under the pointer, as in other lists.
        MoveCurrentTo(index, false);
    }
    event->accept();
}

void StatusListBox::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton)) {
        MoveCurrentTo(LineAt(event->position().toPoint()), true);
    }
    event->accept();
}

void StatusListBox::keyPressEvent(QKeyEvent* event) {
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    const int last = LineCount() - 1;
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectLines(0, last);
    } else if (last >= 0 && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        const int step = event->key() == Qt::Key_Up ? -1 : 1;
        MoveCurrentTo(m_current < 0 ? last : std::clamp(m_current + step, 0, last), extend);
    } else if (last >= 0 && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        MoveCurrentTo(event->key() == Qt::Key_Home ? 0 : last, extend);
    } else {
        // Enter, Esc and the rest belong to the dialog.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void StatusListBox::OfferPage(std::function<std::optional<std::string>()> page,
                              std::function<void(const std::string&)> open) {
    m_page = std::move(page);
    m_openPage = std::move(open);
}

void StatusListBox::contextMenuEvent(QContextMenuEvent* event) {
    PrepareContextMenu();
    m_contextMenu->exec(event->globalPos());
    event->accept();
}

void StatusListBox::PrepareContextMenu() {
    const std::optional<std::string> page = m_page ? m_page() : std::nullopt;
    m_pageShown = page.value_or(std::string());
    m_openPageAction->setText(QStringLiteral("&Open ") + QString::fromStdString(m_pageShown));
    // In the menu only while there is a page to open.
    m_contextMenu->removeAction(m_openPageAction);
    if (page) {
        m_contextMenu->insertAction(m_copyAction, m_openPageAction);
    }
    m_copyAction->setEnabled(m_anchor >= 0);
    m_copyAllAction->setEnabled(!m_lines.isEmpty());
}
