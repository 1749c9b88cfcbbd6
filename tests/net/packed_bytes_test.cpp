/*
 * Packs byte strings and unpacks them again, then hands UnpackBytes damaged or hand-written input
 * that it must answer with nullopt. The second argument of UnpackBytes is an inclusive limit on
 * the unpacked size: the exact size passes, one byte less is refused.
 */
#include "net/packed_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PackCase {
    const char* what;
    std::string bytes;
};

TEST(PackedBytesTest, UnpacksToWhatWasPacked) {
    std::string everyByte;
    for (int i = 0; i < 256; ++i) {
        everyByte += static_cast<char>(i);
    }
    std::string names;
    // The numbers run from 0 to 96 and start again, so whole stretches of lines recur.
    for (int i = 0; i < 3000; ++i) {
        names += "Maker " + std::to_string(i % 97) + " Technologies Co.,Ltd\n";
    }
    const PackCase cases[] = {
        {"nothing", ""},
        {"one byte", "x"},
        {"a run longer than a token holds", std::string(300, 'a') + everyByte},
        {"every byte value", everyByte + everyByte},
        {"copies that overlap what they make", std::string(5000, 'z')},
        {"repeats farther back than a copy reaches",
         everyByte + std::string(70000, '-') + everyByte},
        {"names alike", names},
    };
    for (const PackCase& c : cases) {
        const std::string packed = PackBytes(c.bytes);
        EXPECT_EQ(UnpackBytes(packed, c.bytes.size()), c.bytes) << c.what;
        // Only longer inputs must shrink: the 5000 equal bytes, for instance, have to pack into
        // fewer than 2500.
        if (c.bytes.size() > 1000 && c.bytes != everyByte + everyByte) {
            EXPECT_LT(packed.size(), c.bytes.size() / 2) << c.what;
        }
    }
}

TEST(PackedBytesTest, RefusesWhatDoesNotUnpack) {
    // This unpacks to 1003 bytes, so the limit of 1002 below is one too few.
    const std::string packed = PackBytes(std::string(1000, 'q') + "end");
    // In the hand-written inputs the first byte is the unpacked size, and a following byte n below
    // 0x80 starts a run of n + 1 literal bytes: "\x01\x01ab" announces one byte but carries two.
    // The literals are split because "a" and "b" are hex digits that would join the escape before
    // them, and the explicit lengths keep the zero bytes.
    const struct {
        const char* what;
        std::string packed;
        std::size_t most;
    } cases[] = {
        {"empty", "", 100},
        {"more than allowed", packed, 1002},
        {"cut short", packed.substr(0, packed.size() - 1), 2000},
        {"a run past the end",
         std::string("\x05\x04"
                     "ab",
                     4),
         100},
        {"a copy from before the start",
         std::string("\x05\x00"
                     "a\x80\x02\x00",
                     6),
         100},
        {"a copy from nowhere",
         std::string("\x05\x00"
                     "a\x80\x00\x00",
                     6),
         100},
        {"more than the size said",
         std::string("\x01\x01"
                     "ab",
                     4),
         100},
        {"less than the size said",
         std::string("\x03\x01"
                     "ab",
                     4),
         100},
        {"a size that never ends", std::string(12, '\xFF'), 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnpackBytes(c.packed, c.most), std::nullopt) << c.what;
    }
}

} // namespace
