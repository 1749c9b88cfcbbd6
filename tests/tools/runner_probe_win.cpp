// A child for the Windows runner's tests: does what its first argument asks and nothing else.
// Copied under another name (Arp.exe, route.exe), it stands in for that tool and writes back
// the command line it was given, whatever it is.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

void WriteAll(HANDLE handle, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                      nullptr) == FALSE ||
            written == 0) {
            ExitProcess(100);
        }
        done += written;
    }
}

std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text != L'\0'; ++text) {
        narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return narrow;
}

// "bytes <count> <piece>": count bytes of a known pattern, in writes of piece bytes with a
// pause between them, so that the reader sees them in several reads.
void WriteBytes(std::size_t count, std::size_t piece) {
    std::string pattern;
    for (std::size_t i = 0; i < count; ++i) {
        pattern += static_cast<char>('a' + i % 26);
    }
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (std::size_t at = 0; at < count; at += piece) {
        WriteAll(out, pattern.substr(at, piece));
        Sleep(1);
    }
}

// "heir <ms>": starts a copy of this program that sleeps that long holding this one's output,
// writes its process id and ends at once.
void LeaveAnHeir(const wchar_t* milliseconds) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self, length) + L"\" sleep " + milliseconds;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION heir{};
    if (CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &heir) == FALSE) {
        ExitProcess(102);
    }
    CloseHandle(heir.hThread);
    CloseHandle(heir.hProcess);
    WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), std::to_string(heir.dwProcessId) + "\n");
}

} // namespace

// True when this program runs under the name it was built with.
bool UnderItsOwnName() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self(path, length);
    return self.ends_with(L"tool_runner_probe.exe");
}

int wmain(int argc, wchar_t** argv) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (!UnderItsOwnName() || mode == L"cmdline") {
        // The command line exactly as the system handed it over.
        WriteAll(out, Narrow(GetCommandLineW()));
    } else if (mode == L"args") {
        // Each argument as the C runtime parsed the command line, in brackets, one a line.
        for (int i = 0; i < argc; ++i) {
            WriteAll(out, "[" + Narrow(argv[i]) + "]\n");
        }
    } else if (mode == L"whoami") {
        WriteAll(out, "probe\n");
    } else if (mode == L"bytes" && argc == 4) {
        WriteBytes(std::wcstoul(argv[2], nullptr, 10), std::wcstoul(argv[3], nullptr, 10));
    } else if (mode == L"both") {
        WriteAll(out, "out-1\n");
        Sleep(2);
        WriteAll(GetStdHandle(STD_ERROR_HANDLE), "err-2\n");
        Sleep(2);
        WriteAll(out, "out-3\n");
    } else if (mode == L"empty-write") {
        // A write of no bytes reaches the reader as a read of no bytes; the run goes on.
        WriteAll(out, "before\n");
        DWORD written = 0;
        WriteFile(out, "", 0, &written, nullptr);
        Sleep(20);
        WriteAll(out, "after\n");
    } else if (mode == L"exit" && argc == 3) {
        return _wtoi(argv[2]);
    } else if (mode == L"input") {
        // What standard input gives: the runner hands down nothing to read.
        char buffer[16];
        DWORD read = 0;
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        const bool gotData = in != nullptr && in != INVALID_HANDLE_VALUE &&
                             ReadFile(in, buffer, sizeof buffer, &read, nullptr) != FALSE &&
                             read > 0;
        WriteAll(out, gotData ? "stdin=data\n" : "stdin=nothing\n");
    } else if (mode == L"write-to" && argc == 3) {
        // Writes to the handle of that number, if this process has one: the runner must hand
        // down no handle but the pipe.
        const auto handle = reinterpret_cast<HANDLE>(
            static_cast<std::uintptr_t>(std::wcstoull(argv[2], nullptr, 10)));
        DWORD written = 0;
        const bool wrote = WriteFile(handle, "leak", 4, &written, nullptr) != FALSE;
        WriteAll(out, wrote ? "wrote\n" : "refused\n");
    } else if (mode == L"sleep" && argc == 3) {
        // A tool that hangs with its output open.
        WriteAll(out, "sleeping\n");
        Sleep(static_cast<DWORD>(_wtoi(argv[2])));
    } else if (mode == L"linger" && argc == 3) {
        // A tool that closes its output and goes on running.
        CloseHandle(out);
        CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
        Sleep(static_cast<DWORD>(_wtoi(argv[2])));
    } else if (mode == L"heir" && argc == 3) {
        // A tool that ends at once, leaving a process it started that holds the output.
        LeaveAnHeir(argv[2]);
    } else if (mode != L"silent") {
        return 64;
    }
    return 0;
}
