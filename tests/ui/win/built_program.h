#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

// The program under test, built beside the tests' folder: <build>\bin\quillon.exe.
inline std::wstring BuiltProgramPath() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L"\\/")) + L"\\..\\bin\\quillon.exe";
}

// The built program, loaded for its resources only, its dialog templates to make windows of the
// test's own process, with the common controls they hold registered; null when it cannot be.
inline HMODULE ProgramResources() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    if (InitCommonControlsEx(&controls) == FALSE) {
        return nullptr;
    }
    return LoadLibraryExW(BuiltProgramPath().c_str(), nullptr,
                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}
