/*
 * Each box is modal, so a test cannot touch it after calling Show. A zero-delay timer queued
 * beforehand fires in the box's own event loop, copies the box's properties into a Seen and
 * presses a key; that key ends the box and decides the BoxResult that Show returns. The tests then
 * check both the result and the copy.
 */
#include "ui/program_location.h"
#include "ui/qt/qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The real message boxes, answered by a key press once they are up.
class QtMessageBoxesTest final : public QObject {
    Q_OBJECT

private:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString defaultButton;
        int buttons = 0;
        Qt::TextFormat format = Qt::AutoText;
    };

    // Shows one box; when it is up, records it and presses `key` in it.
    BoxResult ShowAndPress(std::string_view text, BoxStyle style, Qt::Key key, Seen& seen) {
        // Must be queued before Show: code after that call runs only once the box is answered.
        // Capturing `seen` by reference works because Show is still on the stack when the timer
        // fires.
        QTimer::singleShot(0, this, [&seen, key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.format = box->textFormat();
            seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            seen.buttons = static_cast<int>(box->buttons().size());
            // Comes last because the key closes the box, so every property has to be read first.
            QTest::keyClick(box, key);
        });
        QtMessageBoxes boxes;
        return boxes.Show(text, style);
    }

private slots:
    void theExitQuestionHasNoAsItsDefault() {
        Seen seen;
        // Enter takes the default button: No.
        QCOMPARE(ShowAndPress("Do you realy want to exit?", kExitQuestionBox, Qt::Key_Return, seen),
                 BoxResult::No);
        QCOMPARE(seen.title, QString::fromStdString(ApplicationTitle()));
        QCOMPARE(seen.text, QStringLiteral("Do you realy want to exit?"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.buttons, 2);
        // Button text may carry a mnemonic marker, so "&No" and "No" both pass.
        QCOMPARE(seen.defaultButton.remove(QLatin1Char('&')), QStringLiteral("No"));

        // A bare Y picks Yes although No is the default; `seen` is overwritten by this second box.
        QCOMPARE(ShowAndPress("Do you realy want to exit?", kExitQuestionBox, Qt::Key_Y, seen),
                 BoxResult::Yes);
    }

    void aWarningCarriesTheLineAsPlainText() {
        Seen seen;
        QCOMPARE(
            ShowAndPress("[<b>10.0.0.5</b>] is already in used", kWarningBox, Qt::Key_Return, seen),
            BoxResult::Ok);
        QCOMPARE(seen.title, QStringLiteral("qt_message_boxes_test"));
        QCOMPARE(seen.text, QStringLiteral("[<b>10.0.0.5</b>] is already in used"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        // text() returns the markup unchanged in any format, so only this check shows that the
        // tags are not rendered as bold.
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.buttons, 1);

        // Escape answers Ok here because Qt treats a box's only button as its escape button.
        QCOMPARE(
            ShowAndPress("Windows sockets initialization failed.", kPlainBox, Qt::Key_Escape, seen),
            BoxResult::Ok);
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
    }
};

QTEST_MAIN(QtMessageBoxesTest)
#include "qt_message_boxes_test.moc"
