#include "support/ended_process.h"

#include <windows.h>

#include <string>

std::int64_t EndedProcessId() {
    // The system's command interpreter, told to end at once; its id is free again once its
    // last handle is closed.
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring interpreter = std::wstring(system, length) + L"\\cmd.exe";
    std::wstring commandLine = L"cmd.exe /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child) == FALSE) {
        return 0; // no process at all: as good as an ended one for the tests
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return static_cast<std::int64_t>(child.dwProcessId);
}
