// The device window of the Windows program, made in this process from the dialog template of the
// built quillon.exe and driven as the dialog manager drives it: the rows a search fills, the
// filter, and a picked device handed on.
#include "built_program.h"
#include "window_driving.h"

#include "net/maker_registry.h"
#include "support/device_search_cases.h"
#include "ui/win/device_window.h"
#include "ui/win/resource_numbers.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A search that finds what the test says, at once.
class ScriptedSearch final : public DeviceSearch {
public:
    void Search(DeviceSearchReport& report, const std::function<bool()>& /*stop*/) override {
        DeviceSearchResult result = SearchOfEth0();
        result.devices = {HeardNow("02-00-5e-10-00-01", std::nullopt, HeardBy::DhcpDiscover),
                          HeardNow("00-1a-2b-00-00-03", Ip("192.0.2.3"), HeardBy::SweepAnswer)};
        report.Report(std::move(result));
    }
};

class DeviceWindowWinTest : public testing::Test {
protected:
    void SetUp() override {
        resources = ProgramResources();
        ASSERT_NE(resources, nullptr);
        makers.AddCsv("MA-L,001A2B,Acme Devices,Somewhere\n");
        window = std::make_unique<Win32DeviceWindow>(
            search, makers, [this](const DevicePick& pick) { picked = pick; },
            [](const std::string&) {});
        ASSERT_TRUE(window->Create(nullptr, resources));
        window->ShowAndSearch();
        list = GetDlgItem(window->Window(), IDC_DEVICE_LIST);
        ASSERT_TRUE(PumpUntil([this] { return !window->Finder().Searching(); }));
    }

    void TearDown() override {
        window.reset();
        if (resources != nullptr) {
            FreeLibrary(resources);
        }
    }

    HMODULE resources = nullptr;
    ScriptedSearch search;
    MakerRegistry makers;
    std::unique_ptr<Win32DeviceWindow> window;
    std::optional<DevicePick> picked;
    HWND list = nullptr;
};

TEST_F(DeviceWindowWinTest, ListsTheDevicesInWords) {
    EXPECT_EQ(Cell(list, 0, 0), L"02-00-5E-10-00-01");
    EXPECT_EQ(Cell(list, 0, 2), L"(none)");
    EXPECT_EQ(Cell(list, 0, 3), L"DHCP discover");
    EXPECT_EQ(Cell(list, 1, 1), L"Acme Devices");
    EXPECT_EQ(Cell(list, 1, 5), L"eth0");
    wchar_t state[64] = {};
    GetDlgItemTextW(window->Window(), IDC_DEVICE_STATE, state, 64);
    EXPECT_EQ(std::wstring(state), L"2 devices");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window->Window(), IDC_DEVICE_REFRESH)));
}

TEST_F(DeviceWindowWinTest, TheFilterAndAClickOnAHeadingReorderTheRows) {
    SetDlgItemTextW(window->Window(), IDC_DEVICE_FILTER, L"SWEEP"); // EN_CHANGE, as typed
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(Cell(list, 0, 2), L"192.0.2.3");
    SetDlgItemTextW(window->Window(), IDC_DEVICE_FILTER, L"");
    NMLISTVIEW click{};
    click.hdr = {list, static_cast<UINT_PTR>(IDC_DEVICE_LIST), LVN_COLUMNCLICK};
    click.iSubItem = 2; // the address, by which the rows stand: the highest first now
    SendMessageW(window->Window(), WM_NOTIFY, IDC_DEVICE_LIST, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(Cell(list, 0, 2), L"192.0.2.3");
    click.iSubItem = 3; // how heard, as text
    SendMessageW(window->Window(), WM_NOTIFY, IDC_DEVICE_LIST, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(Cell(list, 0, 3), L"DHCP discover");
}

TEST_F(DeviceWindowWinTest, EnterUsesTheSelectedDeviceWithASuggestedAddress) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window->Window(), IDC_DEVICE_USE)));
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window->Window(), IDC_DEVICE_USE)));
    // Enter in a dialog is the default button's command: Use's.
    EXPECT_EQ(LOWORD(SendMessageW(window->Window(), DM_GETDEFID, 0, 0)), IDC_DEVICE_USE);
    SendMessageW(window->Window(), WM_COMMAND, MAKEWPARAM(IDC_DEVICE_USE, BN_CLICKED), 0);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->mac, Mac("02-00-5e-10-00-01"));
    EXPECT_TRUE(picked->suggested);
    EXPECT_EQ(picked->address, Ip("192.0.2.3") + 1); // .1 own, .2 gateway, .3 the other device
}

TEST_F(DeviceWindowWinTest, CloseOnlyHidesIt) {
    SendMessageW(window->Window(), WM_COMMAND, MAKEWPARAM(IDC_DEVICE_CLOSE, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindow(window->Window()));
    EXPECT_FALSE(IsWindowVisible(window->Window()));
    window->ShowAndSearch(); // shown again, without a second search
    EXPECT_TRUE(IsWindowVisible(window->Window()));
    EXPECT_EQ(ListView_GetItemCount(list), 2);
}

} // namespace
