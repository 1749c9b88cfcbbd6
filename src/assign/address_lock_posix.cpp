#include "assign/address_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Failure(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Opens the lock file `name` in the directory open at `dirFd`, making it when it is not there.
// The directory may be shared and sticky, and others may have placed names in it: a link is
// never followed (O_NOFOLLOW), a FIFO never waited on (O_NONBLOCK), and only a regular file is
// taken. A file that exists is opened without O_CREAT, which the kernel refuses on another
// user's file in a sticky directory (fs.protected_regular); a new one is made with O_EXCL, so
// that a name placed in between is opened as it is, and checked, instead.
int OpenLockFile(int dirFd, const std::string& name, std::string& error) {
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = openat(dirFd, name.c_str(), kFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = openat(dirFd, name.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
            if (fd < 0 && errno == EEXIST) {
                continue; // made by another run since: open that one
            }
            // Readable by all whatever this process's umask, so that the runs of every user can
            // lock it; only its owner (or root) can remove it from a sticky directory.
            if (fd >= 0 && fchmod(fd, 0644) != 0) {
                error = Failure(name, errno);
                close(fd);
                return -1;
            }
        }
        if (fd < 0) {
            error = Failure(name, errno);
            return -1;
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            error = name + " is not a lock file";
            close(fd);
            return -1;
        }
        return fd;
    }
    error = name + " keeps changing";
    return -1;
}

// Whether the open file `fd` is still the one named `name` in the directory open at `dirFd`:
// a holder removes the name as it lets go, and a lock taken on the file it removed keeps
// nobody out.
bool StillNamed(int dirFd, const std::string& name, int fd) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 &&
           fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Whether `info` is the package's directory for locks: made by root, sticky so that no user
// removes another's lock file, and written by nobody outside root and the tools' group.
bool IsSoundSharedDirectory(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0 &&
           (info.st_mode & S_IWOTH) == 0;
}

// Whether `info` is a directory only root can change: the one that holds the shared one.
bool IsRootsDirectory(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

void AddressLock::ReleaseHandle() {
    if (m_handle == kNone) {
        return;
    }
    // The name goes first, while the lock is still held, so that whoever opened the file
    // meanwhile finds it unnamed and starts afresh. Only the file's owner (or root) may
    // remove it from a sticky directory; another's stays for the next run to lock.
    unlinkat(static_cast<int>(m_directory), m_name.c_str(), 0);
    // Closing the only descriptor of the open file lets go of its lock.
    close(static_cast<int>(m_handle));
    close(static_cast<int>(m_directory));
    m_handle = kNone;
    m_directory = kNone;
    m_name.clear();
}

LockResult AddressLock::Take(const std::string& directory, const std::string& key,
                             AddressLock& lock, std::string& error) {
    lock.Release();
    if (directory.empty()) {
        return TakeInProcess(key, lock);
    }
    const int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) {
        error = Failure(directory, errno);
        return LockResult::Failed;
    }
    const std::string name = "address-" + key + ".lock";
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = OpenLockFile(dirFd, name, error);
        if (fd < 0) {
            close(dirFd);
            return LockResult::Failed;
        }
        // flock, not fcntl: its lock belongs to the open file, so two runs of one process (a
        // batch) exclude each other as two processes do, and it goes with the last descriptor.
        int locked = flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR) {
            locked = flock(fd, LOCK_EX | LOCK_NB);
        }
        if (locked != 0) {
            const int lockError = errno;
            close(fd);
            close(dirFd);
            if (lockError == EWOULDBLOCK) {
                return LockResult::HeldElsewhere;
            }
            error = Failure(directory + "/" + name, lockError);
            return LockResult::Failed;
        }
        if (!StillNamed(dirFd, name, fd)) {
            close(fd); // its holder let go and removed it: lock the file named now
            continue;
        }
        lock.m_handle = fd;
        lock.m_directory = dirFd;
        lock.m_name = name;
        return LockResult::Taken;
    }
    close(dirFd);
    error = directory + "/" + name + " keeps changing";
    return LockResult::Failed;
}

std::string SharedLockDirectory() {
    return "/run/quillon/locks";
}

std::string LockDirectoryFor(const std::string& journalDirectory) {
    const std::string shared = SharedLockDirectory();
    const std::string parent = shared.substr(0, shared.rfind('/'));
    struct stat parentInfo {};
    struct stat info {};
    // Someone outside the tools' group may not lock there, but cannot change the tables either:
    // their runs stop at the tools, and meet only each other.
    if (lstat(parent.c_str(), &parentInfo) == 0 && IsRootsDirectory(parentInfo) &&
        lstat(shared.c_str(), &info) == 0 && IsSoundSharedDirectory(info) &&
        access(shared.c_str(), W_OK | X_OK) == 0) {
        return shared;
    }
    return journalDirectory;
}
