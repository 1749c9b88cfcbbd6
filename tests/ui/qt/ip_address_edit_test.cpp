/*
 * Types into the four-part address control and checks its texts, its address bytes and which part
 * has the focus. init builds a fresh window, waits until it is active and puts the focus in the
 * first part, because the typing helpers send keys to whatever has the focus.
 */
#include "dialog_fixture.h"

#include "ui/qt/ip_address_edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

// The IP address control on its own, in a window of its own.
class IpAddressEditTest final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so it dangles from cleanup until the next init.
    IpAddressEdit* m_edit = nullptr;

    QLineEdit* Field(int index) const { return m_edit->Field(index); }
    QStringList Texts() const {
        return {Field(0)->text(), Field(1)->text(), Field(2)->text(), Field(3)->text()};
    }
    using Bytes = std::array<std::uint8_t, 4>;

private slots:
    void init() {
        m_window = std::make_unique<QWidget>();
        m_edit = new IpAddressEdit(m_window.get());
        m_edit->setGeometry(10, 10, 160, 24);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Focus given to the control as a whole lands in its first field.
        m_edit->setFocus();
        QCOMPARE(QApplication::focusWidget(), Field(0));
    }
    void cleanup() { m_window.reset(); }

    void dotsAndFullFieldsMoveOn() {
        // "192" fills its field and moves on by itself; the dot that follows lands in a blank
        // field and is ignored, so no field is skipped. After "1" the dot does the moving.
        TypeIntoFocus(QStringLiteral("192.168.1.77"));
        QCOMPARE(Texts(), (QStringList{"192", "168", "1", "77"}));
        QVERIFY(!m_edit->IsBlank());
        QVERIFY(m_edit->Address() == (Bytes{192, 168, 1, 77}));

        m_edit->ClearAddress();
        Field(0)->setFocus();
        TypeIntoFocus(QStringLiteral("10.0.5"));
        QCOMPARE(Texts(), (QStringList{"10", "0", "5", ""}));
    }

    void aLargerNumberIsClampedTo255() {
        // Three digits end a field: 300 becomes 255 and moves on, 999 does the same, and the third
        // field waits blank.
        TypeIntoFocus(QStringLiteral("300999"));
        QCOMPARE(Texts(), (QStringList{"255", "255", "", ""}));
        QCOMPARE(QApplication::focusWidget(), Field(2));
    }

    void blankFieldsReadAsZero() {
        QVERIFY(m_edit->IsBlank());
        QVERIFY(m_edit->Address() == (Bytes{0, 0, 0, 0}));

        TypeIntoFocus(QStringLiteral("10.0."));
        QTest::keyClick(QApplication::focusWidget(), '.'); // a dot in a blank field stays put
        QCOMPARE(QApplication::focusWidget(), Field(2));
        PressInFocus(Qt::Key_Right); // at the end of a field: on to the next
        TypeIntoFocus(QStringLiteral("5"));
        QCOMPARE(Texts(), (QStringList{"10", "0", "", "5"}));
        QVERIFY(m_edit->Address() == (Bytes{10, 0, 0, 5}));

        m_edit->ClearAddress();
        QVERIFY(m_edit->IsBlank());
        QCOMPARE(Texts(), (QStringList{"", "", "", ""}));
    }

    void onlyDigitsAreTaken() {
        // The letter and the hyphen are dropped without moving on, so 1 and 2 meet in one field.
        TypeIntoFocus(QStringLiteral("1a-2"));
        QCOMPARE(Field(0)->text(), QStringLiteral("12"));
    }

    void backspaceInABlankFieldGoesBack() {
        // The first Backspace deletes the 3, the second finds the field blank and only moves back,
        // and the third deletes the 2 of "12".
        TypeIntoFocus(QStringLiteral("12.3"));
        PressInFocus(Qt::Key_Backspace);
        QCOMPARE(Field(1)->text(), QString());
        PressInFocus(Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), Field(0));
        PressInFocus(Qt::Key_Backspace);
        QCOMPARE(Field(0)->text(), QStringLiteral("1"));
    }
};

QTEST_MAIN(IpAddressEditTest)
#include "ip_address_edit_test.moc"
