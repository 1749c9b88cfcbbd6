/*
 * Shows one modal QMessageBox per call and turns the button pressed into a BoxResult.
 */
#include "ui/qt/qt_message_boxes.h"

#include "ui/program_location.h"

#include <QMessageBox>

namespace {

QMessageBox::Icon ToQtIcon(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Warning:
    case BoxIcon::Exclamation:
        return QMessageBox::Warning;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::None:
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

BoxResult QtMessageBoxes::Show(std::string_view text, BoxStyle style) {
    const bool yesNo = style.buttons == BoxButtons::YesNo;
    QMessageBox box(ToQtIcon(style.icon), QString::fromStdString(ApplicationTitle()),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_owner);
    // Qt would otherwise guess the format, and text that looks like HTML would lose its tags.
    box.setTextFormat(Qt::PlainText);
    if (yesNo) {
        box.setDefaultButton(style.defaultSecond ? QMessageBox::No : QMessageBox::Yes);
        // Esc and the close box answer No, even when Yes is the default button.
        box.setEscapeButton(QMessageBox::No);
    }
    const int answer = box.exec();
    // With OK alone, every way of closing the box counts as Ok.
    if (!yesNo) {
        return BoxResult::Ok;
    }
    return answer == QMessageBox::Yes ? BoxResult::Yes : BoxResult::No;
}
