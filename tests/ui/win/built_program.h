#pragma once

#include <windows.h>

#include <string>

// The program under test, built beside the tests' folder: <build>\bin\quillon.exe.
inline std::wstring BuiltProgramPath() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L"\\/")) + L"\\..\\bin\\quillon.exe";
}
