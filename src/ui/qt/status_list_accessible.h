#pragma once

#include <QAccessibleWidget>

#include <vector>

class StatusListBox;

// What assistive technology sees of the status list: a list whose items are its lines, each
// with the line as its name, selected as in the list. Installed for every StatusListBox by
// InstallStatusListAccessibility().
class StatusListAccessible final : public QAccessibleWidget {
public:
    explicit StatusListAccessible(StatusListBox* list);
    ~StatusListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    StatusListBox* List() const;

    // The lines' interfaces made so far, by line, owned by Qt's accessibility cache.
    mutable std::vector<QAccessible::Id> m_lineIds;
};

// Makes Qt use StatusListAccessible for status lists; call once, before any is created.
void InstallStatusListAccessibility();
