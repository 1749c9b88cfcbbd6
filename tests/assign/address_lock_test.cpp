// The lock that keeps two runs for one address apart, as every system keeps it: between the
// runs of one process.
#include "assign/address_lock.h"

#include "tools/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

LockResult Take(const std::string& directory, const std::string& key, AddressLock& lock) {
    std::string error;
    const LockResult result = AddressLock::Take(directory, key, lock, error);
    EXPECT_TRUE(result != LockResult::Failed) << error;
    return result;
}

// Two runs of one process (a batch, a dialog beside its own batch) exclude each other, by file
// and, without a directory, within the process.
TEST(AddressLockTest, KeepsASecondRunOfThisProcessAway) {
    TempDir dir;
    for (const std::string& directory : {dir.Path().string(), std::string()}) {
        AddressLock first;
        AddressLock second;
        ASSERT_EQ(Take(directory, "192.0.2.50", first), LockResult::Taken) << directory;
        EXPECT_TRUE(first.Held());
        EXPECT_EQ(Take(directory, "192.0.2.50", second), LockResult::HeldElsewhere) << directory;
        EXPECT_FALSE(second.Held());
        // Another address, or the same one in another network namespace, is another lock.
        AddressLock other;
        EXPECT_EQ(Take(directory, "192.0.2.51", other), LockResult::Taken) << directory;
        AddressLock elsewhere;
        EXPECT_EQ(Take(directory, "192.0.2.50@7", elsewhere), LockResult::Taken) << directory;

        // Moved, it is still held; released, the next run takes it.
        AddressLock moved = std::move(first);
        EXPECT_FALSE(first.Held());
        EXPECT_EQ(Take(directory, "192.0.2.50", second), LockResult::HeldElsewhere) << directory;
        moved.Release();
        EXPECT_EQ(Take(directory, "192.0.2.50", second), LockResult::Taken) << directory;
    }
    // A holder that lets go leaves no file behind.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

} // namespace
