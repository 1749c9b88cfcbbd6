/*
 * Builds an IPv4 entry control out of four line edits with dots between them, and makes them
 * behave as one. Key presses reach the frame's event filter before the field sees them: it moves
 * the focus between the fields or out of the control, and lets other keys through to the line
 * edit. An edit by the user then runs OnFieldEdited, which clamps the number and moves on from a
 * full field. The address is not stored apart from the texts of the fields, so reading it parses
 * them afresh.
 */
#include "ui/qt/ip_address_edit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

constexpr int kMaxDigits = 3;
constexpr int kMaxValue = 255;

// Visibility is asked relative to the window, so a control counts even while the window itself is
// hidden.
bool IsTabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() &&
           widget->isVisibleTo(widget->window());
}

} // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    for (int index = 0; index < kFieldCount; ++index) {
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(kMaxDigits);
        field->setValidator(digits);
        // Leaves a right click to the parent widget instead of opening the line edit's own editing
        // menu.
        field->setContextMenuPolicy(Qt::NoContextMenu);
        field->setAccessibleName(
            QStringLiteral("IP address, part %1 of %2").arg(index + 1).arg(kFieldCount));
        field->setAccessibleDescription(QStringLiteral("A number from 0 to 255"));
        // Only the first field is a tab stop; the others are reached from inside the control.
        field->setFocusPolicy(index == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        field->installEventFilter(this);
        // textEdited reports the user's edits alone, so the setText calls in SetAddress and in the
        // clamping do not run OnFieldEdited again.
        connect(field, &QLineEdit::textEdited, this, [this, index] { OnFieldEdited(index); });
        m_fields[static_cast<std::size_t>(index)] = field;

        if (index + 1 < kFieldCount) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            m_dots[static_cast<std::size_t>(index)] = dot;
        }
    }
    // The policy is set before the proxy, because Qt passes a policy set later on to the proxy,
    // and the first field would then stop being a tab stop. With the proxy, setFocus on the
    // control lands in the first field.
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_fields[0]);
}

bool IpAddressEdit::IsBlank() const {
    for (const QLineEdit* field : m_fields) {
        if (!field->text().isEmpty()) {
            return false;
        }
    }
    return true;
}

// A blank control gives four zeros, just as four typed zeros do; a caller that must tell them
// apart asks IsBlank first.
std::array<std::uint8_t, IpAddressEdit::kFieldCount> IpAddressEdit::Address() const {
    std::array<std::uint8_t, kFieldCount> address{};
    for (std::size_t index = 0; index < address.size(); ++index) {
        // The validator lets only up to three digits in and edits are clamped; a blank or
        // unreadable field reads as 0.
        const int value = std::min(m_fields[index]->text().toInt(), kMaxValue);
        address[index] = static_cast<std::uint8_t>(value);
    }
    return address;
}

void IpAddressEdit::SetAddress(const std::array<std::uint8_t, kFieldCount>& address) {
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // Zero is written as "0", so after this call IsBlank is false whatever the address.
        m_fields[i]->setText(QString::number(address[i]));
    }
}

void IpAddressEdit::ClearAddress() {
    for (QLineEdit* field : m_fields) {
        field->clear();
    }
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
    const int index = IndexOf(watched);
    if (index < 0 || event->type() != QEvent::KeyPress) {
        return QFrame::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    QLineEdit* field = Field(index);
    // Keypad keys count as plain. With Shift or Ctrl held, Backspace and the arrows keep their
    // line edit meaning, such as extending a selection.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;

    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Shift+Tab may arrive as Backtab or as Tab with Shift; both go backwards. Returning true
        // keeps Qt from moving the focus a second time.
        LeaveControl(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Period:
    case Qt::Key_Space:
        // A dot finishes a field that holds something; in a blank one it does nothing.
        if (!field->text().isEmpty() && index + 1 < kFieldCount) {
            MoveToField(index + 1, true, false);
        }
        return true;
    case Qt::Key_Backspace:
        // Applies at the start of a field, blank or not. The cursor lands at the end of the
        // previous field and nothing there is deleted by this key press; the next Backspace does
        // that.
        if (plain && field->cursorPosition() == 0 && !field->hasSelectedText() && index > 0) {
            MoveToField(index - 1, false, true);
            return true;
        }
        break;
    case Qt::Key_Left:
        if (plain && field->cursorPosition() == 0 && !field->hasSelectedText() && index > 0) {
            MoveToField(index - 1, false, true);
            return true;
        }
        break;
    case Qt::Key_Right:
        if (plain && field->cursorPosition() == field->text().size() && !field->hasSelectedText() &&
            index + 1 < kFieldCount) {
            MoveToField(index + 1, false, false);
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void IpAddressEdit::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayOutFields();
}

int IpAddressEdit::IndexOf(const QObject* field) const {
    for (int index = 0; index < kFieldCount; ++index) {
        if (m_fields[static_cast<std::size_t>(index)] == field) {
            return index;
        }
    }
    return -1;
}

void IpAddressEdit::OnFieldEdited(int index) {
    QLineEdit* field = Field(index);
    const QString text = field->text();
    // A typed 999 becomes 255. `text` keeps the typed digits, and a number above 255 has three of
    // them, so the focus still moves on below.
    if (text.toInt() > kMaxValue) {
        field->setText(QString::number(kMaxValue));
    }
    if (text.size() == kMaxDigits && index + 1 < kFieldCount) {
        MoveToField(index + 1, true, false);
    }
}

void IpAddressEdit::MoveToField(int index, bool selectAll, bool cursorAtEnd) {
    QLineEdit* field = Field(index);
    field->setFocus(Qt::OtherFocusReason);
    if (selectAll) {
        // With everything selected, the next digit typed replaces the old number.
        field->selectAll();
    } else {
        field->setCursorPosition(cursorAtEnd ? static_cast<int>(field->text().size()) : 0);
    }
}

void IpAddressEdit::LeaveControl(bool forward) {
    // Walk the focus chain from the control's own ends, skipping its fields.
    QWidget* widget =
        forward ? m_fields[kFieldCount - 1]->nextInFocusChain() : previousInFocusChain();
    // Ends without moving the focus when the chain comes round to the control again, as it does
    // when the window has no other tab stop.
    while (widget && widget != m_fields[kFieldCount - 1] && widget != this) {
        // A widget with a focus proxy is passed over, since the focus would go to its proxy and
        // not to it.
        if (widget->window() == window() && !isAncestorOf(widget) && IsTabStop(widget) &&
            !widget->focusProxy()) {
            widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
    }
}

void IpAddressEdit::LayOutFields() {
    const QRect area = contentsRect();
    const int dotWidth = std::max(4, fontMetrics().horizontalAdvance(QLatin1Char('.')) + 2);
    // Whole pixels only: 200 across with dots of 6 gives (200 - 18) / 4 = 45 for each field, and
    // the 2 left over stay free at the right.
    const int fieldWidth = (area.width() - dotWidth * (kFieldCount - 1)) / kFieldCount;
    int x = area.left();
    for (int index = 0; index < kFieldCount; ++index) {
        m_fields[static_cast<std::size_t>(index)]->setGeometry(x, area.top(), fieldWidth,
                                                               area.height());
        x += fieldWidth;
        if (index + 1 < kFieldCount) {
            m_dots[static_cast<std::size_t>(index)]->setGeometry(x, area.top(), dotWidth,
                                                                 area.height());
            x += dotWidth;
        }
    }
}
