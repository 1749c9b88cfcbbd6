#pragma once

#include "base/message_box.h"

class QWidget;

// Modal message boxes captioned with the application title, centred over their owner window
// when it is shown.
class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* owner = nullptr) : m_owner(owner) {}
    void SetOwner(QWidget* owner) { m_owner = owner; }

    BoxResult Show(std::string_view text, BoxStyle style) override;

private:
    QWidget* m_owner;
};
