/*
 * Checks on Windows that the default tool directories are the ones the system itself reports, and
 * that a tool's path is the directory, one backslash and the tool's file name.
 */
#include "tools/tool_locator.h"

#include "base/wide_text_win.h"
#include "tools/tool_files.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

std::string Directory(UINT(WINAPI* get)(LPWSTR, UINT)) {
    wchar_t path[MAX_PATH];
    // On success both system functions return the length without the terminating null, so the
    // string takes exactly the path.
    const UINT length = get(path, MAX_PATH);
    return Utf8FromWide(std::wstring(path, length));
}

TEST(ToolLocatorDefaultsTest, LookInTheWindowsDirectoryThenInTheSystemDirectory) {
    const ToolDirectories dirs = DefaultToolDirectories();
    EXPECT_EQ(dirs.windowsDir, Directory(&GetWindowsDirectoryW));
    EXPECT_EQ(dirs.systemDir, Directory(&GetSystemDirectoryW));
}

// The names the commands run the tools by, as Windows spells its own.
TEST(ToolFilePathTest, JoinsTheDirectoryAndTheToolsFileWithABackslash) {
    EXPECT_EQ(ToolFilePath("C:\\WINDOWS", Tool::Ping), "C:\\WINDOWS\\ping.exe");
    EXPECT_EQ(ToolFilePath("C:\\WINDOWS", Tool::Arp), "C:\\WINDOWS\\Arp.exe");
    EXPECT_EQ(ToolFilePath("C:\\WINDOWS", Tool::Route), "C:\\WINDOWS\\route.exe");
}

} // namespace
