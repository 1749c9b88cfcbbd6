#pragma once

#include "ui/device_batch.h"
#include "ui/device_finder.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The device window in Qt: a filter field, the list of devices heard (a column each for MAC,
// maker, address, how heard, host name, adapter, last heard and conflict, sorted by a click on
// a heading), a line saying how the search stands, and Refresh, Use and Close. It stays open
// beside the main dialog. Use, a double-click or Enter on a row hands the device to `onPick`;
// a row's context menu (right click, or the menu key) offers the device's web page. Several
// rows may be selected (Shift and Ctrl with the arrows, Space, or the mouse) and given their
// addresses at once with "Set selected...".
class DeviceWindow final : public QDialog, public DeviceFinderWindow {
public:
    // `openPage` hands a device's web page to the browser, as the main dialog does its own.
    DeviceWindow(DeviceSearch& search, const MakerRegistry& makers,
                 std::function<void(const DevicePick&)> onPick,
                 std::function<void(const std::string&)> openPage, QWidget* parent = nullptr);
    ~DeviceWindow() override;

    // Shows the window and, the first time, starts a search.
    void ShowAndSearch();
    // Offers "Set selected...", which hands the selected devices, in the order shown, to
    // `onSetSelected` to be given their addresses at once.
    void OfferBatch(std::function<void(std::vector<BatchPick>)> onSetSelected);

    // Controls, for tests and screenshots.
    QLineEdit* FilterField() const { return m_filter; }
    QTableWidget* Table() const { return m_table; }
    QLabel* StateLine() const { return m_state; }
    QPushButton* RefreshButton() const { return m_refresh; }
    QPushButton* UseButton() const { return m_use; }
    QPushButton* SetSelectedButton() const { return m_setSelected; }
    const CDeviceFinder& Finder() const { return *m_finder; }

    // DeviceFinderWindow
    void ShowRows(std::span<const DeviceRow> rows) override;
    void ShowState(std::string_view text) override;
    void EnableRefresh(bool enable) override;
    void PostFinderNews() override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void UseCurrent();
    void ShowRowMenu(const QPoint& at);

    std::function<void(const DevicePick&)> m_onPick;
    std::function<void(const std::string&)> m_openPage;
    QLineEdit* m_filter = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_state = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_use = nullptr;
    QPushButton* m_setSelected = nullptr;
    std::function<void(std::vector<BatchPick>)> m_onSetSelected;
    std::vector<MacAddress> m_rowMacs; // the device of each row shown
    bool m_searched = false;
    bool m_searchOnShow = false; // closing stopped a search: opening starts one again
    // Last: it is destroyed first, so its worker has ended before the controls go.
    std::unique_ptr<CDeviceFinder> m_finder;
};
