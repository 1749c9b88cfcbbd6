#include "assign/address_lock.h"

#include "base/system_message_win.h"
#include "base/wide_text_win.h"

#include <windows.h>

void AddressLock::ReleaseHandle() {
    if (m_handle != kNone) {
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(m_handle)));
        m_handle = kNone;
    }
}

LockResult AddressLock::Take(const std::string& /*toolDir*/, Ipv4 address, AddressLock& lock,
                             std::string& error) {
    lock.Release();
    const std::string key = "Global\\Quillon-address-" + FormatIpv4(address);
    // A named mutex in the namespace every session shares: the lock is that the object
    // exists, and the system destroys it with the last handle, when its holder closes it or
    // ends. Whoever made it first holds the address; another run of any user, this process
    // included, finds it there (or may not even open another user's) and leaves the address.
    const std::wstring name = WideFromUtf8(key);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD created = GetLastError();
    if (mutex == nullptr) {
        if (created == ERROR_ACCESS_DENIED) {
            return LockResult::HeldElsewhere;
        }
        error = key + ": " + SystemMessage(created);
        return LockResult::Failed;
    }
    if (created == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return LockResult::HeldElsewhere;
    }
    lock.m_handle = static_cast<long long>(reinterpret_cast<INT_PTR>(mutex));
    return LockResult::Taken;
}
