#include "tools/tool_runner.h"

#include "base/wide_text_win.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Result codes of Run, one per step that can fail.
constexpr int kRunOk = 0;
constexpr int kNothingAtPath = -30;
constexpr int kPipeFailed = -1;
constexpr int kSecondWriteEndFailed = -2;
constexpr int kReadEndCopyFailed = -3;
constexpr int kCloseFirstReadEndFailed = -4;
constexpr int kStartFailed = -5;
constexpr int kCloseThreadFailed = -6;
constexpr int kCloseFirstWriteEndFailed = -7;
constexpr int kCloseSecondWriteEndFailed = -8;
constexpr int kReadFailed = -9;

constexpr std::size_t kOutputLimit = 1023;

// Owns one kernel handle; closes it, unless released, when it goes out of scope. Steps whose
// closing is a step of its own (with its own result code) release and close it themselves.
class Handle final {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return m_handle; }
    HANDLE* Out() { return &m_handle; }
    // Forgets the handle without closing it (for a value that is no handle).
    void Release() { m_handle = nullptr; }
    bool Close() {
        const HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle == nullptr || CloseHandle(handle) != FALSE;
    }

private:
    HANDLE m_handle = nullptr;
};

// A copy of `source` in this process, inheritable or not.
bool Duplicate(HANDLE source, bool inheritable, Handle& copy) {
    const HANDLE self = GetCurrentProcess();
    return DuplicateHandle(self, source, self, copy.Out(), 0, inheritable ? TRUE : FALSE,
                           DUPLICATE_SAME_ACCESS) != FALSE;
}

// The child's command line: the path in quotation marks, so that a directory with blanks in
// its name cannot make the system start another program, then one blank and the arguments.
std::wstring CommandLine(const std::wstring& path, const std::string& args) {
    std::wstring line = L"\"" + path + L"\"";
    if (!args.empty()) {
        line += L' ';
        line += WideFromUtf8(args);
    }
    return line;
}

// The attribute list that names the only handles the child may inherit: the two write ends.
// Without it the child would inherit every inheritable handle of this process, whichever
// thread made it.
class InheritOnly final {
public:
    explicit InheritOnly(std::vector<HANDLE> handles) : m_handles(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        if (size == 0 || InitializeProcThreadAttributeList(list, 1, 0, &size) == FALSE) {
            return;
        }
        m_list = list;
        if (UpdateProcThreadAttribute(m_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                      m_handles.data(), m_handles.size() * sizeof(HANDLE), nullptr,
                                      nullptr) == FALSE) {
            DeleteProcThreadAttributeList(m_list);
            m_list = nullptr;
        }
    }
    ~InheritOnly() {
        if (m_list != nullptr) {
            DeleteProcThreadAttributeList(m_list);
        }
    }
    InheritOnly(const InheritOnly&) = delete;
    InheritOnly& operator=(const InheritOnly&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return m_list; }

private:
    std::vector<HANDLE> m_handles;
    std::vector<unsigned char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

// The system's words for `error`, without the line end it puts behind them.
std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : Utf8FromWide(message);
}

// Reads `pipe` until every write end is closed, keeping what fits in `output`. A read that
// succeeds with no bytes (a child's empty write) is not the end. False when a read fails for
// another reason than the broken pipe that marks the end.
bool ReadToEnd(HANDLE pipe, std::string& output) {
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) == FALSE) {
            return GetLastError() == ERROR_BROKEN_PIPE;
        }
        const std::size_t room = kOutputLimit - output.size();
        output.append(buffer, std::min(static_cast<std::size_t>(read), room));
    }
}

} // namespace

int ToolRunner::Run() {
    m_exitStatus = 0;
    m_runProblem.clear();
    // Each failed step records the system's words for why, and returns its code.
    const auto fail = [this](int code) {
        m_runProblem = SystemMessage(GetLastError());
        return code;
    };

    const std::wstring path = WideFromUtf8(m_toolPath);
    // Any file-system entry counts as present, a directory too; starting it fails later.
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return fail(kNothingAtPath);
    }

    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    Handle readEnd;
    Handle writeEnd;
    if (CreatePipe(readEnd.Out(), writeEnd.Out(), &inheritable, 0) == FALSE) {
        return fail(kPipeFailed);
    }
    // Standard output and standard error each get a write end of their own.
    Handle secondWriteEnd;
    if (!Duplicate(writeEnd.Get(), true, secondWriteEnd)) {
        return fail(kSecondWriteEndFailed);
    }
    // The runner reads from a copy the child cannot inherit.
    Handle reader;
    if (!Duplicate(readEnd.Get(), false, reader)) {
        return fail(kReadEndCopyFailed);
    }
    if (!readEnd.Close()) {
        return fail(kCloseFirstReadEndFailed);
    }

    std::wstring commandLine = CommandLine(path, m_toolArgs);
    m_toolOutput.clear();

    // Standard input: the NUL device, so that the tool reads nothing, whatever a system would
    // hand a child that has no input handle at all.
    Handle nothingToRead(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr));
    if (nothingToRead.Get() == INVALID_HANDLE_VALUE) {
        nothingToRead.Release();
    }
    std::vector<HANDLE> inherited{writeEnd.Get(), secondWriteEnd.Get()};
    if (nothingToRead.Get() != nullptr) {
        inherited.push_back(nothingToRead.Get());
    }
    const InheritOnly inheritOnly(std::move(inherited));
    if (inheritOnly.List() == nullptr) {
        return fail(kStartFailed);
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = nothingToRead.Get();
    startup.StartupInfo.hStdOutput = writeEnd.Get();
    startup.StartupInfo.hStdError = secondWriteEnd.Get();
    startup.lpAttributeList = inheritOnly.List();

    // The path is also the application name: the system then starts exactly that file and
    // does not guess one from the first word of the command line.
    PROCESS_INFORMATION child{};
    if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                       &startup.StartupInfo, &child) == FALSE) {
        return fail(kStartFailed);
    }
    Handle process(child.hProcess);
    Handle thread(child.hThread);
    if (!thread.Close()) {
        return fail(kCloseThreadFailed);
    }
    // From here only the child holds write ends, so reading ends when it is done.
    if (!writeEnd.Close()) {
        return fail(kCloseFirstWriteEndFailed);
    }
    if (!secondWriteEnd.Close()) {
        return fail(kCloseSecondWriteEndFailed);
    }

    const bool readToEnd = ReadToEnd(reader.Get(), m_toolOutput);
    const DWORD readError = GetLastError();
    reader.Close();
    // The child has closed its output; let it finish before the caller relies on its work.
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.Get(), &exitCode) != FALSE) {
        m_exitStatus = static_cast<int>(exitCode);
    }
    if (!readToEnd) {
        m_runProblem = SystemMessage(readError);
        return kReadFailed;
    }
    return kRunOk;
}
