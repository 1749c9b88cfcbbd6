/*
 * Keeps one process-wide set of echo entries, either complete or all null, filled and emptied by a
 * static object's lifetime.
 */
#include "net/icmp_library.h"

namespace {

// Constant-initialised, so static constructors elsewhere that run before Bind find it unbound, not
// unconstructed.
constinit IcmpLibrary g_icmpLibrary;

// Binds the platform's echo service before main and releases it after main returns.
struct IcmpLibraryLifetime final {
    IcmpLibraryLifetime() { IcmpLibrary::Instance().Bind(PlatformIcmpEntries()); }
    ~IcmpLibraryLifetime() { IcmpLibrary::Instance().Release(); }
    IcmpLibraryLifetime(const IcmpLibraryLifetime&) = delete;
    IcmpLibraryLifetime& operator=(const IcmpLibraryLifetime&) = delete;
};

const IcmpLibraryLifetime g_icmpLibraryLifetime;

} // namespace

IcmpLibrary& IcmpLibrary::Instance() {
    return g_icmpLibrary;
}

void IcmpLibrary::Bind(const IcmpEntries& entries) {
    m_entries = entries;
    m_bound = entries.create != nullptr && entries.sendEcho != nullptr && entries.close != nullptr;
    // With close missing, for example, create and sendEcho are dropped too.
    if (!m_bound) {
        m_entries = {};
    }
}

void IcmpLibrary::Release() {
    m_entries = {};
    m_bound = false;
}
