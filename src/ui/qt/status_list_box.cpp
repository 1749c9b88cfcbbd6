#include "ui/qt/status_list_box.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Space between the list's left edge and its text.
constexpr int kTextIndent = 2;

} // namespace

StatusListBox::StatusListBox(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            [this] { viewport()->update(); });
}

void StatusListBox::ResetContent() {
    m_lines.clear();
    UpdateScrollRange();
    viewport()->update();
}

void StatusListBox::SetListFont(const QFont& font, int lineHeight) {
    setFont(font);
    m_lineHeight = std::max(1, lineHeight);
    UpdateScrollRange();
    viewport()->update();
}

int StatusListBox::ClientHeight() const {
    // The viewport is only laid out once the list is shown; the frame is known before.
    const QMargins margins = viewportMargins();
    return contentsRect().height() - margins.top() - margins.bottom();
}

int StatusListBox::TopIndex() const {
    return verticalScrollBar()->value();
}

void StatusListBox::AppendLine(std::string_view text) {
    m_lines.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    UpdateScrollRange();
}

int StatusListBox::LineCount() const {
    return static_cast<int>(m_lines.size());
}

void StatusListBox::SetTopIndex(int index) {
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
    int y = 0;
    for (int index = TopIndex(); index < LineCount() && y < viewport()->height(); ++index) {
        painter.drawText(kTextIndent, y + baseline, m_lines[index]);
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

void StatusListBox::UpdateScrollRange() {
    // Like a list box: the top line goes no further than where the last line is the last
    // whole line shown.
    const int shown = WholeLinesShown();
    QScrollBar* bar = verticalScrollBar();
    const bool barWasNeeded = bar->maximum() > 0;
    bar->setRange(0, std::max(0, LineCount() - shown));
    bar->setPageStep(shown);
    // The scroll area shows or hides the bar on a queued call, which a run that keeps the
    // thread busy would hold back: lay the bar out now when it comes or goes.
    if ((bar->maximum() > 0) != barWasNeeded) {
        QEvent layoutRequest(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layoutRequest);
    }
}
