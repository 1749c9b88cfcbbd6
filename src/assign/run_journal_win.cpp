#include "assign/run_journal.h"

#include "base/system_message_win.h"
#include "base/wide_text_win.h"

#include <shlobj.h>
#include <windows.h>

namespace {

constexpr DWORD kLargestRecord = 4096;

std::string Failure(const std::string& what, DWORD error) {
    return what + ": " + SystemMessage(error);
}

// Creation time of an open process, in 100 ns units; 0 when it cannot be read.
std::uint64_t CreationTimeOf(HANDLE process) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
    const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string text(kLargestRecord + 1, '\0');
    DWORD read = 0;
    const bool ok =
        ReadFile(file, text.data(), kLargestRecord + 1, &read, nullptr) && read <= kLargestRecord;
    CloseHandle(file);
    if (!ok) {
        return std::nullopt;
    }
    text.resize(read);
    return text;
}

// Writes `text` to a new file at `path` (with `flags` beside the normal attribute) and flushes
// it to the disk. 0, or the system's error.
DWORD WriteFlushedFile(const std::wstring& path, std::string_view text, DWORD flags) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size() && FlushFileBuffers(file);
    const DWORD writeError = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    return writeError;
}

// Whether a record the size of a real one can be written in `directory`, by writing one under
// a name no reader takes for a record, gone again when it is closed.
bool CanKeepRecords(const std::string& directory, std::string& error) {
    const std::wstring probe =
        WideFromUtf8(directory + "\\.probe-" + std::to_string(GetCurrentProcessId()));
    if (const DWORD failure =
            WriteFlushedFile(probe, std::string(256, '\n'), FILE_FLAG_DELETE_ON_CLOSE);
        failure != ERROR_SUCCESS) {
        error = Failure(directory, failure);
        return false;
    }
    return true;
}

} // namespace

ProcessStamp CurrentProcess() {
    return {static_cast<std::int64_t>(GetCurrentProcessId()), CreationTimeOf(GetCurrentProcess())};
}

bool IsProcessRunning(const ProcessStamp& process) {
    if (process.pid <= 0 || process.pid > 0xFFFFFFFF) {
        return false;
    }
    const HANDLE handle =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process.pid));
    if (handle == nullptr) {
        // No such process; one that exists but may not be looked at may be the one.
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    DWORD exitCode = 0;
    const bool active = GetExitCodeProcess(handle, &exitCode) && exitCode == STILL_ACTIVE;
    const std::uint64_t started = CreationTimeOf(handle);
    CloseHandle(handle);
    return active && (process.started == 0 || started == 0 || started == process.started);
}

std::optional<std::string> CurrentNetworkStack() {
    return std::string(); // one stack for the whole system
}

std::string_view BootOf(std::string_view /*network*/) {
    return {};
}

std::string CurrentBoot() {
    return {};
}

std::string FallbackJournalDirectory() {
    return {}; // the local application data is always there
}

std::string FallbackJournalDirectoryUnder(const std::string& /*home*/) {
    return {};
}

std::string JournalDirectoryFor(bool /*privileged*/, const char* userDirectory) {
    // The user's local application data, elevated or not.
    if (userDirectory == nullptr || userDirectory[0] == '\0') {
        return {};
    }
    return std::string(userDirectory) + "\\Quillon";
}

std::string DefaultJournalDirectory() {
    // Wide, so that a user name the system's code page cannot spell still gives the directory.
    wchar_t localAppData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                localAppData))) {
        return {};
    }
    return JournalDirectoryFor(false, Utf8FromWide(localAppData).c_str());
}

std::optional<RunJournal> RunJournal::Open(const std::string& directory, std::string& error) {
    if (directory.empty()) {
        error = "no directory to keep the record of a run in";
        return std::nullopt;
    }
    const std::wstring wideDirectory = WideFromUtf8(directory);
    if (!CreateDirectoryW(wideDirectory.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        error = Failure(directory, GetLastError());
        return std::nullopt;
    }
    // The local application data is the user's own; a link placed there is not followed.
    const DWORD attributes = GetFileAttributesW(wideDirectory.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = Failure(directory, GetLastError());
        return std::nullopt;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = directory + " is not a directory";
        return std::nullopt;
    }
    // A read-only or full directory takes no record: found now, not when a run is killed.
    if (!CanKeepRecords(directory, error)) {
        return std::nullopt;
    }
    return RunJournal(directory);
}

bool RunJournal::Write(const RunRecord& record, std::string& error) const {
    const std::string path =
        m_directory + "\\" + RunRecordFileName(record.process.pid, record.target);
    const std::string temporary =
        m_directory + "\\." + RunRecordFileName(record.process.pid, record.target) + ".new";
    const std::wstring wideTemporary = WideFromUtf8(temporary);
    // The record reaches the disk before its name does, so no name ever shows half a record.
    if (const DWORD failure = WriteFlushedFile(wideTemporary, FormatRunRecord(record), 0);
        failure != ERROR_SUCCESS) {
        error = Failure(temporary, failure);
        DeleteFileW(wideTemporary.c_str());
        return false;
    }
    if (!MoveFileExW(wideTemporary.c_str(), WideFromUtf8(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = Failure(path, GetLastError());
        DeleteFileW(wideTemporary.c_str());
        return false;
    }
    return true;
}

bool RunJournal::Remove(const ProcessStamp& process, Ipv4 target, std::string& error) const {
    const std::string path = m_directory + "\\" + RunRecordFileName(process.pid, target);
    if (!DeleteFileW(WideFromUtf8(path).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = Failure(path, GetLastError());
        return false;
    }
    return true;
}

bool RunJournal::RemoveFile(const std::string& name, std::string& error) const {
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos || name == "." ||
        name == "..") {
        error = name + " is not a file of the journal";
        return false;
    }
    const std::string path = m_directory + "\\" + name;
    if (!DeleteFileW(WideFromUtf8(path).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = Failure(path, GetLastError());
        return false;
    }
    return true;
}

std::vector<RunRecord> RunJournal::Records(std::vector<std::string>* junk) const {
    std::vector<RunRecord> records;
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileW(WideFromUtf8(m_directory + "\\run-*.record").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return records;
    }
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            0) {
            continue;
        }
        const std::string name = Utf8FromWide(found.cFileName);
        const std::optional<std::string> text = ReadSmallFile(m_directory + "\\" + name);
        std::optional<RunRecord> record = text ? ParseRunRecord(*text) : std::nullopt;
        if (record && name == RunRecordFileName(record->process.pid, record->target)) {
            records.push_back(std::move(*record));
        } else if (junk != nullptr) {
            junk->push_back(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return records;
}
