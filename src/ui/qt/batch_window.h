#pragma once

#include "ui/device_batch.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

class MessageBoxes;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Where the batch window asks for a file: a seam, so that tests need no file dialog.
class BatchFileDialogs {
public:
    virtual ~BatchFileDialogs() = default;
    // The list to import, or nothing when the user cancelled.
    virtual std::optional<std::string> ListToImport(QWidget* parent) = 0;
    // The file to export the outcomes to (".csv" or ".json"), or nothing when cancelled.
    virtual std::optional<std::string> ExportTo(QWidget* parent) = 0;
};

// The system's file dialogs.
class QtBatchFileDialogs final : public BatchFileDialogs {
public:
    std::optional<std::string> ListToImport(QWidget* parent) override;
    std::optional<std::string> ExportTo(QWidget* parent) override;
};

// The batch window in Qt: the first address ("From", blank for each device's own), the list of
// devices with each one's address, adapter, status and seconds, a line saying how the batch
// stands, and Import..., Set all, Stop, Export... and Close. It stays open beside the other
// windows; the batch runs on while it is closed, and its mistakes and failures to read or write
// a file are shown in boxes.
class BatchWindow final : public QDialog, public DeviceBatchWindow {
public:
    BatchWindow(BatchSession& session, MessageBoxes& boxes, BatchFileDialogs& files,
                QWidget* parent = nullptr);
    ~BatchWindow() override;

    // Shows the window with `picks` as its devices; while a batch runs it keeps its own.
    void ShowPicks(std::vector<BatchPick> picks);

    // Controls, for tests and screenshots.
    QLineEdit* FirstAddressField() const { return m_first; }
    QTableWidget* Table() const { return m_table; }
    QLabel* StateLine() const { return m_state; }
    QPushButton* ImportButton() const { return m_import; }
    QPushButton* SetAllButton() const { return m_setAll; }
    QPushButton* StopButton() const { return m_stopButton; }
    QPushButton* ExportButton() const { return m_export; }
    const CDeviceBatch& Batch() const { return *m_batch; }

    // DeviceBatchWindow
    void ShowBatchRows(std::span<const BatchRow> rows) override;
    void ShowBatchRow(std::size_t index, const BatchRow& row) override;
    void ShowBatchState(std::string_view text) override;
    void ShowBatchMistakes(std::span<const std::string> mistakes) override;
    void EnableBatchControls(bool running) override;
    void PostBatchNews() override;

private:
    void Import();
    void Export();

    MessageBoxes& m_boxes;
    BatchFileDialogs& m_files;
    QLineEdit* m_first = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_state = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_setAll = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_export = nullptr;
    // Last: it is destroyed first, so its workers have ended before the controls go.
    std::unique_ptr<CDeviceBatch> m_batch;
};
