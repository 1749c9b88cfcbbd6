/*
 * Opens the device list from the main dialog's system menu and checks what it shows and what
 * picking a row does to the address fields. A scripted search stands in for the network: init
 * hands it to the fixture before Start, because the fixture offers it to the window only while
 * starting. Rows reach the table through the event loop, so the tests wait with the QTRY macros
 * before they touch it. Picks are then read back from the main dialog's MAC and IP fields, not
 * from the device window.
 */
#include "dialog_fixture.h"
#include "support/device_search_cases.h"

#include "ui/qt/device_window.h"
#include "ui/qt/ip_address_edit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// A search that finds what the test says, at once.
class ScriptedSearch final : public DeviceSearch {
public:
    // Hands over the whole result in one call and never looks at the stop function, so a search
    // cannot be cut short here. The count goes up before the report, so whoever sees the result
    // sees the count as well.
    void Search(DeviceSearchReport& report, const std::function<bool()>& /*stop*/) override {
        ++searches;
        report.Report(result);
    }
    // Read by Search without a lock: change it only while no search is under way.
    DeviceSearchResult result;
    std::atomic<int> searches{0};
};

// eth0 at 192.0.2.1/24 with a gateway at .2; a camera asking for an address and a printer at .3.
DeviceSearchResult CameraAndPrinter() {
    // The order matters to the tests: with no filter the camera is row 0 and the printer row 1.
    DeviceSearchResult result = SearchOfEth0();
    result.devices = {HeardNow("02-00-5e-10-00-01", std::nullopt, HeardBy::DhcpDiscover),
                      HeardNow("00-1a-2b-00-00-03", Ip("192.0.2.3"), HeardBy::SweepAnswer)};
    return result;
}

} // namespace

class DeviceWindowTest final : public QObject {
    Q_OBJECT

private:
    // The fixture keeps a bare pointer to m_search, which is destroyed before m_d, so cleanup must
    // have dropped the window by then.
    DialogFixture m_d;
    ScriptedSearch m_search;

    // Matches the exact menu text and gives null when the entry is absent, which is how a test
    // sees that no search was offered.
    QAction* FindDevicesEntry() {
        for (QAction* action : m_d.window->SystemMenu()->actions()) {
            if (action->text() == QStringLiteral("Find devices...")) {
                return action;
            }
        }
        return nullptr;
    }

    // Goes through the menu entry, as a user would. Null means that the entry is missing, so
    // callers check the result before using it.
    DeviceWindow* OpenDeviceWindow() {
        QAction* entry = FindDevicesEntry();
        if (entry == nullptr) {
            return nullptr;
        }
        entry->trigger();
        return m_d.window->DeviceWindowControl();
    }

    // Joins the texts just as they stand in the fields, so case counts, and six blank fields read
    // as "-----".
    QString MacFields() const {
        QStringList octets;
        for (int field = 0; field < 6; ++field) {
            octets << m_d.window->OctetField(field)->text();
        }
        return octets.join(QLatin1Char('-'));
    }

    QString IpFields() const {
        QStringList parts;
        for (int field = 0; field < IpAddressEdit::kFieldCount; ++field) {
            parts << m_d.window->IpAddressControl()->Field(field)->text();
        }
        return parts.join(QLatin1Char('.'));
    }

private slots:
    void init() {
        m_d = {};
        m_search.result = CameraAndPrinter();
        m_search.searches = 0;
        m_d.deviceSearch = &m_search;
    }

    void cleanup() {
        // The behaviour was built on a reference to the window, so it goes first.
        m_d.dlg.reset();
        m_d.window.reset();
    }

    void theEntryStandsBeforeAboutOnlyWhenThereIsASearch() {
        QVERIFY(m_d.Start());
        QVERIFY(FindDevicesEntry() != nullptr);
        QCOMPARE(m_d.window->SystemMenu()->actions().last()->text(),
                 QStringLiteral("&About Quillon..."));
        // Called by hand because assigning a new fixture replaces the members in their declared
        // order, which would destroy the window before the behaviour that refers to it.
        cleanup();
        // The new fixture has a null deviceSearch, so Start offers nothing.
        m_d = {};
        QVERIFY(m_d.Start());
        QVERIFY(FindDevicesEntry() == nullptr);
    }

    void aDoubleClickFillsTheMacAndASuggestedAddress() {
        QVERIFY(m_d.Start());
        DeviceWindow* devices = OpenDeviceWindow();
        QVERIFY(devices != nullptr);
        QVERIFY(devices->isVisible());
        // Runs the event loop until the search has ended; the row count is final from here on.
        QTRY_VERIFY(!devices->Finder().Searching());
        QCOMPARE(devices->Table()->rowCount(), 2);
        QVERIFY(devices->StateLine()->text().startsWith(QStringLiteral("2 devices")));
        // The camera was heard without an address: column 2 says so, and column 3 tells how it was
        // heard.
        QCOMPARE(devices->Table()->item(0, 2)->text(), QStringLiteral("(none)"));
        QCOMPARE(devices->Table()->item(0, 3)->text(), QStringLiteral("DHCP discover"));

        QTableWidget* table = devices->Table();
        // The item's rectangle is in viewport coordinates, so the mouse events go to the viewport
        // and not to the table.
        const QPoint cell = table->visualItemRect(table->item(0, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(MacFields(), QStringLiteral("02-00-5E-10-00-01"));
        // .1 is the adapter's, .2 the gateway's, .3 the printer's.
        QCOMPARE(IpFields(), QStringLiteral("192.0.2.4"));
        QVERIFY(m_d.window->SetButton()->isEnabled());
    }

    void theKeysAloneFilterPickAndUse() {
        QVERIFY(m_d.Start());
        DeviceWindow* devices = OpenDeviceWindow();
        QVERIFY(devices != nullptr);
        QTRY_COMPARE(devices->Table()->rowCount(), 2);
        devices->FilterField()->setFocus();
        // Only the printer was heard by a sweep, so one of the two rows is left.
        QTest::keyClicks(devices->FilterField(), QStringLiteral("SWEEP"));
        QCOMPARE(devices->Table()->rowCount(), 1);
        // Tab to the list, a row, Enter: the printer keeps its own address.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), devices->Table());
        // Home picks the first row of the filtered list, which is now the printer.
        QTest::keyClick(devices->Table(), Qt::Key_Home);
        QTest::keyClick(devices->Table(), Qt::Key_Return);
        QCOMPARE(MacFields(), QStringLiteral("00-1A-2B-00-00-03"));
        QCOMPARE(IpFields(), QStringLiteral("192.0.2.3"));
    }

    void refreshSearchesAgainAndKeepsWhatWasHeard() {
        QVERIFY(m_d.Start());
        DeviceWindow* devices = OpenDeviceWindow();
        QVERIFY(devices != nullptr);
        QTRY_COMPARE(devices->Table()->rowCount(), 2);
        // The search must be over before its result is replaced below, and the button is enabled
        // again only then.
        QTRY_VERIFY(devices->RefreshButton()->isEnabled());
        // Replaces both earlier devices, so three rows can only mean the two kept ones plus the
        // new one.
        m_search.result.devices = {
            HeardNow("00-1a-2b-00-00-09", Ip("192.0.2.9"), HeardBy::SweepAnswer)};
        QTest::mouseClick(devices->RefreshButton(), Qt::LeftButton);
        QTRY_COMPARE(devices->Table()->rowCount(), 3);
        // One search came from opening the window and one from the button.
        QCOMPARE(m_search.searches.load(), 2);
        // Opening it again brings it forward without a search of its own.
        QCOMPARE(OpenDeviceWindow(), devices);
        QCOMPARE(m_search.searches.load(), 2);
    }
};

// Supplies main with a QApplication. The moc output is included after it because the Q_OBJECT
// class is defined in a source file, not in a header.
QTEST_MAIN(DeviceWindowTest)
#include "device_window_test.moc"
