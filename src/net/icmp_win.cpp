#include "net/icmp_library.h"

#include "net/echo_error_win.h"

// In this order: each needs what the one before declares.
#include <winsock2.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using IcmpCreateFileEntry = HANDLE(WINAPI*)();
using IcmpSendEchoEntry = DWORD(WINAPI*)(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION,
                                         LPVOID, DWORD, DWORD);
using IcmpCloseHandleEntry = BOOL(WINAPI*)(HANDLE);

// The loaded library and its three entries; set once, before main.
struct IcmpDll {
    HMODULE module = nullptr;
    IcmpCreateFileEntry create = nullptr;
    IcmpSendEchoEntry sendEcho = nullptr;
    IcmpCloseHandleEntry close = nullptr;
};
IcmpDll g_dll;

// Entry `name` of `module`. GetProcAddress gives a generic function pointer; the entries'
// real types are the documented ones above.
template <typename Entry> Entry Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loads `file` from the system directory only: the program runs with administrator rights,
// and a library of that name beside it, or in the current directory, must not be taken.
bool Load(const wchar_t* file) {
    wchar_t directory[MAX_PATH];
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    const std::wstring path = std::wstring(directory, length) + L"\\" + file;
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        return false;
    }
    IcmpDll dll{module, Lookup<IcmpCreateFileEntry>(module, "IcmpCreateFile"),
                Lookup<IcmpSendEchoEntry>(module, "IcmpSendEcho"),
                Lookup<IcmpCloseHandleEntry>(module, "IcmpCloseHandle")};
    if (dll.create == nullptr || dll.sendEcho == nullptr || dll.close == nullptr) {
        FreeLibrary(module);
        return false;
    }
    g_dll = dll;
    return true;
}

IcmpHandle Create() {
    const HANDLE handle = g_dll.create();
    if (handle == INVALID_HANDLE_VALUE) {
        SetLastEchoError(EchoErrorFromIcmpStatus(GetLastError()));
        return nullptr;
    }
    return handle;
}

void Close(IcmpHandle handle) {
    g_dll.close(handle);
}

// Sends through the system's service and copies its first record, translated, into the
// caller's buffer: the record, then as much of the echoed data as fits behind it.
std::uint32_t SendEcho(IcmpHandle handle, std::uint32_t destination, const void* requestData,
                       std::uint16_t requestSize, const IcmpOptions& options, void* replyBuffer,
                       std::uint32_t replySize, std::uint32_t timeoutMs) {
    if (replySize < sizeof(IcmpEchoRecord)) {
        SetLastEchoError(EchoError::InvalidParameter);
        return 0;
    }
    IP_OPTION_INFORMATION information{};
    information.Ttl = options.ttl;
    information.Tos = options.tos;
    information.Flags = options.flags;

    // Room for the service's own record (28 bytes in 32-bit programs, 40 in 64-bit ones), the
    // echoed data and the 8 bytes of an ICMP error message. With less the service fails, or
    // hands back a record without its data.
    std::vector<unsigned char> native(sizeof(ICMP_ECHO_REPLY) + requestSize + 8);
    const DWORD records =
        g_dll.sendEcho(handle, destination, const_cast<void*>(requestData), requestSize,
                       &information, native.data(), static_cast<DWORD>(native.size()), timeoutMs);
    if (records == 0) {
        SetLastEchoError(EchoErrorFromIcmpStatus(GetLastError()));
        return 0;
    }
    ICMP_ECHO_REPLY first{};
    std::memcpy(&first, native.data(), sizeof first);

    // An ICMP error comes back as a record too, with its sender and status, as on Linux: the
    // echo layer decides what counts as an answer, for every platform alike. (Wine, for one,
    // reports an on-link address nobody holds as status 11003, destination host unreachable,
    // sent from the computer's own address: no answer.)
    IcmpEchoRecord record;
    record.address = first.Address;
    record.status = EchoErrorFromIcmpStatus(first.Status);
    record.roundTripTime = first.RoundTripTime;
    if (record.status != EchoError::None) {
        first.DataSize = 0; // an error's data is the quoted request, not an echo
    }
    const auto* nativeData = static_cast<const unsigned char*>(first.Data);
    const bool dataInBuffer =
        first.DataSize == 0 || (nativeData >= native.data() + sizeof first &&
                                nativeData + first.DataSize <= native.data() + native.size());
    const std::size_t room = replySize > sizeof record ? replySize - sizeof record : 0;
    const std::size_t copied = dataInBuffer ? std::min<std::size_t>(first.DataSize, room) : 0;
    auto* out = static_cast<unsigned char*>(replyBuffer);
    if (copied > 0) {
        std::memcpy(out + sizeof record, nativeData, copied);
    }
    record.dataSize = static_cast<std::uint16_t>(copied);
    record.data = copied > 0 ? out + sizeof record : nullptr;
    std::memcpy(out, &record, sizeof record);
    return records;
}

} // namespace

IcmpEntries PlatformIcmpEntries() {
    // ICMP.DLL first, as the program always has; where it is gone, IPHLPAPI.DLL has the same
    // three entries.
    if (!Load(L"ICMP.DLL") && !Load(L"IPHLPAPI.DLL")) {
        return {};
    }
    return {&Create, &SendEcho, &Close};
}
