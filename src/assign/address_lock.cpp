#include "assign/address_lock.h"

#include <mutex>
#include <set>
#include <utility>

namespace {

// The keys held in this process alone.
std::mutex g_heldMutex;
std::set<std::string> g_held;

} // namespace

AddressLock::AddressLock(AddressLock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, kNone)), m_inProcess(std::move(other.m_inProcess)) {
    other.m_inProcess.clear();
}

AddressLock& AddressLock::operator=(AddressLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, kNone);
        m_inProcess = std::exchange(other.m_inProcess, {});
    }
    return *this;
}

AddressLock::~AddressLock() {
    Release();
}

void AddressLock::Release() {
    ReleaseHandle();
    if (!m_inProcess.empty()) {
        const std::lock_guard guard(g_heldMutex);
        g_held.erase(m_inProcess);
        m_inProcess.clear();
    }
}

LockResult AddressLock::TakeInProcess(const std::string& key, AddressLock& lock) {
    lock.Release();
    const std::lock_guard guard(g_heldMutex);
    if (!g_held.insert(key).second) {
        return LockResult::HeldElsewhere;
    }
    lock.m_inProcess = key;
    return LockResult::Taken;
}
