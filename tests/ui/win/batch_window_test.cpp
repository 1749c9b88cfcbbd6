// The batch window of the Windows program, made in this process from the dialog templates of
// the built quillon.exe beside the device window that opens it, over a scripted engine (no
// network): the devices picked there, their addresses, their runs and outcomes as they come,
// Stop, Close, the files it imports and exports, and its keys and names.
#include "built_program.h"
#include "fake_batch_session.h"
#include "fake_dialog.h"
#include "window_driving.h"

#include "base/wide_text_win.h"
#include "net/maker_registry.h"
#include "support/device_search_cases.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "ui/win/batch_window.h"
#include "ui/win/device_window.h"
#include "ui/win/resource_numbers.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>

namespace {

// Three devices, the second still without an address.
class ScriptedSearch final : public DeviceSearch {
public:
    void Search(DeviceSearchReport& report, const std::function<bool()>& /*stop*/) override {
        DeviceSearchResult result = SearchOfEth0();
        result.devices = {HeardNow("02-51-00-00-00-01", Ip("192.0.2.7"), HeardBy::SweepAnswer),
                          HeardNow("02-51-00-00-00-02", std::nullopt, HeardBy::DhcpDiscover),
                          HeardNow("02-51-00-00-00-03", Ip("192.0.2.9"), HeardBy::SweepAnswer)};
        report.Report(std::move(result));
    }
};

// The files the user would pick in the file dialogs.
class ScriptedFiles final : public Win32BatchFiles {
public:
    std::optional<std::wstring> ListToImport(HWND /*owner*/) override { return importPath; }
    std::optional<std::wstring> ExportTo(HWND /*owner*/) override { return exportPath; }
    std::optional<std::wstring> importPath;
    std::optional<std::wstring> exportPath;
};

std::vector<std::string> FileLines(const std::filesystem::path& path) {
    std::ifstream reader(path, std::ios::binary);
    std::ostringstream text;
    text << reader.rdbuf();
    return SplitLines(text.str());
}

std::wstring Text(HWND control) {
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    return text;
}

int Column(BatchColumn column) {
    return static_cast<int>(column);
}

class BatchWindowWinTest : public testing::Test {
protected:
    void SetUp() override {
        resources = ProgramResources();
        ASSERT_NE(resources, nullptr);
        devices = std::make_unique<Win32DeviceWindow>(
            search, makers, [](const DevicePick&) {}, [](const std::string&) {});
        ASSERT_TRUE(devices->Create(nullptr, resources));
        setSelected = GetDlgItem(devices->Window(), IDC_DEVICE_SET_SELECTED);
        // Hidden until the program offers a batch.
        EXPECT_FALSE(IsWindowVisible(setSelected));
        devices->OfferBatch([this](std::vector<BatchPick> picks) { OpenBatch(std::move(picks)); });
        devices->ShowAndSearch();
        deviceList = GetDlgItem(devices->Window(), IDC_DEVICE_LIST);
        ASSERT_TRUE(PumpUntil([this] { return !devices->Finder().Searching(); }));
        ASSERT_EQ(ListView_GetItemCount(deviceList), 3);
    }

    void TearDown() override {
        batch.reset();
        devices.reset();
        if (resources != nullptr) {
            FreeLibrary(resources);
        }
    }

    // As the main dialog does: the batch window made once, then shown with the picks.
    void OpenBatch(std::vector<BatchPick> picks) {
        if (!batch) {
            batch = std::make_unique<Win32BatchWindow>(session, boxes, files, jobs);
            if (!batch->Create(owner, resources)) {
                batch.reset();
                return;
            }
            list = GetDlgItem(batch->Window(), IDC_BATCH_LIST);
        }
        batch->ShowPicks(std::move(picks));
    }

    // Selects every device in the device window with Ctrl+A and presses "Set selected...".
    void SetEverySelected() {
        EXPECT_FALSE(IsWindowEnabled(setSelected));
        BYTE keys[256] = {};
        ASSERT_TRUE(GetKeyboardState(keys));
        keys[VK_CONTROL] |= 0x80; // held, as GetKeyState tells the list's owner
        ASSERT_TRUE(SetKeyboardState(keys));
        SendMessageW(deviceList, WM_KEYDOWN, 'A', 0);
        keys[VK_CONTROL] &= 0x7f;
        ASSERT_TRUE(SetKeyboardState(keys));
        ASSERT_EQ(ListView_GetSelectedCount(deviceList), 3U);
        ASSERT_TRUE(IsWindowVisible(setSelected));
        ASSERT_TRUE(IsWindowEnabled(setSelected));
        SendMessageW(setSelected, BM_CLICK, 0, 0);
        ASSERT_NE(batch, nullptr);
    }

    // Sets every device from 10.91.0.101 on, each run held until the batch is stopped.
    void SetEveryHeldUntilStopped() {
        session.holdUntilStopped = {Mac("02-51-00-00-00-01"), Mac("02-51-00-00-00-02"),
                                    Mac("02-51-00-00-00-03")};
        SetEverySelected();
        Type(L"10.91.0.101");
        Press(IDC_BATCH_SET_ALL);
    }

    HWND Control(int id) const { return GetDlgItem(batch->Window(), id); }

    // Presses button `id` of the batch window, which must be enabled.
    void Press(int id) {
        ASSERT_TRUE(IsWindowEnabled(Control(id))) << id;
        SendMessageW(Control(id), BM_CLICK, 0, 0);
    }

    // Hands key `key` to the batch window's dialog manager, as the message loop does.
    bool Key(HWND to, WPARAM key) {
        MSG msg{to, WM_KEYDOWN, key, 0, 0, {}};
        return IsDialogMessageW(batch->Window(), &msg) != FALSE;
    }

    void Type(const wchar_t* text) {
        SetWindowTextW(Control(IDC_BATCH_FIRST), text); // EN_CHANGE, as typed
    }

    std::wstring Status(int row) const { return Cell(list, row, Column(BatchColumn::Status)); }

    // The batch's row of the device with MAC `mac`; -1 when none.
    int Row(const wchar_t* mac) const {
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            if (Cell(list, row, Column(BatchColumn::Mac)) == mac) {
                return row;
            }
        }
        return -1;
    }

    HMODULE resources = nullptr;
    ScriptedSearch search;
    MakerRegistry makers;
    FakeBatchSession session;
    RecordingBoxes boxes;
    ScriptedFiles files;
    int jobs = 0;
    HWND owner = nullptr;
    std::unique_ptr<Win32DeviceWindow> devices;
    std::unique_ptr<Win32BatchWindow> batch;
    HWND setSelected = nullptr;
    HWND deviceList = nullptr;
    HWND list = nullptr;
};

TEST_F(BatchWindowWinTest, ThreeSelectedGetConsecutiveAddressesAndEachOutcomeShows) {
    session.outcomes[Mac("02-51-00-00-00-02")] = AssignmentOutcome::AddressInUse;
    SetEverySelected();
    ASSERT_TRUE(IsWindowVisible(batch->Window()));
    ASSERT_EQ(ListView_GetItemCount(list), 3);
    // In the order the device window shows them, each with its own address for now.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Cell(list, row, Column(BatchColumn::Mac)), Cell(deviceList, row, 0));
        EXPECT_EQ(Status(row), L"waiting");
    }
    EXPECT_EQ(Cell(list, Row(L"02-51-00-00-00-02"), Column(BatchColumn::Address)), L"none");
    EXPECT_EQ(Cell(list, Row(L"02-51-00-00-00-03"), Column(BatchColumn::Address)), L"192.0.2.9");
    EXPECT_EQ(GetFocus(), Control(IDC_BATCH_FIRST));
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_BATCH_EXPORT)));
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_BATCH_STOP)));

    Type(L"10.91.0.101");
    const wchar_t* const expected[] = {L"10.91.0.101", L"10.91.0.102", L"10.91.0.103"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Cell(list, row, Column(BatchColumn::Address)), expected[row]);
    }

    // Enter in the first address: Set all is the default button.
    EXPECT_EQ(LOWORD(SendMessageW(batch->Window(), DM_GETDEFID, 0, 0)), IDC_BATCH_SET_ALL);
    ASSERT_TRUE(Key(Control(IDC_BATCH_FIRST), VK_RETURN));
    ASSERT_TRUE(batch->Batch().Running());
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_BATCH_SET_ALL)));
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_BATCH_FIRST)));
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_BATCH_IMPORT)));
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_BATCH_STOP)));
    EXPECT_EQ(GetFocus(), Control(IDC_BATCH_STOP));
    EXPECT_EQ(session.holding, 1);

    ASSERT_TRUE(PumpUntil([this] { return !batch->Batch().Running(); }));
    const int failed = Row(L"02-51-00-00-00-02");
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Status(row), row == failed ? L"failed: address already in use"
                                             : L"complete through 10.91.0.1");
        EXPECT_EQ(Cell(list, row, Column(BatchColumn::Adapter)), L"10.91.0.1"); // tried
        EXPECT_FALSE(Cell(list, row, Column(BatchColumn::Seconds)).empty());
    }
    EXPECT_EQ(Text(Control(IDC_BATCH_STATE)), L"2 of 3 set, 1 failed");
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_BATCH_SET_ALL)));
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_BATCH_STOP)));
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_BATCH_EXPORT)));
    EXPECT_EQ(GetFocus(), Control(IDC_BATCH_SET_ALL)); // taken off Stop before it went grey
    EXPECT_EQ(session.holding, 0);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(BatchWindowWinTest, StopEndsTheRunningDeviceAndStartsNoOther) {
    jobs = 1; // one at a time: the others wait their turn
    session.holdUntilStopped.insert(Mac(Utf8FromWide(Cell(deviceList, 0, 0))));
    SetEverySelected();
    Type(L"10.91.0.101");
    Press(IDC_BATCH_SET_ALL);
    ASSERT_TRUE(PumpUntil([this] { return Status(0) == L"checking"; }));
    Press(IDC_BATCH_STOP);
    ASSERT_TRUE(PumpUntil([this] { return !batch->Batch().Running(); }));

    EXPECT_EQ(session.begun, 1);
    EXPECT_EQ(session.ended, 1);
    EXPECT_EQ(Status(1), L"not run: interrupted");
    EXPECT_EQ(Status(2), L"not run: interrupted");
    EXPECT_EQ(Text(Control(IDC_BATCH_STATE)), L"0 of 3 set, 1 failed, 2 not run");
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_BATCH_SET_ALL)));
    EXPECT_EQ(session.holding, 0);
}

TEST_F(BatchWindowWinTest, CloseHidesItWhileTheBatchRunsOnAndItsEndStopsTheRuns) {
    SetEveryHeldUntilStopped();
    ASSERT_TRUE(PumpUntil([this] { return session.begun == 3; }));
    ASSERT_TRUE(Key(Control(IDC_BATCH_STOP), VK_ESCAPE)); // as Close
    EXPECT_FALSE(IsWindowVisible(batch->Window()));
    EXPECT_TRUE(batch->Batch().Running());

    // Set selected again while it runs: the window comes back with its own devices.
    ListView_SetItemState(deviceList, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(deviceList, 0, LVIS_SELECTED, LVIS_SELECTED);
    SendMessageW(setSelected, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowVisible(batch->Window()));
    EXPECT_EQ(GetFocus(), Control(IDC_BATCH_STOP));
    EXPECT_EQ(ListView_GetItemCount(list), 3);

    // The main dialog ends it by destroying it: every run begun ends, cleaned up.
    batch.reset();
    EXPECT_EQ(session.ended, 3);
    EXPECT_EQ(session.holding, 0);
}

TEST_F(BatchWindowWinTest, DestroyedWithItsOwnerItEndsTheRunsCleanly) {
    owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    SetEveryHeldUntilStopped();
    ASSERT_TRUE(PumpUntil([this] { return session.begun == 3; }));
    // As the main dialog goes: the system destroys the windows it owns first.
    DestroyWindow(owner);
    EXPECT_EQ(batch->Window(), nullptr);
    EXPECT_FALSE(batch->Batch().Running());
    EXPECT_EQ(session.ended, 3);
    EXPECT_EQ(session.holding, 0);
}

// What Export writes through the file seam, by the name given.
struct ExportCase {
    const char* name;
    const wchar_t* file;     // under the test's directory
    std::size_t lines;       // 0: none, the file cannot be written
    std::size_t firstDevice; // the line of the first row's device
    std::string first;       // how the first line starts
};

std::ostream& operator<<(std::ostream& out, const ExportCase& c) {
    return out << c.name;
}

class BatchWindowWinExport : public BatchWindowWinTest,
                             public testing::WithParamInterface<ExportCase> {};

TEST_P(BatchWindowWinExport, WritesTheOutcomesOrSaysWhyNot) {
    const ExportCase& c = GetParam();
    SetEverySelected();
    Type(L"10.91.0.101");
    Press(IDC_BATCH_SET_ALL);
    ASSERT_TRUE(PumpUntil([this] { return !batch->Batch().Running(); }));
    const TempDir dir;
    files.exportPath = (dir.Path() / c.file).wstring();
    Press(IDC_BATCH_EXPORT);
    if (c.lines == 0) {
        ASSERT_EQ(boxes.texts.size(), std::size_t{1});
        EXPECT_TRUE(boxes.texts[0].starts_with("The outcomes could not be written to "))
            << boxes.texts[0];
        return;
    }
    EXPECT_TRUE(boxes.texts.empty());
    const std::vector<std::string> lines = FileLines(*files.exportPath);
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_TRUE(lines[0].starts_with(c.first)) << lines[0];
    // One line per device, in the rows' order, with its MAC and address.
    for (int row = 0; row < 3; ++row) {
        const std::string& line = lines[c.firstDevice + static_cast<std::size_t>(row)];
        EXPECT_NE(line.find(Utf8FromWide(Cell(list, row, Column(BatchColumn::Mac)))),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find("10.91.0.10" + std::to_string(row + 1)), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BatchWindowWinExport,
    testing::Values(ExportCase{"Csv", L"outcomes.csv", 4, 1, "mac,ip,adapter,outcome,seconds"},
                    // Three devices and the summary, as quillon-cli --json writes them.
                    ExportCase{"JsonByItsNameInAnyCase", L"outcomes.JSON", 4, 0,
                               R"({"type":"device")"},
                    ExportCase{"FolderMissing", L"missing\\outcomes.csv", 0, 0, ""}),
    [](const testing::TestParamInfo<ExportCase>& param) { return std::string(param.param.name); });

TEST_F(BatchWindowWinTest, EveryMistakeComesInOneBoxAndAnImportReplacesThePicks) {
    SetEverySelected();
    Press(IDC_BATCH_SET_ALL); // blank: each keeps its own address, and one has none
    EXPECT_EQ(boxes.texts,
              std::vector<std::string>{"row " + std::to_string(Row(L"02-51-00-00-00-02") + 1) +
                                       ": 02-51-00-00-00-02 has no address: give a first address"});
    EXPECT_FALSE(batch->Batch().Running());
    EXPECT_EQ(session.begun, 0);

    const TempDir dir;
    session.refused = {Ip("192.0.2.255")}; // as this computer's adapters would
    dir.AddFile("list.csv", "02-51-00-00-00-0a,192.0.2.60\nnonsense\n"
                            "02-51-00-00-00-0b,192.0.2.255\n");
    files.importPath = (dir.Path() / "list.csv").wstring();
    Press(IDC_BATCH_IMPORT);
    ASSERT_EQ(boxes.texts.size(), std::size_t{2});
    const std::vector<std::string> lines = SplitLines(boxes.texts[1]);
    ASSERT_EQ(lines.size(), std::size_t{2});
    EXPECT_TRUE(lines[0].starts_with("list.csv:2: expected 'mac,ip' or 'mac,ip,adapter'"))
        << lines[0];
    EXPECT_TRUE(lines[1].starts_with("list.csv:3: no device can hold that address: ")) << lines[1];
    EXPECT_EQ(ListView_GetItemCount(list), 3); // the picks stay

    dir.AddFile("good.csv", "mac,ip\n02-51-00-00-00-0a,192.0.2.60\n");
    files.importPath = (dir.Path() / "good.csv").wstring();
    Press(IDC_BATCH_IMPORT);
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(Cell(list, 0, Column(BatchColumn::Address)), L"192.0.2.60");
    files.importPath.reset(); // cancelled: nothing changes
    Press(IDC_BATCH_IMPORT);
    EXPECT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(boxes.texts.size(), std::size_t{2});
}

// Lists by any name the file dialog may give: the C library reads them by a narrow name.
struct ImportNameCase {
    const char* name;
    const wchar_t* file;
};

std::ostream& operator<<(std::ostream& out, const ImportNameCase& c) {
    return out << c.name;
}

class BatchWindowWinImportName : public BatchWindowWinTest,
                                 public testing::WithParamInterface<ImportNameCase> {};

TEST_P(BatchWindowWinImportName, ReadsTheList) {
    SetEverySelected();
    const TempDir dir;
    dir.AddFile(GetParam().file, "02-51-00-00-00-0a,192.0.2.60\n");
    files.importPath = (dir.Path() / GetParam().file).wstring();
    Press(IDC_BATCH_IMPORT);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(Cell(list, 0, Column(BatchColumn::Address)), L"192.0.2.60");
}

INSTANTIATE_TEST_SUITE_P(Names, BatchWindowWinImportName,
                         testing::Values(ImportNameCase{"Ascii", L"list.csv"},
                                         // In the system's code page (Windows-1252 here).
                                         ImportNameCase{"InTheCodePage", L"Ger\u00e4te.csv"},
                                         // In no such code page: read by its short name.
                                         ImportNameCase{
                                             "OutsideTheCodePage",
                                             L"\u0441\u043f\u0438\u0441\u043e\u043a.csv"}),
                         [](const testing::TestParamInfo<ImportNameCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(BatchWindowWinTest, EveryControlIsNamedAndReachedByTabInOrder) {
    SetEverySelected();
    HWND window = batch->Window();
    // Tab goes round the enabled controls as they stand: Stop and Export are grey now.
    const int order[] = {IDC_BATCH_FIRST,   IDC_BATCH_IMPORT, IDC_BATCH_LIST,
                         IDC_BATCH_SET_ALL, IDC_BATCH_CLOSE,  IDC_BATCH_FIRST};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        EXPECT_EQ(GetNextDlgTabItem(window, Control(order[i - 1]), FALSE), Control(order[i]))
            << "after " << order[i - 1];
    }
    // A screen reader names a button by its caption and any other control by the label in
    // front of it; each caption and label has its own mnemonic.
    std::wstring mnemonics;
    for (HWND control = GetWindow(window, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        if ((GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) == 0) {
            continue;
        }
        wchar_t className[32] = {};
        GetClassNameW(control, className, 32);
        HWND named = control;
        if (std::wstring(className) != L"Button") {
            named = GetWindow(control, GW_HWNDPREV);
            ASSERT_NE(named, nullptr) << GetDlgCtrlID(control);
            GetClassNameW(named, className, 32);
            EXPECT_EQ(std::wstring(className), L"Static") << GetDlgCtrlID(control);
        }
        const std::wstring caption = Text(named);
        const std::size_t amp = caption.find(L'&');
        ASSERT_NE(amp, std::wstring::npos) << GetDlgCtrlID(control);
        const wchar_t key = static_cast<wchar_t>(towupper(caption[amp + 1]));
        EXPECT_EQ(mnemonics.find(key), std::wstring::npos) << "twice: " << char(key);
        mnemonics += key;
    }
    // The first address, Import, the list, Set all, Stop, Export and Close.
    EXPECT_EQ(mnemonics.size(), std::size_t{7});
}

} // namespace
