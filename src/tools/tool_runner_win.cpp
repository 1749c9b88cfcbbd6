#include "tools/tool_runner.h"

#include "base/system_message_win.h"
#include "base/wide_text_win.h"
#include "tools/tool_run_steps.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace tool_run;

// A process that has been ended is gone a moment later; one that is not by then is left.
constexpr DWORD kEndGrace = 1000;

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0, as the waits want them.
DWORD MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<decltype(left)>(left, 0, 60 * 60 * 1000));
}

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

// One argument as the C runtime's and CommandLineToArgvW's parsing gives it back: as it is
// when it has no blank, tab, line end or quotation mark and is not empty; otherwise in
// quotation marks, each quotation mark inside preceded by a backslash, and the backslashes
// that precede a quotation mark (the closing one included) doubled.
std::wstring QuotedArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quotation mark escape, elsewhere they stand for themselves.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

// The child's command line: the path in quotation marks, so that a directory with blanks in
// its name cannot make the system start another program, then each argument after a blank,
// quoted where it needs to be. A path holds no quotation mark on Windows.
std::wstring CommandLine(const std::wstring& path, const std::vector<std::string>& args) {
    std::wstring line = L"\"" + path + L"\"";
    for (const std::string& arg : args) {
        line += L' ';
        line += QuotedArgument(WideFromUtf8(arg));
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
        KeepOutput(output, buffer, static_cast<std::size_t>(read));
    }
}

// The tool and every process it starts, so that they can be ended together: a job object. Where
// the system refuses to put the tool into one (this process is in a job that allows no other),
// only the tool itself can be ended.
class ToolProcesses final {
public:
    ToolProcesses() : m_job(CreateJobObjectW(nullptr, nullptr)) {}

    // Takes the tool in, still suspended.
    void Adopt(HANDLE process) {
        m_process = process;
        if (m_job.Get() != nullptr && AssignProcessToJobObject(m_job.Get(), process) == FALSE) {
            m_job.Close();
        }
    }
    void EndAll() const {
        if (m_job.Get() != nullptr) {
            TerminateJobObject(m_job.Get(), ERROR_TIMEOUT);
        } else {
            TerminateProcess(m_process, ERROR_TIMEOUT);
        }
    }

private:
    Handle m_job;
    HANDLE m_process = nullptr;
};

// Ends the tool's processes once `limit` has passed unless the run is over by then. The reading
// thread's pipe then breaks, as every holder of a write end is gone; a holder outside the job
// keeps it open, so the wait for the pipe is cancelled as well until the run is over.
class Watchdog final {
public:
    Watchdog(const ToolProcesses& tool, Clock::time_point deadline)
        : m_over(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        const HANDLE self = GetCurrentProcess();
        DuplicateHandle(self, GetCurrentThread(), self, m_reader.Out(), 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        if (m_over.Get() == nullptr) {
            return; // no watch: the run waits for the tool, as the system's own tools end
        }
        m_thread = std::thread([this, &tool, deadline] {
            if (WaitForSingleObject(m_over.Get(), MillisecondsUntil(deadline)) != WAIT_TIMEOUT) {
                return;
            }
            m_fired = true;
            tool.EndAll();
            while (WaitForSingleObject(m_over.Get(), 50) == WAIT_TIMEOUT) {
                if (m_reader.Get() != nullptr) {
                    CancelSynchronousIo(m_reader.Get());
                }
            }
        });
    }
    ~Watchdog() { Stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The run is over: no more ending or cancelling. True when the limit had passed.
    bool Stop() {
        if (m_thread.joinable()) {
            SetEvent(m_over.Get());
            m_thread.join();
        }
        return m_fired;
    }
    bool Fired() const { return m_fired; }
    // The run found the limit passed itself.
    void Expire() { m_fired = true; }

private:
    Handle m_over;
    Handle m_reader;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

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
        return fail(kChildOutputFailed);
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
    // does not guess one from the first word of the command line. Suspended until it is in
    // its job, so that whatever it starts is in the job too.
    PROCESS_INFORMATION child{};
    if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                       nullptr, &startup.StartupInfo, &child) == FALSE) {
        return fail(kStartFailed);
    }
    Handle process(child.hProcess);
    Handle thread(child.hThread);
    ToolProcesses tool;
    tool.Adopt(process.Get());
    if (ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) {
        const int code = fail(kStartFailed);
        TerminateProcess(process.Get(), ERROR_PROCESS_ABORTED);
        return code;
    }
    // From the tool's start on, the time limit runs.
    const Clock::time_point deadline = Clock::now() + m_timeLimit;
    Watchdog watchdog(tool, deadline);
    if (!thread.Close()) {
        return fail(kCloseThreadFailed);
    }
    // From here only the child holds write ends, so reading ends when it is done.
    if (!writeEnd.Close()) {
        return fail(kCloseWriteEndFailed);
    }
    if (!secondWriteEnd.Close()) {
        return fail(kCloseSecondWriteEndFailed);
    }

    const bool readToEnd = ReadToEnd(reader.Get(), m_toolOutput);
    const DWORD readError = GetLastError();
    reader.Close();
    // The child has closed its output; let it finish before the caller relies on its work. A
    // tool may close its output and go on running: the limit covers its end too.
    if (!watchdog.Fired() &&
        WaitForSingleObject(process.Get(), MillisecondsUntil(deadline)) != WAIT_OBJECT_0) {
        tool.EndAll();
        watchdog.Expire();
    }
    if (watchdog.Stop()) {
        // Ended, not yet gone: a moment for the system to let go of it.
        WaitForSingleObject(process.Get(), kEndGrace);
        m_runProblem = TimeLimitProblem(m_timeLimit);
        return kTimeLimitExceeded;
    }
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
