#pragma once

#include "ui/device_batch.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class MessageBoxes;

// Where the batch window asks for a file: a seam, so that tests need no file dialog.
class Win32BatchFiles {
public:
    virtual ~Win32BatchFiles() = default;
    // The list to import, or nothing when the user cancelled.
    virtual std::optional<std::wstring> ListToImport(HWND owner) = 0;
    // The file to export the outcomes to (".csv" or ".json"), or nothing when cancelled.
    virtual std::optional<std::wstring> ExportTo(HWND owner) = 0;
};

// The system's file dialogs (GetOpenFileNameW, GetSaveFileNameW).
class SystemBatchFiles final : public Win32BatchFiles {
public:
    std::optional<std::wstring> ListToImport(HWND owner) override;
    std::optional<std::wstring> ExportTo(HWND owner) override;
};

// The batch window on Windows: the dialog template IDD_BATCH, modeless beside the main dialog,
// over the batch's toolkit-neutral behaviour, with the Qt window's controls: the first address
// ("From", blank for each device's own), the list of devices with each one's address, adapter,
// status and seconds, a line saying how the batch stands, and Import..., Set all (the default
// button: Enter sets them all), Stop, Export... and Close. Close (and Esc) only hide it: the
// batch runs on until the window is destroyed (with its owner, or with this object), which ends
// it cleanly. Its mistakes and failures to read or write a file are shown in boxes.
class Win32BatchWindow final : public DeviceBatchWindow {
public:
    // At most `jobs` devices run at a time; 0: as many as the engine runs by default.
    Win32BatchWindow(BatchSession& session, MessageBoxes& boxes, Win32BatchFiles& files,
                     int jobs = 0);
    // Destroys the window, which ends a batch under way: each running device cleans up.
    ~Win32BatchWindow() override;
    Win32BatchWindow(const Win32BatchWindow&) = delete;
    Win32BatchWindow& operator=(const Win32BatchWindow&) = delete;

    // Creates the window, owned by `owner` (may be null), hidden, from the template in
    // `resources` (the program's own by default); false when it cannot be.
    bool Create(HWND owner, HMODULE resources = GetModuleHandleW(nullptr));
    // Shows the window in front with `picks` as its devices, the focus on the first address;
    // while a batch runs it keeps its own.
    void ShowPicks(std::vector<BatchPick> picks);
    // Null once the window has been destroyed.
    HWND Window() const { return m_window; }
    const CDeviceBatch& Batch() const { return *m_batch; }

    // DeviceBatchWindow
    void ShowBatchRows(std::span<const BatchRow> rows) override;
    void ShowBatchRow(std::size_t index, const BatchRow& row) override;
    void ShowBatchState(std::string_view text) override;
    void ShowBatchMistakes(std::span<const std::string> mistakes) override;
    void EnableBatchControls(bool running) override;
    void PostBatchNews() override;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void InitControls();
    std::string FirstAddressText() const;
    void Import();
    void Export();
    // Moves the focus to control `id` as the dialog manager does (the default button follows).
    void FocusControl(int id);

    MessageBoxes& m_boxes;
    Win32BatchFiles& m_files;
    HWND m_window = nullptr;
    // Last: it goes first, so its workers have ended before the window does.
    std::unique_ptr<CDeviceBatch> m_batch;
};
