// The resources of the built quillon.exe, read back the way Windows reads them: the main
// dialog's and the About box's templates control by control, the string table, the icon, the
// version record and the manifest.
#include "built_program.h"

#include "base/string_table.h"
#include "base/wide_text_win.h"
#include "ui/dialog_ids.h"
#include "ui/win/resource_numbers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the resources of the built program against literal values, working on bytes copied out of
// a module that is loaded for its resources only. A dialog's bytes go through TemplateReader, a
// cursor that ParseTemplate moves in the exact order of the template format; the resulting
// controls then go to ExpectControls, which compares them by position. Reading past the end yields
// zeros and is reported once, through the `ok` flag, so a test looks at that flag before the
// parsed values. Strings, icon directory and manifest come from the same kind of module, while the
// version record is read from the file by its path.
class Program final {
public:
    // The flags map the file as data: none of its code runs and its imports are not resolved. A
    // failed load is kept as null, not thrown.
    Program()
        : m_module(LoadLibraryExW(BuiltProgramPath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Program() {
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }
    // Copying is ruled out because two owners would each free the same module handle.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // A null module means the running executable to the resource functions, so a test that goes on
    // with null would look in itself and not in the built program.
    HMODULE Module() const { return m_module; }

    // The bytes of resource `id` of `type` in English (United States); empty when missing.
    std::vector<unsigned char> Resource(LPCWSTR type, int id) const {
        HRSRC found = FindResourceExW(m_module, type, MAKEINTRESOURCEW(id),
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        if (found == nullptr) {
            return {};
        }
        HGLOBAL loaded = LoadResource(m_module, found);
        const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
        // The pointer leads into the mapped module and carries no length, so the size is asked for
        // separately. The bytes are copied, which lets the result outlive the module.
        return bytes == nullptr
                   ? std::vector<unsigned char>()
                   : std::vector<unsigned char>(bytes, bytes + SizeofResource(m_module, found));
    }

private:
    HMODULE m_module;
};

// Reads a dialog template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX records) in order.
class TemplateReader final {
public:
    explicit TemplateReader(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}

    // Past the end this returns zero but still moves the cursor, so callers need no check after
    // each read and Overrun() tells at the end. The memcpy is there because a field may stand at
    // an offset that does not suit T's alignment.
    template <typename T> T Read() {
        T value{};
        if (m_at + sizeof(T) <= m_bytes.size()) {
            std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        }
        m_at += sizeof(T);
        return value;
    }
    std::string Text() {
        std::wstring text;
        // Consumes the terminating null too, leaving the cursor on the field that follows. Data
        // that ends without a null also stops the loop, since the read past the end gives zero.
        for (wchar_t c = Read<wchar_t>(); c != L'\0' && m_at <= m_bytes.size();
             c = Read<wchar_t>()) {
            text += c;
        }
        return Utf8FromWide(text);
    }
    // A name or an ordinal: "" for none, "#<n>" for an ordinal, the text otherwise.
    std::string NameOrOrdinal() {
        const auto first = Read<std::uint16_t>();
        if (first == 0) {
            return {};
        }
        // The marker 0xFFFF says that the next word is a number: the words FFFF 0080 give "#128".
        if (first == 0xFFFF) {
            std::string ordinal = "#";
            ordinal += std::to_string(Read<std::uint16_t>());
            return ordinal;
        }
        // The word just read was the first character of a text, so it is given back for Text() to
        // read again. It was not zero, hence lay within the data, so stepping back cannot hide an
        // overrun.
        m_at -= sizeof first;
        return Text();
    }
    // Rounds up, counting from the start of the resource: with a boundary of 4, offset 50 becomes
    // (50 + 3) / 4 * 4 = 52, and 52 stays 52.
    void AlignTo(std::size_t boundary) { m_at = (m_at + boundary - 1) / boundary * boundary; }
    void Skip(std::size_t bytes) { m_at += bytes; }
    bool Overrun() const { return m_at > m_bytes.size(); }

private:
    // A reference, not a copy: the bytes must outlive the reader.
    const std::vector<unsigned char>& m_bytes;
    std::size_t m_at = 0;
};

// Holds both what was parsed and what is expected. The expected tables fill it by position, so the
// order of these fields is the order of the columns there.
struct Control {
    int id;
    std::string kind; // the window class
    std::string text;
    // In dialog units, as the template stores them, not in pixels.
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
};

// The defaults stand for what was not read: everything when the header is refused, the font fields
// when the template sets no font.
struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, windowClass, caption;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::string font;
    std::vector<Control> controls;
};

// The system's control classes may be given by number; names compare the same either way.
std::string ClassName(const std::string& nameOrOrdinal) {
    static const std::pair<const char*, const char*> kOrdinals[] = {
        {"#128", "Button"}, {"#129", "Edit"}, {"#130", "Static"}, {"#131", "ListBox"}};
    for (const auto& [ordinal, name] : kOrdinals) {
        if (nameOrOrdinal == ordinal) {
            return name;
        }
    }
    // A number outside the table comes back as it is, such as "#133", and then differs from any
    // expected name.
    return nameOrOrdinal;
}

// `ok` ends false in two cases: the header is not that of an extended template, and the dialog
// comes back with its defaults, or the data ran out, and the later fields are zero or empty.
DialogTemplate ParseTemplate(const std::vector<unsigned char>& bytes, bool& ok) {
    TemplateReader reader(bytes);
    DialogTemplate dialog;
    const auto version = reader.Read<WORD>();
    const auto signature = reader.Read<WORD>();
    ok = version == 1 && signature == 0xFFFF;
    if (!ok) {
        return dialog;
    }
    reader.Read<DWORD>(); // help id
    // The extended format puts the extended style before the style, here and in each control.
    // Every Read moves the cursor, so none of these lines can be swapped or dropped, even where
    // the value is not kept.
    dialog.exStyle = reader.Read<DWORD>();
    dialog.style = reader.Read<DWORD>();
    const auto count = reader.Read<WORD>();
    dialog.x = reader.Read<short>();
    dialog.y = reader.Read<short>();
    dialog.cx = reader.Read<short>();
    dialog.cy = reader.Read<short>();
    dialog.menu = reader.NameOrOrdinal();
    dialog.windowClass = reader.NameOrOrdinal();
    dialog.caption = reader.Text();
    // The font fields exist only when this bit is set. Reading them without it would eat into the
    // first control.
    if ((dialog.style & DS_SETFONT) != 0) {
        dialog.pointSize = reader.Read<WORD>();
        dialog.weight = reader.Read<WORD>();
        dialog.italic = reader.Read<BYTE>();
        dialog.charset = reader.Read<BYTE>();
        dialog.font = reader.Text();
    }
    for (WORD i = 0; i < count; ++i) {
        // Each control record starts on a 4-byte boundary, while the texts and creation data
        // before it may end at any even or odd offset.
        reader.AlignTo(4);
        Control control{};
        reader.Read<DWORD>(); // help id
        control.exStyle = reader.Read<DWORD>();
        control.style = reader.Read<DWORD>();
        control.x = reader.Read<short>();
        control.y = reader.Read<short>();
        control.cx = reader.Read<short>();
        control.cy = reader.Read<short>();
        control.id = static_cast<int>(reader.Read<DWORD>());
        control.kind = ClassName(reader.NameOrOrdinal());
        control.text = reader.NameOrOrdinal();
        // The word read first is the length in bytes of the data behind it; zero skips nothing.
        reader.Skip(reader.Read<WORD>()); // creation data
        dialog.controls.push_back(control);
    }
    ok = !reader.Overrun();
    return dialog;
}

constexpr const char* kButton = "Button";
constexpr const char* kEdit = "Edit";
constexpr const char* kStatic = "Static";
constexpr const char* kListBox = "ListBox";
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The template stores this id as the 32-bit 0xFFFFFFFF, which ParseTemplate's cast to int turns
// into -1.
constexpr int kNone = -1;
// The prompt line at the top has an id of its own, though nothing refers to it.
constexpr int kPromptId = 1015;

// Controls are matched by position, so a changed order fails even when the same controls are
// there. A different count ends this function before any indexing, but the calling test goes on.
void ExpectControls(const std::vector<Control>& actual, const std::vector<Control>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Control& a = actual[i];
        const Control& e = expected[i];
        // The position is given as well as the id, because many controls share kNone.
        SCOPED_TRACE("control " + std::to_string(i + 1) + ", id " + std::to_string(e.id));
        EXPECT_EQ(a.id, e.id);
        // Class names compare without regard to case, as Windows compares them.
        EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.kind.c_str(), -1,
                                 e.kind.c_str(), -1),
                  CSTR_EQUAL)
            << a.kind << " is not " << e.kind;
        EXPECT_EQ(a.text, e.text);
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.cx, e.cx);
        EXPECT_EQ(a.cy, e.cy);
        EXPECT_EQ(a.style, e.style) << std::hex << a.style << " != " << e.style;
        EXPECT_EQ(a.exStyle, e.exStyle);
    }
}

TEST(ResourcesTest, MainDialogTemplateHasItsWindowAndItsControlsInTabOrder) {
    const Program program;
    ASSERT_NE(program.Module(), nullptr);
    bool ok = false;
    const DialogTemplate dialog =
        ParseTemplate(program.Resource(RT_DIALOG, kMainDialogTemplate), ok);
    ASSERT_TRUE(ok);

    EXPECT_EQ(dialog.style, static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP |
                                               WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
    // Follows from the exact style above: the window has a fixed size and no minimize or maximize
    // box.
    EXPECT_EQ(dialog.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_EQ(dialog.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_EQ(dialog.cx, 271);
    EXPECT_EQ(dialog.cy, 271);
    EXPECT_EQ(dialog.caption, "Ostrel Quillon");
    EXPECT_EQ(dialog.font, "MS Sans Serif");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.weight, FW_NORMAL);
    EXPECT_EQ(dialog.italic, 0);
    EXPECT_EQ(dialog.charset, DEFAULT_CHARSET);
    EXPECT_EQ(dialog.menu, "");

    const DWORD octet = kChild | WS_BORDER | WS_TABSTOP | ES_UPPERCASE;
    // Also the style of the prompt line in the last row, so a change here alters what is expected
    // of both.
    const DWORD hyphen = kChild | SS_CENTER | SS_CENTERIMAGE;
    const DWORD group = kChild | BS_GROUPBOX;
    // Set is not among the buttons using this: it is the default button, with BS_DEFPUSHBUTTON in
    // its own row.
    const DWORD button = kChild | BS_PUSHBUTTON | WS_TABSTOP;
    ExpectControls(
        dialog.controls,
        {
            {IDC_OCTET1, kEdit, "", 23, 37, 18, 14, octet, 0},
            {IDC_OCTET2, kEdit, "", 56, 37, 18, 14, octet, 0},
            {IDC_OCTET3, kEdit, "", 90, 37, 18, 14, octet, 0},
            {IDC_OCTET4, kEdit, "", 124, 37, 18, 14, octet, 0},
            {IDC_OCTET5, kEdit, "", 158, 37, 18, 14, octet, 0},
            {IDC_OCTET6, kEdit, "", 192, 37, 18, 14, octet, 0},
            {IDC_IPADDRESS, "SysIPAddress32", "", 23, 72, 91, 15, kChild | WS_TABSTOP, 0},
            {IDC_SET, kButton, "Set", 148, 64, 45, 28, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
            {IDC_CLOSE, kButton, "Close", 192, 238, 50, 14, button, 0},
            {IDC_STATUS_LIST, kListBox, "", 11, 125, 249, 93,
             kChild | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOSEL | LBS_NOINTEGRALHEIGHT |
                 LBS_NOTIFY,
             0},
            {kNone, kButton, "", 7, 18, 257, 94, group, 0},
            {kNone, kButton, "Status", 7, 114, 257, 108, group, 0},
            {kNone, kButton, "Client's MAC Address", 15, 25, 204, 33, group, 0},
            {kNone, kButton, "IP Address", 15, 61, 107, 31, group, 0},
            {kNone, kStatic, "-", 44, 39, 8, 8, hyphen, 0},
            {kNone, kStatic, "-", 78, 39, 8, 8, hyphen, 0},
            {kNone, kStatic, "-", 112, 39, 8, 8, hyphen, 0},
            {kNone, kStatic, "-", 146, 39, 8, 8, hyphen, 0},
            {kNone, kStatic, "-", 180, 39, 8, 8, hyphen, 0},
            {IDC_CLEAR_AFTER_SET, kButton, "Clear MAC and IP address when setting complete", 17, 97,
             171, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
            {kNone, kButton, "", 7, 221, 257, 43, group, 0},
            {IDC_HELP_PAGE, kButton, "Click Here for online help !", 29, 228, 137, 14, button, 0},
            {IDC_REGISTER_PAGE, kButton, "Click Here to register  your Vantrix !", 29, 246, 138, 14,
             button, 0},
            {kPromptId, kStatic, "Input MAC address and IP address then press 'Set'", 12, 7, 252, 8,
             hyphen, 0},
        });
}

// A static icon control's text names its icon resource by number.
std::string IconReference() {
    // Built in the form NameOrOrdinal gives, so the two strings can be compared directly.
    std::string reference = "#";
    reference += std::to_string(kApplicationIcon);
    return reference;
}

TEST(ResourcesTest, AboutBoxTemplateShowsIconVersionNoticeAndOk) {
    const Program program;
    ASSERT_NE(program.Module(), nullptr);
    bool ok = false;
    const DialogTemplate about = ParseTemplate(program.Resource(RT_DIALOG, kAboutBoxTemplate), ok);
    ASSERT_TRUE(ok);

    // Not visible until shown, not centred by the template: the program centres it.
    EXPECT_EQ(about.style,
              static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(about.x, 0);
    EXPECT_EQ(about.y, 0);
    EXPECT_EQ(about.cx, 235);
    EXPECT_EQ(about.cy, 55);
    EXPECT_EQ(about.caption, "About Ostrel Quillon");
    EXPECT_EQ(about.font, "MS Sans Serif");
    EXPECT_EQ(about.pointSize, 8);
    ExpectControls(about.controls,
                   {
                       {kNone, kStatic, IconReference(), 11, 17, 20, 20, kChild | SS_ICON, 0},
                       {kNone, kStatic, "Quillon Version 2.2", 40, 14, 119, 8,
                        kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP, 0},
                       {kNone, kStatic, "Copyright (C) Ostrel Inc.", 40, 30, 119, 8,
                        kChild | SS_LEFT | WS_GROUP, 0},
                       {IDOK, kButton, "OK", 178, 7, 50, 14,
                        kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0},
                   });
}

TEST(ResourcesTest, StringTableHoldsTheProgramsTextsWordForWord) {
    const Program program;
    ASSERT_NE(program.Module(), nullptr);
    const struct {
        int id;
        const char* text;
    } kStrings[] = {
        {101, "&About Quillon..."},    {103, "Windows sockets initialization failed."},
        {110, "Can't run ROUTE.EXE"},  {111, "Can't run ARP.EXE!"},
        {116, "Invalid MAC address!"}, {117, "Do you realy want to exit?"},
    };
    for (const auto& entry : kStrings) {
        wchar_t text[256] = {};
        // The length excludes the terminating null and is 0 for a missing string, which then fails
        // as an empty text.
        const int length = LoadStringW(program.Module(), static_cast<UINT>(entry.id), text, 256);
        EXPECT_EQ(Utf8FromWide(std::wstring(text, static_cast<std::size_t>(length))), entry.text)
            << "string " << entry.id;
        // The texts the code shows are the same.
        EXPECT_EQ(LoadStringText(entry.id), entry.text) << "string " << entry.id;
    }
}

TEST(ResourcesTest, IconIsOne32By32ImageWith256Colours) {
    const Program program;
    const std::vector<unsigned char> group = program.Resource(RT_GROUP_ICON, kApplicationIcon);
    // GRPICONDIR: reserved, type 1 (icon), count; then 14-byte entries.
    ASSERT_GE(group.size(), 6u + 14u);
    // Words are stored low byte first, so bytes 4 and 5 holding 1 and 0 make a count of 1.
    EXPECT_EQ(group[2], 1);
    EXPECT_EQ(group[4], 1); // one image
    EXPECT_EQ(group[5], 0);
    EXPECT_EQ(group[6], 32); // width
    EXPECT_EQ(group[7], 32); // height
    // The entry starts at 6 and its bit count lies 6 bytes in, hence 12; 2 to the power of 8 is
    // 256.
    EXPECT_EQ(group[12], 8); // bits per pixel: 256 colours
}

std::string VersionString(const std::vector<unsigned char>& record, const char* field) {
    // The block is named by language and code page in hexadecimal: 0409, and 04b0, which is 1200.
    // The Translation entry checked below holds the same pair.
    const std::wstring query = L"\\StringFileInfo\\040904b0\\" + WideFromUtf8(field);
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(record.data(), query.c_str(), &value, &length) == FALSE) {
        // Differs from an empty result, so a field that must be present but empty, such as
        // PrivateBuild, is told apart from an absent one.
        return "(missing)";
    }
    std::wstring text(static_cast<const wchar_t*>(value), length);
    // The reported length can count the terminating null, which would make an otherwise equal text
    // differ.
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return Utf8FromWide(text);
}

TEST(ResourcesTest, VersionRecordCarriesEveryField) {
    const std::wstring path = BuiltProgramPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> record(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, record.data()));

    // Will point into `record`, as `translation` does below, so it is not freed and `record` must
    // stay unchanged while it is used.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(
        VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(2, 2));    // 2.2
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);                // .0.0
    // MAKELONG takes the low word first: (0, 2) is 0x00020000, major 2 and minor 0.
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 2)); // 2.0
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(2, 0)); // .0.2
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileFlags, 0u);

    WORD* translation = nullptr;
    UINT translationLength = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &translationLength));
    // Counted in bytes: one pair of words, so the indexes 0 and 1 are in range.
    ASSERT_EQ(translationLength, 4u);
    EXPECT_EQ(translation[0], 0x0409); // English (United States)
    EXPECT_EQ(translation[1], 1200);   // Unicode

    // FileVersion and ProductVersion repeat the fixed numbers above as text, and nothing derives
    // one from the other here; a new version changes both.
    const struct {
        const char* field;
        const char* value;
    } kFields[] = {
        {"Comments", "This utility is used to assign IP address to Ostrel Products"},
        {"CompanyName", "Ostrel Inc."},
        {"FileDescription", "Ostrel Quillon"},
        {"FileVersion", "2, 2, 0, 0"},
        {"InternalName", "Ostrel Quillon"},
        {"LegalCopyright", "Copyright (C) Ostrel Inc."},
        {"LegalTrademarks", "Vantrix"},
        {"OriginalFilename", "Quillon.exe"},
        {"PrivateBuild", ""},
        {"ProductName", "Ostrel Quillon"},
        {"ProductVersion", "2, 0, 0, 2"},
        {"SpecialBuild", ""},
    };
    for (const auto& entry : kFields) {
        EXPECT_EQ(VersionString(record, entry.field), entry.value) << entry.field;
    }
}

TEST(ResourcesTest, ManifestAsksForCommonControls6AdministratorAndDpiAwareness) {
    const Program program;
    // Number 1 is where Windows looks for the manifest of an executable. A missing one gives an
    // empty text, in which no search succeeds.
    const std::vector<unsigned char> bytes = program.Resource(RT_MANIFEST, 1);
    const std::string manifest(bytes.begin(), bytes.end());
    // A plain text search, not XML parsing: attribute order, spacing and quotes must match
    // exactly.
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
    // Starting at the ">" leaves the attributes of the opening tag open, while the value must be
    // exactly "true".
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
}

} // namespace
