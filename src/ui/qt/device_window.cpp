/*
 * Shows the devices a CDeviceFinder reports as a table that can be filtered, sorted and picked
 * from. Input goes to m_finder, which answers through ShowRows, ShowState and EnableRefresh; its
 * news is queued so that OnNews runs in the window's thread. Table rows and the finder's rows
 * share their numbering, which Pick, PageOf and the batch picks rely on. m_rowMacs remembers which
 * device each shown row holds, so that a selection survives a change of order. Hiding the window
 * stops the search, and ShowAndSearch can start it again.
 */
#include "ui/qt/device_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace {

// How many rows the columns are fitted to (all of them below this many): enough to see most
// of a busy subnet's devices whole.
constexpr int kColumnFitRows = 256;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

DeviceWindow::DeviceWindow(DeviceSearch& search, const MakerRegistry& makers,
                           std::function<void(const DevicePick&)> onPick,
                           std::function<void(const std::string&)> openPage, QWidget* parent)
    : QDialog(parent, Qt::Window), m_onPick(std::move(onPick)), m_openPage(std::move(openPage)) {
    setObjectName(QStringLiteral("deviceWindow"));
    setWindowTitle(QStringLiteral("Find devices"));

    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setAccessibleName(QStringLiteral("Filter the devices"));
    m_filter->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_filter);

    m_table = new QTableWidget(0, static_cast<int>(kDeviceColumnCount), this);
    m_table->setObjectName(QStringLiteral("devices"));
    m_table->setAccessibleName(QStringLiteral("Devices heard"));
    QStringList titles;
    for (const std::string_view title : kDeviceColumnTitles) {
        titles << FromUtf8(title);
    }
    m_table->setHorizontalHeaderLabels(titles);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for a batch, while Use works on the current row alone.
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false); // Tab leaves the list, as in a dialog
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Columns fit the first rows' text rather than every row's: measuring a full list each
    // time it is shown costs more than the rows themselves.
    m_table->horizontalHeader()->setResizeContentsPrecision(kColumnFitRows);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("state"));
    m_state->setTextFormat(Qt::PlainText);

    m_refresh = new QPushButton(QStringLiteral("&Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_use = new QPushButton(QStringLiteral("&Use"), this);
    m_use->setObjectName(QStringLiteral("use"));
    m_use->setEnabled(false);
    m_setSelected = new QPushButton(QStringLiteral("&Set selected..."), this);
    m_setSelected->setObjectName(QStringLiteral("setSelected"));
    m_setSelected->setAccessibleName(QStringLiteral("Set the selected devices"));
    m_setSelected->setEnabled(false);
    m_setSelected->hide(); // until a batch is offered
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("close"));
    // Enter on the list uses its device; no button may take that Enter as well.
    for (QPushButton* button : {m_refresh, m_use, m_setSelected, close}) {
        button->setAutoDefault(false);
    }

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_state, 1);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_use);
    buttons->addWidget(m_setSelected);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(900, 360);

    // The finder is given this window to show its rows on, so the controls exist first. The
    // handlers below use m_finder unchecked, so it comes before them.
    m_finder = std::make_unique<CDeviceFinder>(*this, search, makers);
    connect(m_filter, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_finder->SetFilter(text.toStdString()); });
    // The section number is cast straight to DeviceColumn, so the enum's values must follow the
    // order of the table's columns.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { m_finder->SortBy(static_cast<DeviceColumn>(section)); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        m_use->setEnabled(!m_table->selectedItems().isEmpty());
        m_setSelected->setEnabled(!m_table->selectedItems().isEmpty());
    });
    // A double-click, or Enter on the list.
    connect(m_table, &QTableWidget::itemActivated, this, [this] { UseCurrent(); });
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowRowMenu(at); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_finder->Refresh(); });
    connect(m_use, &QPushButton::clicked, this, [this] { UseCurrent(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

// The finder goes while the controls and this class's overrides still exist. hideEvent and the
// queued news both test for it being gone.
DeviceWindow::~DeviceWindow() {
    m_finder.reset();
}

// Searches on the first showing, and later only if Stop returned true when the window was hidden.
// Otherwise the rows already there stay until the user asks for a refresh.
void DeviceWindow::ShowAndSearch() {
    show();
    raise();
    activateWindow();
    if (!m_searched || m_searchOnShow) {
        m_searched = true;
        m_searchOnShow = false;
        m_finder->Refresh();
    }
}

// Call it once: each call adds a connection, and a click would then run the callback once for
// each. The callback must not be empty, as it is called unchecked.
void DeviceWindow::OfferBatch(std::function<void(std::vector<BatchPick>)> onSetSelected) {
    m_onSetSelected = std::move(onSetSelected);
    m_setSelected->show();
    connect(m_setSelected, &QPushButton::clicked, this, [this] {
        std::vector<BatchPick> picks;
        const std::span<const DeviceRow> rows = m_finder->Rows();
        // Walks the rows from the top, so the picks come in the order shown, not the order of
        // selecting: row 4 selected before row 1 still comes after it. That matters where the
        // devices get consecutive addresses.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const QModelIndex index = m_table->model()->index(static_cast<int>(r), 0);
            if (m_table->selectionModel()->isRowSelected(index.row(), QModelIndex())) {
                picks.push_back({rows[r].device.mac, rows[r].device.address});
            }
        }
        m_onSetSelected(std::move(picks));
    });
}

void DeviceWindow::hideEvent(QHideEvent* event) {
    // Closed, not minimised: the listening ends with the window and starts again with it.
    if (!event->spontaneous() && m_finder && m_finder->Stop()) {
        // Left as it is when Stop returns false, so a second hide does not undo the request;
        // ShowAndSearch clears it.
        m_searchOnShow = true;
    }
    QDialog::hideEvent(event);
}

// Replaces the rows while following devices by MAC address, not by row number. With A selected on
// row 0 and a new B sorted above it, A moves to row 1 and the selection goes with it. Devices that
// are no longer among the rows drop out of the selection.
void DeviceWindow::ShowRows(std::span<const DeviceRow> rows) {
    // The same devices stay selected, and the current one current, when the rows change under
    // them: devices heard meanwhile must not undo a selection of several.
    const int current = m_table->currentRow();
    std::optional<MacAddress> currentMac;
    if (current >= 0 && static_cast<std::size_t>(current) < m_rowMacs.size()) {
        currentMac = m_rowMacs[static_cast<std::size_t>(current)];
    }
    // Read before the rows change: m_rowMacs still describes the old list, by which the table's
    // selection is numbered.
    std::set<MacAddress> selected;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        if (static_cast<std::size_t>(index.row()) < m_rowMacs.size()) {
            selected.insert(m_rowMacs[static_cast<std::size_t>(index.row())]);
        }
    }
    // The current device is selected again even if it was not part of the selection.
    if (currentMac) {
        selected.insert(*currentMac);
    }
    // From here m_rowMacs is rebuilt in step with the rows, one entry a row, for the next call to
    // read.
    m_rowMacs.clear();
    m_table->setRowCount(static_cast<int>(rows.size()));
    QItemSelection selection;
    const QAbstractItemModel* model = m_table->model();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r);
        m_rowMacs.push_back(rows[r].device.mac);
        for (std::size_t c = 0; c < kDeviceColumnCount; ++c) {
            // The items stay and only their text changes: a full list is shown afresh after
            // each piece of news while devices are heard.
            QTableWidgetItem* item = m_table->item(row, static_cast<int>(c));
            if (item == nullptr) {
                item = new QTableWidgetItem;
                m_table->setItem(row, static_cast<int>(c), item);
            }
            item->setText(FromUtf8(rows[r].cells[c]));
        }
        if (selected.contains(rows[r].device.mac)) {
            selection.select(model->index(row, 0),
                             model->index(row, static_cast<int>(kDeviceColumnCount) - 1));
        }
        // NoUpdate moves the current cell without touching the selection, which is applied in one
        // go after the loop.
        if (currentMac && rows[r].device.mac == *currentMac) {
            m_table->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                       QItemSelectionModel::NoUpdate);
        }
    }
    // Clears what the table kept by row number and selects the collected rows in one step; if none
    // were collected, nothing stays selected.
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_table->resizeColumnsToContents();
}

void DeviceWindow::ShowState(std::string_view text) {
    m_state->setText(FromUtf8(text));
}

void DeviceWindow::EnableRefresh(bool enable) {
    m_refresh->setEnabled(enable);
}

void DeviceWindow::PostFinderNews() {
    // Queued to this window's thread, whichever thread posts: the search's worker.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_finder) {
                m_finder->OnNews();
            }
        },
        Qt::QueuedConnection);
}

void DeviceWindow::ShowRowMenu(const QPoint& at) {
    // A click on a row makes it the current one first; the menu key keeps the current row.
    const QModelIndex clicked = m_table->indexAt(at);
    if (clicked.isValid()) {
        m_table->selectRow(clicked.row());
    }
    const int row = m_table->currentRow();
    if (row < 0) {
        return;
    }
    QMenu menu(this);
    QAction* use = menu.addAction(QStringLiteral("&Use"));
    connect(use, &QAction::triggered, this, [this] { UseCurrent(); });
    if (const std::optional<std::string> page = m_finder->PageOf(static_cast<std::size_t>(row))) {
        QAction* open = menu.addAction(QStringLiteral("&Open ") + FromUtf8(*page));
        // The page is copied into the handler, so it stays the one named in the entry even if the
        // rows change while the menu is open.
        connect(open, &QAction::triggered, this, [this, page = *page] { m_openPage(page); });
    }
    // The call waits for a choice, so the menu can live on the stack. Queued news may reorder the
    // rows meanwhile, but UseCurrent reads the current row when triggered, and ShowRows keeps that
    // on the same device while it is listed.
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

// Serves the Use button, the menu, and a double-click or Enter on the list. Nothing happens
// without a current row or when the finder has no pick for it.
void DeviceWindow::UseCurrent() {
    const int row = m_table->currentRow();
    if (row < 0) {
        return;
    }
    if (const std::optional<DevicePick> pick = m_finder->Pick(static_cast<std::size_t>(row))) {
        m_onPick(*pick);
    }
}
