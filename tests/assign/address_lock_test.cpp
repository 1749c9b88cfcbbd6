// The lock that keeps two runs for one address apart, as every system keeps it: between the
// runs of one process.
#include "assign/address_lock.h"

#include "support/address_values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

LockResult Take(Ipv4 address, AddressLock& lock) {
    std::string error;
    const LockResult result = AddressLock::Take({}, address, lock, error);
    EXPECT_TRUE(result != LockResult::Failed) << error;
    return result;
}

// Two runs of one process (a batch, a dialog beside its own batch) exclude each other. The
// addresses are of a block no network uses (benchmarking, RFC 2544), apart from other tests'.
TEST(AddressLockTest, KeepsASecondRunOfThisProcessAway) {
    using Taker = LockResult (*)(Ipv4, AddressLock&);
    const Taker takers[] = {Take, AddressLock::TakeInProcess};
    for (const Taker take : takers) {
        AddressLock first;
        AddressLock second;
        ASSERT_EQ(take(Ip("198.18.250.50"), first), LockResult::Taken);
        EXPECT_TRUE(first.Held());
        EXPECT_EQ(take(Ip("198.18.250.50"), second), LockResult::HeldElsewhere);
        EXPECT_FALSE(second.Held());
        AddressLock other;
        EXPECT_EQ(take(Ip("198.18.250.51"), other), LockResult::Taken);

        // Moved, it is still held; released, the next run takes it.
        AddressLock moved = std::move(first);
        EXPECT_FALSE(first.Held());
        EXPECT_EQ(take(Ip("198.18.250.50"), second), LockResult::HeldElsewhere);
        moved.Release();
        EXPECT_EQ(take(Ip("198.18.250.50"), second), LockResult::Taken);
    }
}

} // namespace
