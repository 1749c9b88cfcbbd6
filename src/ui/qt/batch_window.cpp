/*
 * Connects the controls for setting many devices to a CDeviceBatch, which does the work. Clicks
 * and edits go down to m_batch; rows, the state line, mistakes and the enabling of buttons come
 * back through the DeviceBatchWindow methods. News may be posted from another thread, so it is
 * queued and OnNews runs in the window's own. The controls are made before the batch and outlive
 * it. Chosen paths stay in the file system's encoding and are decoded for showing.
 */
#include "ui/qt/batch_window.h"

#include "base/message_box.h"
#include "base/shown_text.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Turns a dialog's answer into a path: Qt gives an empty string on cancel, which becomes nothing.
// The bytes are in the file system's encoding, not necessarily UTF-8, so code that shows the path
// must go through QFile::decodeName first.
std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return std::string(QFile::encodeName(path).constData());
}

} // namespace

std::optional<std::string> QtBatchFileDialogs::ListToImport(QWidget* parent) {
    return Chosen(QFileDialog::getOpenFileName(
        parent, QStringLiteral("Import a list of devices"), QString(),
        QStringLiteral("Lists of devices (*.csv *.txt);;All files (*)")));
}

// The filter the user picked is not passed back, so the path alone can tell the caller which
// format is meant.
std::optional<std::string> QtBatchFileDialogs::ExportTo(QWidget* parent) {
    return Chosen(QFileDialog::getSaveFileName(
        parent, QStringLiteral("Export the outcomes"), QStringLiteral("outcomes.csv"),
        QStringLiteral("CSV (*.csv);;JSON, as quillon-cli --json writes it (*.json)")));
}

BatchWindow::BatchWindow(BatchSession& session, MessageBoxes& boxes, BatchFileDialogs& files,
                         QWidget* parent)
    : QDialog(parent, Qt::Window), m_boxes(boxes), m_files(files) {
    setObjectName(QStringLiteral("batchWindow"));
    setWindowTitle(QStringLiteral("Set devices"));

    auto* firstLabel = new QLabel(QStringLiteral("&From:"), this);
    m_first = new QLineEdit(this);
    m_first->setObjectName(QStringLiteral("firstAddress"));
    m_first->setAccessibleName(QStringLiteral("First address"));
    m_first->setAccessibleDescription(
        QStringLiteral("The devices get consecutive addresses from this one on; blank: each "
                       "device keeps its own address"));
    m_first->setPlaceholderText(QStringLiteral("each device's own address"));
    firstLabel->setBuddy(m_first);

    m_table = new QTableWidget(0, static_cast<int>(kBatchColumnCount), this);
    m_table->setObjectName(QStringLiteral("batchDevices"));
    m_table->setAccessibleName(QStringLiteral("Devices to set"));
    QStringList titles;
    for (const std::string_view title : kBatchColumnTitles) {
        titles << FromUtf8(title);
    }
    m_table->setHorizontalHeaderLabels(titles);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false); // Tab leaves the list, as in a dialog
    m_table->verticalHeader()->hide();
    // One line a device, the status taking what room is left: an outcome is read at a glance,
    // and the whole of it is in the cell's tooltip.
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(static_cast<int>(BatchColumn::Status),
                                                      QHeaderView::Stretch);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("batchState"));
    // Plain text, so that a state that looks like markup is shown as it stands.
    m_state->setTextFormat(Qt::PlainText);
    m_state->setAccessibleName(QStringLiteral("Batch state"));

    m_import = new QPushButton(QStringLiteral("&Import..."), this);
    m_import->setObjectName(QStringLiteral("import"));
    m_import->setAccessibleName(QStringLiteral("Import a list of devices"));
    m_setAll = new QPushButton(QStringLiteral("Set &all"), this);
    m_setAll->setObjectName(QStringLiteral("setAll"));
    m_setAll->setAccessibleName(QStringLiteral("Set all devices"));
    m_stopButton = new QPushButton(QStringLiteral("&Stop"), this);
    m_stopButton->setObjectName(QStringLiteral("stop"));
    m_stopButton->setAccessibleName(QStringLiteral("Stop the batch"));
    m_stopButton->setEnabled(false);
    m_export = new QPushButton(QStringLiteral("&Export..."), this);
    m_export->setObjectName(QStringLiteral("export"));
    m_export->setAccessibleName(QStringLiteral("Export the outcomes"));
    m_export->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(QStringLiteral("Close"));
    // Enter in the first address field sets them all: that button alone is the default.
    for (QPushButton* button : {m_import, m_stopButton, m_export, close}) {
        button->setAutoDefault(false);
    }
    m_setAll->setDefault(true);

    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(firstLabel);
    firstRow->addWidget(m_first, 1);
    firstRow->addWidget(m_import);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_state, 1);
    buttons->addWidget(m_setAll);
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(firstRow);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(720, 320);
    // Tab goes as the controls stand: the address and Import, the list, then the buttons.
    const std::array<QWidget*, 7> tabOrder{m_first,      m_import, m_table, m_setAll,
                                           m_stopButton, m_export, close};
    // Each call links one pair, so seven controls take six calls: address to Import, Import to the
    // list, and so on to Close.
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }

    // Made after the controls, which the batch fills through this window, and before the
    // connections, whose handlers use m_batch unchecked.
    m_batch = std::make_unique<CDeviceBatch>(*this, session);
    connect(m_first, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_batch->SetFirstAddress(text.toStdString()); });
    connect(m_import, &QPushButton::clicked, this, [this] { Import(); });
    connect(m_setAll, &QPushButton::clicked, this, [this] { m_batch->SetAll(); });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { m_batch->Stop(); });
    connect(m_export, &QPushButton::clicked, this, [this] { Export(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

BatchWindow::~BatchWindow() {
    // Ended while the batch still exists: its end is shown through this window, which asks the
    // batch what it has (a unique_ptr being reset no longer holds what it deletes).
    m_batch->End();
    // Reset here rather than left to the member's own destruction, so that this class's overrides
    // are still in force while the batch is taken down.
    m_batch.reset();
}

// A running batch keeps its devices: the new picks are dropped and the window is just brought to
// the front.
void BatchWindow::ShowPicks(std::vector<BatchPick> picks) {
    if (!m_batch->Running()) {
        m_batch->SetPicks(std::move(picks));
        // textChanged fires only on a change, so an address already in the field is handed over
        // again for the new devices.
        m_batch->SetFirstAddress(m_first->text().toStdString());
    }
    show();
    raise();
    activateWindow();
    m_first->setFocus(Qt::OtherFocusReason);
}

// Shows the whole list anew. The batch is tested for null because m_batch is not set until the
// batch's constructor has returned, and a call from in there would find it empty.
void BatchWindow::ShowBatchRows(std::span<const BatchRow> rows) {
    // New devices, or a new run: outcomes to export only once it has ended.
    m_export->setEnabled(m_batch && !m_batch->Running() && m_batch->HasOutcomes());
    // Rows cut off here lose their items; rows added have none until ShowBatchRow makes them.
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ShowBatchRow(r, rows[r]);
    }
    m_table->resizeColumnsToContents();
    // The adapter is known only once a device is tried: room for an address from the start.
    const int adapter = static_cast<int>(BatchColumn::Adapter);
    // The wider of the two fitted widths wins: an adapter column fitted to 60 pixels beside an
    // address column of 110 becomes 110.
    m_table->setColumnWidth(adapter,
                            std::max(m_table->columnWidth(adapter),
                                     m_table->columnWidth(static_cast<int>(BatchColumn::Address))));
}

// Updates one row in place, without fitting the columns again. The index must be below the row
// count that ShowBatchRows set.
void BatchWindow::ShowBatchRow(std::size_t index, const BatchRow& row) {
    for (std::size_t c = 0; c < kBatchColumnCount; ++c) {
        const QString text = FromUtf8(row[c]);
        const int r = static_cast<int>(index);
        const int column = static_cast<int>(c);
        QTableWidgetItem* item = m_table->item(r, column);
        // Cells are made on first use and then reused; setItem gives the table ownership.
        if (item == nullptr) {
            item = new QTableWidgetItem;
            m_table->setItem(r, column, item);
        }
        item->setText(text);
        if (column == static_cast<int>(BatchColumn::Status)) {
            item->setToolTip(text);
        }
    }
}

void BatchWindow::ShowBatchState(std::string_view text) {
    m_state->setText(FromUtf8(text));
}

void BatchWindow::ShowBatchMistakes(std::span<const std::string> mistakes) {
    std::string text;
    for (const std::string& mistake : mistakes) {
        text += (text.empty() ? "" : "\n") + mistake;
    }
    m_boxes.Show(text, kWarningBox);
}

// With running false it asks the batch whether it has outcomes, so m_batch must be set by then.
void BatchWindow::EnableBatchControls(bool running) {
    if (!running && m_stopButton->hasFocus()) {
        m_setAll->setFocus(Qt::OtherFocusReason); // Stop is about to be disabled under it
    }
    m_first->setEnabled(!running);
    m_import->setEnabled(!running);
    m_setAll->setEnabled(!running);
    m_stopButton->setEnabled(running);
    m_export->setEnabled(!running && m_batch->HasOutcomes());
    // Comes after Stop is enabled, as Qt gives no focus to a disabled widget. The space key can
    // then stop the batch at once.
    if (running && !m_stopButton->hasFocus()) {
        m_stopButton->setFocus(Qt::OtherFocusReason);
    }
}

void BatchWindow::PostBatchNews() {
    // Queued to this window's thread, whichever thread posts: the batch's workers.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A call still queued when the batch is reset finds nothing to act on. Qt itself drops
            // calls whose window has been destroyed.
            if (m_batch) {
                m_batch->OnNews();
            }
        },
        Qt::QueuedConnection);
}

// Passes on two forms of the chosen file: the encoded path to read, and for showing just the file
// name in UTF-8, put through ShownText. For /lists/lab.csv the name handed to ShownText is
// lab.csv.
void BatchWindow::Import() {
    const std::optional<std::string> path = m_files.ListToImport(this);
    if (!path) {
        return;
    }
    const std::string shownName =
        ShownText(QFileInfo(QFile::decodeName(path->c_str())).fileName().toStdString());
    m_batch->Import(*path, shownName);
}

void BatchWindow::Export() {
    const std::optional<std::string> path = m_files.ExportTo(this);
    if (!path) {
        return;
    }
    // An empty string means the file was written; otherwise the box names the full path and the
    // reason.
    if (const std::string error = m_batch->Export(*path); !error.empty()) {
        m_boxes.Show("The outcomes could not be written to " +
                         ShownText(QFile::decodeName(path->c_str()).toStdString()) + ": " + error,
                     kWarningBox);
    }
}
