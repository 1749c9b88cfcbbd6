/*
 * Keeps the ownership rules of a lock: the platform handle and the in-process address move
 * together, and both are let go together. The process-wide set is touched only under its mutex.
 */
#include "assign/address_lock.h"

#include <mutex>
#include <set>
#include <utility>

namespace {

// The addresses held in this process alone.
std::mutex g_heldMutex;
std::set<Ipv4> g_held;

} // namespace

AddressLock::AddressLock(AddressLock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, kNone)),
      m_inProcess(std::exchange(other.m_inProcess, std::nullopt)) {}

AddressLock& AddressLock::operator=(AddressLock&& other) noexcept {
    // Without this test, moving a lock onto itself would release the address it holds.
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, kNone);
        m_inProcess = std::exchange(other.m_inProcess, std::nullopt);
    }
    return *this;
}

AddressLock::~AddressLock() {
    Release();
}

void AddressLock::Release() {
    ReleaseHandle();
    if (m_inProcess) {
        const std::lock_guard guard(g_heldMutex);
        g_held.erase(*m_inProcess);
        m_inProcess.reset();
    }
}

LockResult AddressLock::TakeInProcess(Ipv4 address, AddressLock& lock) {
    // Must come before the guard: Release locks the same mutex, which is not recursive. An address
    // held earlier is gone even if this take fails.
    lock.Release();
    const std::lock_guard guard(g_heldMutex);
    if (!g_held.insert(address).second) {
        return LockResult::HeldElsewhere;
    }
    lock.m_inProcess = address;
    return LockResult::Taken;
}
