#pragma once

#include "ui/device_batch.h"
#include "ui/device_finder.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The device window on Windows: the dialog template IDD_DEVICES, modeless beside the main
// dialog, over the device finder's toolkit-neutral behaviour. A filter field, a report list
// view of the devices heard (a click on a heading sorts), a line saying how the search stands,
// and Refresh, Use (the default button: Enter uses the selected row) and Close, which only
// hides it. A double-click uses a row; its context menu also offers the device's web page.
// Several rows may be selected (Shift and Ctrl with the arrows and Space, or the mouse) and
// given their addresses at once with "Set selected...".
class Win32DeviceWindow final : public DeviceFinderWindow {
public:
    Win32DeviceWindow(DeviceSearch& search, const MakerRegistry& makers,
                      std::function<void(const DevicePick&)> onPick,
                      std::function<void(const std::string&)> openPage);
    ~Win32DeviceWindow() override;
    Win32DeviceWindow(const Win32DeviceWindow&) = delete;
    Win32DeviceWindow& operator=(const Win32DeviceWindow&) = delete;

    // Creates the window, owned by `owner` (may be null), hidden, from the template in
    // `resources` (the program's own by default); false when it cannot be.
    bool Create(HWND owner, HMODULE resources = GetModuleHandleW(nullptr));
    // Shows the window in front and, the first time, starts a search.
    void ShowAndSearch();
    // Offers "Set selected...", which hands the selected devices, in the order shown, to
    // `onSetSelected` to be given their addresses at once. Call after Create.
    void OfferBatch(std::function<void(std::vector<BatchPick>)> onSetSelected);
    HWND Window() const { return m_window; }
    const CDeviceFinder& Finder() const { return *m_finder; }

    // DeviceFinderWindow
    void ShowRows(std::span<const DeviceRow> rows) override;
    void ShowState(std::string_view text) override;
    void EnableRefresh(bool enable) override;
    void PostFinderNews() override;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnNotify(const NMHDR& header);
    void InitList();
    int SelectedRow() const;
    void UseSelected();
    void SetSelected();
    void ShowRowMenu(POINT at);

    std::function<void(const DevicePick&)> m_onPick;
    std::function<void(const std::string&)> m_openPage;
    std::function<void(std::vector<BatchPick>)> m_onSetSelected;
    // The devices of the rows shown, in their order: a selection outlives new rows by them.
    std::vector<MacAddress> m_rowMacs;
    HWND m_window = nullptr;
    bool m_searched = false;
    // Last: it goes first, so its worker has ended before the window does.
    std::unique_ptr<CDeviceFinder> m_finder;
};
