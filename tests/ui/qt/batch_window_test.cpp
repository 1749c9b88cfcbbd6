/*
 * Drives the batch window through its real controls, mostly from the main dialog: a scripted
 * search fills the device window, its selection opens the batch window, and clicks, keys and
 * scripted file choices do the rest. Results are read back from table cells, recorded message
 * boxes and exported files. One test builds the window directly on a fake session instead, to see
 * what its destruction does to runs under way. Runs and searches finish through the event loop, so
 * tests wait for a condition before reading what depends on it.
 */
#include "dialog_fixture.h"
#include "support/device_search_cases.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

#include "ui/fake_batch_session.h"
#include "ui/qt/batch_window.h"
#include "ui/qt/device_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// A search that finds what the test says, at once.
class ScriptedSearch final : public DeviceSearch {
public:
    void Search(DeviceSearchReport& report, const std::function<bool()>& /*stop*/) override {
        // Reports within the call, so there is nothing for a stop to interrupt. `result` is read
        // at each search, so changing it between searches changes what the next one finds.
        report.Report(result);
    }
    DeviceSearchResult result;
};

// The files the user would pick in the file dialogs.
class ScriptedFiles final : public BatchFileDialogs {
public:
    // The path is read at the moment of the click, so one window can be given a different file for
    // each import or export.
    std::optional<std::string> ListToImport(QWidget* /*parent*/) override { return importPath; }
    std::optional<std::string> ExportTo(QWidget* /*parent*/) override { return exportPath; }
    std::optional<std::string> importPath;
    std::optional<std::string> exportPath;
};

// eth0 at 192.0.2.1/24: three devices, one still without an address.
DeviceSearchResult ThreeDevices() {
    DeviceSearchResult result = SearchOfEth0();
    result.devices = {HeardNow("02-51-00-00-00-01", Ip("192.0.2.7"), HeardBy::SweepAnswer),
                      HeardNow("02-51-00-00-00-02", std::nullopt, HeardBy::DhcpDiscover),
                      HeardNow("02-51-00-00-00-03", Ip("192.0.2.9"), HeardBy::SweepAnswer)};
    return result;
}

std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream reader(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives empty text and no error, so check the number of lines
    // before indexing them.
    text << reader.rdbuf();
    return SplitLines(text.str());
}

} // namespace

class BatchWindowTest final : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the search and the file dialogs go before the
    // fixture whose windows use them. cleanup() closes those windows after each test, failed ones
    // included, while both still exist.
    DialogFixture m_d;
    ScriptedSearch m_search;
    ScriptedFiles m_files;

    // Opens the device window, selects every device with the keys alone and opens the batch
    // window with "Set selected...".
    BatchWindow* SetAllSelected() {
        // Needs a started dialog. A step that fails gives null for the caller to check, because
        // QVERIFY returns without a value and does not fit a function that returns a pointer.
        for (QAction* action : m_d.window->SystemMenu()->actions()) {
            if (action->text() == QStringLiteral("Find devices...")) {
                action->trigger();
            }
        }
        DeviceWindow* devices = m_d.window->DeviceWindowControl();
        if (devices == nullptr) {
            return nullptr;
        }
        // The rows arrive through the event loop, which this wait keeps running. It wants exactly
        // three, so a test that changes the search result must do so after this helper.
        if (!QTest::qWaitFor([&] { return devices->Table()->rowCount() == 3; })) {
            return nullptr;
        }
        devices->Table()->setFocus();
        QTest::keyClick(devices->Table(), Qt::Key_Home);
        QTest::keyClick(devices->Table(), Qt::Key_A, Qt::ControlModifier);
        // An enabled button shows that the keys did select something.
        if (!devices->SetSelectedButton()->isEnabled()) {
            return nullptr;
        }
        QTest::keyClick(devices->SetSelectedButton(), Qt::Key_Space);
        // QApplication::focusWidget() depends on the active window. Without the wait below, a test
        // that types into the focused control could reach another window or none.
        BatchWindow* batch = m_d.window->BatchWindowControl();
        // The window system's activation comes through the event queue.
        if (batch == nullptr ||
            !QTest::qWaitFor([&] { return QApplication::activeWindow() == batch; })) {
            return nullptr;
        }
        return batch;
    }

    static QString Cell(const BatchWindow* batch, int row, BatchColumn column) {
        // item() is null for a cell that does not exist, so check the row count before asking.
        return batch->Table()->item(row, static_cast<int>(column))->text();
    }

private slots:
    void init() {
        m_d = {};
        m_search.result = ThreeDevices();
        // Must follow the reset of the fixture, which would overwrite the pointer, and come before
        // the test starts the dialog.
        m_d.deviceSearch = &m_search;
        m_files = {};
    }

    void cleanup() {
        m_d.dlg.reset();
        m_d.window.reset();
    }

    void threeSelectedGetConsecutiveAddressesAndExportTheirOutcomes() {
        // Each address is silent at the first probe and answers the second: free beforehand, in
        // use once set. That is what lets all three rows end as complete.
        m_d.services.probesFor = {{"192.0.2.101", {ProbeResult::NoAnswer, ProbeResult::Answered}},
                                  {"192.0.2.102", {ProbeResult::NoAnswer, ProbeResult::Answered}},
                                  {"192.0.2.103", {ProbeResult::NoAnswer, ProbeResult::Answered}}};
        QVERIFY(m_d.Start());
        m_d.window->UseBatchFileDialogs(m_files);
        BatchWindow* batch = SetAllSelected();
        QVERIFY(batch != nullptr);
        QVERIFY(batch->isVisible());
        QCOMPARE(batch->Table()->rowCount(), 3);
        // The one "none" is the device heard without an address.
        QCOMPARE(batch->Table()->findItems(QStringLiteral("none"), Qt::MatchExactly).size(), 1);
        QCOMPARE(QApplication::focusWidget(), batch->FirstAddressField());
        QVERIFY(!batch->ExportButton()->isEnabled());

        // Typed, then Enter: Set all is the window's default button.
        TypeIntoFocus(QStringLiteral("192.0.2.101"));
        // The rows count up from the typed address before anything runs: row index 2 shows 101 + 2
        // = 103.
        QCOMPARE(Cell(batch, 2, BatchColumn::Address), QStringLiteral("192.0.2.103"));
        PressInFocus(Qt::Key_Return);
        // The main dialog stays usable meanwhile.
        QVERIFY(m_d.window->SetButton()->isEnabled());
        // Keeps the event loop turning until the batch ends; the state line and status cells hold
        // their final text only after that.
        QTRY_VERIFY(!batch->Batch().Running());
        QCOMPARE(batch->StateLine()->text(), QStringLiteral("3 of 3 set, 0 failed"));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(Cell(batch, row, BatchColumn::Status),
                     QStringLiteral("complete through 192.0.2.10"));
        }
        QVERIFY(m_d.boxes.texts.empty());

        const TempDir dir;
        m_files.exportPath = (dir.Path() / "outcomes.csv").string();
        QVERIFY(batch->ExportButton()->isEnabled());
        QTest::mouseClick(batch->ExportButton(), Qt::LeftButton);
        const std::vector<std::string> csv = FileLines(*m_files.exportPath);
        // One heading and three devices.
        QCOMPARE(csv.size(), std::size_t{4});
        QCOMPARE(csv[0], std::string("mac,ip,adapter,outcome,seconds"));
        // In the order the device window listed them, each with its address and outcome.
        for (int row = 0; row < 3; ++row) {
            const std::string start = Cell(batch, row, BatchColumn::Mac).toStdString() + "," +
                                      "192.0.2.10" + std::to_string(row + 1) +
                                      ",192.0.2.10,complete,";
            QVERIFY2(csv[static_cast<std::size_t>(row) + 1].starts_with(start),
                     csv[static_cast<std::size_t>(row) + 1].c_str());
        }

        // A file that cannot be written is said in a box.
        m_files.exportPath = (dir.Path() / "missing" / "outcomes.csv").string();
        QTest::mouseClick(batch->ExportButton(), Qt::LeftButton);
        // Exactly one box in all also shows that the export that worked raised none.
        QCOMPARE(m_d.boxes.texts.size(), std::size_t{1});
        QVERIFY(m_d.boxes.texts[0].starts_with("The outcomes could not be written to "));
    }

    // Destroyed while its devices run (its owner gone), the window ends the runs cleanly first.
    void destroyedDuringARunEndsItsRuns() {
        // Declared before the window so that it outlives it: the window's destruction still uses
        // the session, and the counts are read afterwards.
        FakeBatchSession session;
        const MacAddress held = *ParseMac("02-00-00-00-00-01");
        session.holdUntilStopped = {held};
        auto batch = std::make_unique<BatchWindow>(session, m_d.boxes, m_files);
        batch->ShowPicks({{held, Ip("192.0.2.101")}, {*ParseMac("02-00-00-00-00-02"), {}}});
        batch->FirstAddressField()->setText(QStringLiteral("192.0.2.101"));
        batch->SetAllButton()->click();
        QVERIFY(batch->Batch().Running());
        // Runs begin on their own time. Without this wait the window could go before any had
        // begun, and the comparison below would pass as 0 == 0.
        QTRY_VERIFY(session.begun.load() >= 1);
        // The held device returns only once a stop is requested, so destruction has to ask for the
        // stop and then wait for the run to end.
        batch.reset();
        // Compared with the runs begun, not with 2, since the second device may or may not have
        // started by the time of the stop.
        QCOMPARE(session.ended.load(), session.begun.load());
        // The session adds 1 when told the batch is running and takes 1 away when told it is not,
        // so 0 means the two notices balanced.
        QCOMPARE(session.holding, 0);
    }

    void everyMistakeComesInOneBoxAndNothingRuns() {
        QVERIFY(m_d.Start());
        m_d.window->UseBatchFileDialogs(m_files);
        BatchWindow* batch = SetAllSelected();
        QVERIFY(batch != nullptr);
        // Blank: each keeps its own address, and the second has none.
        const QList<QTableWidgetItem*> without =
            batch->Table()->findItems(QStringLiteral("none"), Qt::MatchExactly);
        QCOMPARE(without.size(), 1);
        QTest::mouseClick(batch->SetAllButton(), Qt::LeftButton);
        // Rows are numbered from 1 in the message, so table index 1 reads "row 2". The index is
        // looked up, not assumed. The recorded box never blocks, so it can be checked right after
        // the click.
        QCOMPARE(m_d.boxes.texts,
                 std::vector<std::string>{"row " + std::to_string(without[0]->row() + 1) +
                                          ": 02-51-00-00-00-02 has no address: give a first "
                                          "address"});
        QVERIFY(!batch->Batch().Running());

        const TempDir dir;
        dir.AddFile("list.csv", "02-51-00-00-00-0a,192.0.2.60\nnonsense\n"
                                "02-51-00-00-00-0b,192.0.2.255\n");
        m_files.importPath = (dir.Path() / "list.csv").string();
        QTest::mouseClick(batch->ImportButton(), Qt::LeftButton);
        QCOMPARE(m_d.boxes.texts.size(), std::size_t{2});
        const std::vector<std::string> lines = SplitLines(m_d.boxes.texts[1]);
        QCOMPARE(lines.size(), std::size_t{2});
        QVERIFY(lines[0].starts_with("list.csv:2: expected 'mac,ip' or 'mac,ip,adapter'"));
        QVERIFY(lines[1].starts_with("list.csv:3: no device can hold that address: "));
        QCOMPARE(batch->Table()->rowCount(), 3); // the picks stay

        dir.AddFile("good.csv", "mac,ip\n02-51-00-00-00-0a,192.0.2.60\n");
        m_files.importPath = (dir.Path() / "good.csv").string();
        QTest::mouseClick(batch->ImportButton(), Qt::LeftButton);
        // The heading line does not count as a device, and the imported list replaces the three
        // picks: one row is left.
        QCOMPARE(batch->Table()->rowCount(), 1);
        QCOMPARE(Cell(batch, 0, BatchColumn::Address), QStringLiteral("192.0.2.60"));
    }

    void aSelectionOfSeveralOutlivesANewSearch() {
        QVERIFY(m_d.Start());
        QVERIFY(SetAllSelected() != nullptr);
        DeviceWindow* devices = m_d.window->DeviceWindowControl();
        m_search.result.devices.push_back(
            HeardNow("02-51-00-00-00-04", Ip("192.0.2.11"), HeardBy::SweepAnswer));
        // A click on a disabled button does nothing, so wait until a refresh is possible.
        QTRY_VERIFY(devices->RefreshButton()->isEnabled());
        QTest::mouseClick(devices->RefreshButton(), Qt::LeftButton);
        QTRY_COMPARE(devices->Table()->rowCount(), 4);
        // Four rows but still three selected: the new device is listed without joining the
        // selection, and the batch window below gets three rows again.
        QCOMPARE(devices->Table()->selectionModel()->selectedRows().size(), 3);
        QTest::mouseClick(devices->SetSelectedButton(), Qt::LeftButton);
        QCOMPARE(m_d.window->BatchWindowControl()->Table()->rowCount(), 3);
    }

    void everyControlIsNamedAndReachedByTab() {
        QVERIFY(m_d.Start());
        BatchWindow* batch = SetAllSelected();
        QVERIFY(batch != nullptr);
        const QList<QWidget*> controls{
            batch->FirstAddressField(), batch->ImportButton(), batch->Table(),
            batch->SetAllButton(),      batch->StopButton(),   batch->ExportButton()};
        for (QWidget* control : controls) {
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        }
        // Tab goes round the enabled controls in the order they stand.
        batch->FirstAddressField()->setFocus();
        QList<QWidget*> reached;
        // Four steps for six controls: Stop and Export are disabled while nothing has run, and Tab
        // skips disabled controls. Focus is noted before each key press, so the first entry is the
        // starting field and where the last Tab lands is not checked.
        for (int i = 0; i < 4; ++i) {
            reached << QApplication::focusWidget();
            PressInFocus(Qt::Key_Tab);
        }
        QCOMPARE(reached, (QList<QWidget*>{batch->FirstAddressField(), batch->ImportButton(),
                                           batch->Table(), batch->SetAllButton()}));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(BatchWindowTest)
#include "batch_window_test.moc"
