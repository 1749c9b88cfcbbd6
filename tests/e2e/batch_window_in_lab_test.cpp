// The batch window, offscreen, inside a lab's computer namespace with three simulated devices
// (scripts/lab.sh --devices 3): the device window lists them, all three are selected and given
// consecutive addresses at once, and the outcomes exported. With QUILLON_LAB_STOP_IN_A_TRY the
// devices are silent, and Stop during their tries leaves the ARP table and the routes as they
// were.
#include "dialog_fixture.h"

#include "assign/real_system_services.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "ui/program_location.h"
#include "ui/qt/batch_window.h"
#include "ui/qt/device_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

// The lab's devices as the device window hears them: still without an address. (How they are
// heard is the search's own lab; here they are given.)
class LabDevices final : public DeviceSearch {
public:
    void Search(DeviceSearchReport& report, const std::function<bool()>& /*stop*/) override {
        DeviceSearchResult result;
        for (const QString& mac : qEnvironmentVariable("QUILLON_LAB_DEVICE_MACS")
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            HeardDevice device;
            device.mac = *ParseMac(mac.toStdString());
            device.how = HeardBy::DhcpDiscover;
            device.firstHeard = device.lastHeard = DeviceClock::now();
            result.devices.push_back(device);
        }
        report.Report(std::move(result));
    }
};

class ExportFile final : public BatchFileDialogs {
public:
    explicit ExportFile(std::string path) : m_path(std::move(path)) {}
    std::optional<std::string> ListToImport(QWidget* /*parent*/) override { return std::nullopt; }
    std::optional<std::string> ExportTo(QWidget* /*parent*/) override { return m_path; }

private:
    std::string m_path;
};

// What the computer's tables hold that a run may change: the static neighbour entries and
// every route of every table.
QString Tables() {
    QString text;
    for (const QStringList& args :
         {QStringList{QStringLiteral("-4"), QStringLiteral("neigh"), QStringLiteral("show"),
                      QStringLiteral("nud"), QStringLiteral("permanent")},
          QStringList{QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show"),
                      QStringLiteral("table"), QStringLiteral("all")}}) {
        QProcess ip;
        ip.start(QStringLiteral("ip"), args);
        ip.waitForFinished();
        text += QString::fromUtf8(ip.readAllStandardOutput());
    }
    return text;
}

} // namespace

class BatchWindowInLabTest final : public QObject {
    Q_OBJECT

private:
    // The main dialog started for real, the device window listing the lab's devices, every
    // one selected and handed to the batch window.
    struct Lab {
        RealSystemServices services{HelpPagePath()};
        LabDevices search;
        RecordingBoxes boxes;
        std::unique_ptr<MainDialog> window;
        std::unique_ptr<CAssignDlg> dlg;

        ~Lab() {
            dlg.reset(); // ends a batch still under way, as closing the program does
            window.reset();
        }
    };

    static BatchWindow* OpenBatch(Lab& lab, BatchFileDialogs& files) {
        lab.window = std::make_unique<MainDialog>(lab.boxes);
        lab.window->OfferDeviceSearch(lab.search);
        lab.window->UseBatchFileDialogs(files);
        lab.dlg = std::make_unique<CAssignDlg>(*lab.window, lab.services);
        lab.window->Attach(*lab.dlg);
        lab.window->InitDialog();
        lab.window->show();
        for (QAction* action : lab.window->SystemMenu()->actions()) {
            if (action->text() == QStringLiteral("Find devices...")) {
                action->trigger();
            }
        }
        DeviceWindow* devices = lab.window->DeviceWindowControl();
        if (devices == nullptr ||
            !QTest::qWaitFor([&] { return devices->Table()->rowCount() == 3; }, 20000)) {
            return nullptr;
        }
        devices->Table()->selectAll();
        QTest::mouseClick(devices->SetSelectedButton(), Qt::LeftButton);
        return lab.window->BatchWindowControl();
    }

private slots:
    void threeSelectedDevicesAllEndComplete() {
        if (qEnvironmentVariable("QUILLON_LAB_DEVICE_MACS").isEmpty() ||
            qEnvironmentVariableIsSet("QUILLON_LAB_STOP_IN_A_TRY")) {
            QSKIP("runs only inside scripts/lab.sh --devices 3");
        }
        const TempDir dir;
        const std::string csvPath = (dir.Path() / "outcomes.csv").string();
        ExportFile files(csvPath);
        Lab lab;
        BatchWindow* batch = OpenBatch(lab, files);
        QVERIFY(batch != nullptr);
        QCOMPARE(batch->Table()->rowCount(), 3);
        batch->FirstAddressField()->setText(QStringLiteral("10.91.0.101"));
        QTest::mouseClick(batch->SetAllButton(), Qt::LeftButton);
        QCOMPARE(lab.boxes.texts, std::vector<std::string>{});
        QTRY_VERIFY_WITH_TIMEOUT(!batch->Batch().Running(), 60000);
        QCOMPARE(batch->StateLine()->text(), QStringLiteral("3 of 3 set, 0 failed"));

        QTest::mouseClick(batch->ExportButton(), Qt::LeftButton);
        std::ifstream reader(csvPath, std::ios::binary);
        std::ostringstream text;
        text << reader.rdbuf();
        const std::vector<std::string> csv = SplitLines(text.str());
        QCOMPARE(csv.size(), std::size_t{4});
        for (std::size_t row = 1; row <= 3; ++row) {
            const std::string address = "10.91.0.10" + std::to_string(row);
            QVERIFY2(csv[row].find("," + address + ",192.0.2.1,complete,") != std::string::npos,
                     csv[row].c_str());
        }
    }

    void stopDuringTheTriesLeavesTheTablesAsTheyWere() {
        if (qEnvironmentVariable("QUILLON_LAB_DEVICE_MACS").isEmpty() ||
            !qEnvironmentVariableIsSet("QUILLON_LAB_STOP_IN_A_TRY")) {
            QSKIP("runs only inside scripts/lab.sh --devices 3 with silent devices, with "
                  "QUILLON_LAB_STOP_IN_A_TRY");
        }
        ExportFile files({});
        Lab lab;
        const QString before = Tables();
        BatchWindow* batch = OpenBatch(lab, files);
        QVERIFY(batch != nullptr);
        batch->FirstAddressField()->setText(QStringLiteral("10.91.0.101"));
        QTest::mouseClick(batch->SetAllButton(), Qt::LeftButton);

        // Every device's try has its static entry and host route in place, waiting for echoes.
        QTRY_VERIFY_WITH_TIMEOUT(Tables().count(QStringLiteral("10.91.0.10")) >= 6, 20000);
        QVERIFY(batch->Batch().Running());
        QTest::mouseClick(batch->StopButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!batch->Batch().Running(), 60000);

        QVERIFY2(batch->StateLine()->text().startsWith(QStringLiteral("0 of 3 set, ")),
                 qPrintable(batch->StateLine()->text()));
        QCOMPARE(Tables(), before);
        QVERIFY(lab.boxes.texts.empty());
    }
};

QTEST_MAIN(BatchWindowInLabTest)
#include "batch_window_in_lab_test.moc"
