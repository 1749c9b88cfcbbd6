#pragma once

#include <QFrame>

#include <array>
#include <cstdint>

class QLineEdit;

// An IPv4 address control: four fields of 0 to 255 separated by dots, each of which may be
// blank. A larger number is clamped to 255. A full field or "." moves on to the next field,
// Backspace in an empty field and the arrow keys at a field's edge move between them. The
// control is one tab stop: Tab and Shift+Tab leave it as a whole.
class IpAddressEdit final : public QFrame {
    Q_OBJECT

public:
    static constexpr int kFieldCount = 4;

    explicit IpAddressEdit(QWidget* parent = nullptr);

    // True when all four fields are blank.
    bool IsBlank() const;
    // The four fields, leftmost first; a blank field reads as 0.
    std::array<std::uint8_t, kFieldCount> Address() const;
    // Blanks all four fields.
    void ClearAddress();
    // Fills all four fields, leftmost first.
    void SetAddress(const std::array<std::uint8_t, kFieldCount>& address);

    QLineEdit* Field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int IndexOf(const QObject* field) const;
    void OnFieldEdited(int index);
    void MoveToField(int index, bool selectAll, bool cursorAtEnd);
    // Moves the focus to the tab stop after (or before) the whole control.
    void LeaveControl(bool forward);
    void LayOutFields();

    std::array<QLineEdit*, kFieldCount> m_fields{};
    std::array<QWidget*, kFieldCount - 1> m_dots{};
};
