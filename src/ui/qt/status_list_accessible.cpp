/*
 * Presents the status list to assistive technology as a list with one item per line. The factory
 * makes a StatusListAccessible for a StatusListBox, which in turn makes and registers an item the
 * first time a line is asked for. An item holds just a guarded list pointer and an index and reads
 * text, place and selection from the list on each call, so it has no copy to keep up to date.
 */
#include "ui/qt/status_list_accessible.h"

#include "ui/qt/status_list_box.h"

#include <QPointer>
#include <QWidget>

namespace {

// One line of the status list: a list item named by the line's text.
class StatusLineAccessible final : public QAccessibleInterface {
public:
    StatusLineAccessible(StatusListBox* list, int index) : m_list(list), m_index(index) {}

    bool isValid() const override { return Valid() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const StatusListBox* list = Valid();
        return list != nullptr ? list->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_list.data());
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        const StatusListBox* list = Valid();
        return kind == QAccessible::Name && list != nullptr ? list->Line(m_index) : QString();
    }
    void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}

    QRect rect() const override {
        const StatusListBox* list = Valid();
        if (list == nullptr) {
            return {};
        }
        const QWidget* viewport = list->viewport();
        const int height = list->LineHeight();
        const QRect line(0, (m_index - list->TopIndex()) * height, viewport->width(), height);
        return QRect(viewport->mapToGlobal(line.topLeft()), line.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        state.selectable = true;
        if (const StatusListBox* list = Valid()) {
            state.selected = list->IsLineSelected(m_index);
            const int shownFrom = list->TopIndex();
            const int shownLines = list->viewport()->height() / list->LineHeight();
            state.invisible = m_index < shownFrom || m_index >= shownFrom + shownLines;
        }
        return state;
    }

    int Index() const { return m_index; }

private:
    // The list while it exists and still holds this line, else null.
    const StatusListBox* Valid() const {
        // An item outlives its line when the list is emptied; it is invalid until the list again
        // has a line at that index.
        const StatusListBox* list = m_list.data();
        return list != nullptr && m_index < list->LineCount() ? list : nullptr;
    }

    QPointer<StatusListBox> m_list;
    int m_index;
};

QAccessibleInterface* StatusListFactory(const QString& /*className*/, QObject* object) {
    // Null for any other object lets Qt go on to its other factories.
    auto* list = dynamic_cast<StatusListBox*>(object);
    return list != nullptr ? new StatusListAccessible(list) : nullptr;
}

} // namespace

StatusListAccessible::StatusListAccessible(StatusListBox* list)
    : QAccessibleWidget(list, QAccessible::List) {}

StatusListAccessible::~StatusListAccessible() {
    // The cache owns the line interfaces and would keep them after the list's own interface is
    // gone.
    for (const QAccessible::Id id : m_lineIds) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

StatusListBox* StatusListAccessible::List() const {
    return static_cast<StatusListBox*>(widget());
}

int StatusListAccessible::childCount() const {
    return List()->LineCount();
}

QAccessibleInterface* StatusListAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    while (m_lineIds.size() <= static_cast<std::size_t>(index)) {
        m_lineIds.push_back(QAccessible::registerAccessibleInterface(
            new StatusLineAccessible(List(), static_cast<int>(m_lineIds.size()))));
    }
    return QAccessible::accessibleInterface(m_lineIds[static_cast<std::size_t>(index)]);
}

int StatusListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* line = dynamic_cast<const StatusLineAccessible*>(child);
    // The parent test turns away items of another status list.
    return line != nullptr && line->parent() == this && line->isValid() ? line->Index() : -1;
}

QAccessibleInterface* StatusListAccessible::childAt(int x, int y) const {
    const QPoint position = List()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!List()->viewport()->rect().contains(position)) {
        return nullptr;
    }
    return child(List()->TopIndex() + position.y() / List()->LineHeight());
}

void InstallStatusListAccessibility() {
    QAccessible::installFactory(StatusListFactory);
}
