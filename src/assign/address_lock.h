#pragma once

#include "net/address_text.h"

#include <optional>
#include <string>

// How taking the lock for an address went.
enum class LockResult {
    Taken,         // this try holds the address until its lock is released
    HeldElsewhere, // another run, in this process or another, is setting the address
    Ignored,       // a process that cannot change the tables holds the lock: the run goes on
                   // (kept apart from the runs of this process only); the error names it
    Failed,        // the lock could not be looked at; see the error
};

// One run per address on this computer: a try holds the lock of its target address, across
// processes and users, from before its first look at the tables until its clean-up is over.
// The system lets go of a lock when its holder ends, however it ends, so a killed run never
// leaves an address locked, and no user can leave or place anything that locks an address for
// others. Moves; releases when destroyed.
class AddressLock final {
public:
    AddressLock() = default;
    AddressLock(AddressLock&& other) noexcept;
    AddressLock& operator=(AddressLock&& other) noexcept;
    AddressLock(const AddressLock&) = delete;
    AddressLock& operator=(const AddressLock&) = delete;
    ~AddressLock();

    bool Held() const { return m_handle != kNone || m_inProcess.has_value(); }
    // Lets go of the address now; nothing when none is held.
    void Release();

    // Takes the lock of `address` without waiting: a run that finds
    // the address taken ends at once instead of setting it after the other run. On Linux the
    // lock is kept for each network namespace, whose tables are its own; a holder counts when
    // it is root, this user, or in the group of the arp tool in `toolDir` (the users who can
    // change the tables); another holder is named in `error` and the result is Ignored.
    static LockResult Take(const std::string& toolDir, Ipv4 address, AddressLock& lock,
                           std::string& error);
    // The same among the runs of this process alone, on every platform.
    static LockResult TakeInProcess(Ipv4 address, AddressLock& lock);

private:
    static constexpr long long kNone = -1;
    void ReleaseHandle();

    long long m_handle = kNone;      // the platform's handle of the held lock
    std::optional<Ipv4> m_inProcess; // the address held in this process alone
};
