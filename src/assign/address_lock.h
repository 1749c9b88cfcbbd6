#pragma once

#include <string>

// How taking the lock for an address went.
enum class LockResult {
    Taken,         // this try holds the address until its lock is released
    HeldElsewhere, // another run, in this process or another, is setting the address
    Failed,        // the lock could not be looked at; see the error
};

// One run per address on this computer: a try holds the lock of its target address, across
// processes and users, from before its first look at the tables until its clean-up is over.
// The system lets go of a lock when its holder ends, however it ends, so a killed run never
// leaves an address locked. Moves; releases when destroyed.
class AddressLock final {
public:
    AddressLock() = default;
    AddressLock(AddressLock&& other) noexcept;
    AddressLock& operator=(AddressLock&& other) noexcept;
    AddressLock(const AddressLock&) = delete;
    AddressLock& operator=(const AddressLock&) = delete;
    ~AddressLock();

    bool Held() const { return m_handle != kNone || !m_inProcess.empty(); }
    // Lets go of the address now; nothing when none is held.
    void Release();

    // Takes the lock named `key` (an address, with what tells apart the network stacks it may
    // be set in: letters, digits, '.', '-', '@') among the locks kept in `directory`, without
    // waiting: a run that finds the address taken ends at once instead of setting it after the
    // other run. `directory` is one of LockDirectoryFor's; the platform may keep its locks
    // elsewhere. With no directory, the lock keeps out the runs of this process only.
    static LockResult Take(const std::string& directory, const std::string& key, AddressLock& lock,
                           std::string& error);
    // The same among the runs of this process alone, on every platform.
    static LockResult TakeInProcess(const std::string& key, AddressLock& lock);

private:
    static constexpr long long kNone = -1;
    void ReleaseHandle();

    long long m_handle = kNone;    // the platform's handle of the held lock
    long long m_directory = kNone; // where the platform keeps it, when that is a directory
    std::string m_name;            // the lock's name there
    std::string m_inProcess;       // the key held in this process alone, without a directory
};

// Where the locks of this computer's runs are kept: the directory the package makes for them
// when it is there, sound (owned by root, sticky, written by nobody but root and the tools'
// group) and open to this user, so that the runs of every user meet there; otherwise
// `journalDirectory`, where only the runs of one user meet, which is all an installation
// without that directory lets change the tables. Empty when neither is there.
std::string LockDirectoryFor(const std::string& journalDirectory);

// The directory the package makes for the locks; empty where the platform needs none.
std::string SharedLockDirectory();
