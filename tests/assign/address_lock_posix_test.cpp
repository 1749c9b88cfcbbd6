// The lock that keeps two runs for one address apart, over real files: between processes,
// after a holder is killed, and among names others placed in a shared directory.
#include "assign/address_lock.h"

#include "tools/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Another process holds the address until it ends, however it ends: a killed holder's lock
// goes with it.
TEST(AddressLockTest, AnotherProcessHoldsItUntilItIsKilled) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        AddressLock lock;
        std::string error;
        const char taken =
            AddressLock::Take(dir.Path().string(), "192.0.2.50", lock, error) == LockResult::Taken
                ? 'y'
                : 'n';
        if (write(ready[1], &taken, 1) != 1) {
            _exit(1);
        }
        for (;;) {
            pause();
        }
    }
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1); // the holder has it now
    close(ready[0]);
    ASSERT_EQ(taken, 'y');

    AddressLock lock;
    std::string error;
    EXPECT_EQ(AddressLock::Take(dir.Path().string(), "192.0.2.50", lock, error),
              LockResult::HeldElsewhere);
    kill(holder, SIGKILL);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    // The killed holder's file stays, unlocked: the next run takes it.
    EXPECT_EQ(AddressLock::Take(dir.Path().string(), "192.0.2.50", lock, error), LockResult::Taken)
        << error;
}

// Names placed in a shared directory are never followed, waited on or taken for a lock.
TEST(AddressLockTest, TakesNoLinkFifoOrDirectoryForALockFile) {
    TempDir dir;
    const fs::path victim = dir.Path() / "victim";
    fs::create_symlink(victim, dir.Path() / "address-192.0.2.50.lock");
    ASSERT_EQ(mkfifo((dir.Path() / "address-192.0.2.51.lock").c_str(), 0644), 0);
    fs::create_directory(dir.Path() / "address-192.0.2.52.lock");
    for (const char* key : {"192.0.2.50", "192.0.2.51", "192.0.2.52"}) {
        AddressLock lock;
        std::string error;
        EXPECT_EQ(AddressLock::Take(dir.Path().string(), key, lock, error), LockResult::Failed)
            << key;
        EXPECT_FALSE(error.empty()) << key;
        EXPECT_FALSE(lock.Held()) << key;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim))); // the link led nowhere, and still does
    AddressLock lock;
    std::string error;
    EXPECT_EQ(AddressLock::Take((dir.Path() / "missing").string(), "192.0.2.50", lock, error),
              LockResult::Failed);
}

// What taking the lock of `key` in `directory` comes to for a process of a second unprivileged
// user, which lets go as it ends.
LockResult TakeAsAnotherUser(const std::string& directory, const std::string& key) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65533) != 0 || setuid(65533) != 0) {
            _exit(10);
        }
        AddressLock lock;
        std::string error;
        _exit(static_cast<int>(AddressLock::Take(directory, key, lock, error)));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) > static_cast<int>(LockResult::Failed)) {
        ADD_FAILURE() << "the second user's process did not run";
        return LockResult::Failed;
    }
    return static_cast<LockResult>(WEXITSTATUS(status));
}

// In a shared sticky directory, a run of another user locks the file a first user made, and
// it is readable by all whatever the maker's umask.
TEST(AddressLockTest, RunsOfTwoUsersMeetInASharedStickyDirectory) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as two users";
    }
    TempDir dir;
    const fs::path shared = dir.Path() / "locks";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        // An unprivileged user with a strict umask makes and holds the lock file.
        umask(077);
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(1);
        }
        AddressLock lock;
        std::string error;
        const char taken =
            AddressLock::Take(shared.string(), "192.0.2.50", lock, error) == LockResult::Taken
                ? 'y'
                : 'n';
        char go = 0;
        if (write(ready[1], &taken, 1) != 1 || read(done[0], &go, 1) != 1) {
            _exit(1);
        }
        _exit(0); // ends holding it: the file stays
    }
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'y');
    EXPECT_EQ(TakeAsAnotherUser(shared.string(), "192.0.2.50"), LockResult::HeldElsewhere);
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);

    // The first user's file, readable by the second, who now takes the lock in it.
    struct stat info {};
    ASSERT_EQ(lstat((shared / "address-192.0.2.50.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(TakeAsAnotherUser(shared.string(), "192.0.2.50"), LockResult::Taken);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) {
        close(fd);
    }
}

} // namespace
