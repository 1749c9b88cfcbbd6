#include "net/maker_registry.h"

#include <gtest/gtest.h>

namespace {

// The table built into the program holds the registry of the machine that built it, which
// under Wine is this machine's, seen through drive Z:.
TEST(MakerRegistryWinTest, TheBuiltInTableIsTheBuildMachinesRegistry) {
    const MakerRegistry files = ReadMakerRegistry("Z:/usr/share/ieee-data");
    if (files.Size() == 0) {
        GTEST_SKIP() << "Debian's ieee-data is not installed here";
    }
    const MakerRegistry& built = InstalledMakerRegistry();
    EXPECT_EQ(built.Size(), files.Size());
    EXPECT_EQ(built.Packed(), files.Packed());
    const MacAddress mac{0x00, 0x00, 0x0C, 1, 2, 3};
    EXPECT_EQ(built.Lookup(mac).knowledge, MakerKnowledge::Named);
    EXPECT_EQ(built.Lookup(mac).name, files.Lookup(mac).name);
}

} // namespace
