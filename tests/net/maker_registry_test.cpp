#include "net/maker_registry.h"
#include "net/neighbour_table.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Rows as the registry's files write them: a heading, quoted names with commas and doubled
// quotation marks, addresses over two lines, CRLF and LF.
const char kMaL[] =
    "Registry,Assignment,Organization Name,Organization Address\r\n"
    "MA-L,F4BD9E,\"Cisco Systems, Inc\",80 West Tasman Drive San Jose CA US 94568 \r\n"
    "MA-L,70B3D5,IEEE Registration Authority,445 Hoes Lane Piscataway NJ US 08554 \r\n"
    "MA-L,001A2B,\"The \"\"Quoted\"\" Maker \",\"Street 1,\nTown\"\r\n"
    "MA-L,0050C2,IEEE Registration Authority,445 Hoes Lane\r\n"
    "MA-L,00D0EF,   ,nameless\n"
    "MA-L,00D0E,Too Short,\n"
    "MA-L,00D0EG,Not Hex,\n"
    "MA-L,002272,American Micro-Fuel Device Corp.,2181 Buchanan Loop\n"
    "MA-L,002272,Listed Twice,\n";
const char kMaM[] = "Registry,Assignment,Organization Name,Organization Address\n"
                    "MA-M,70B3D50,Small Block Maker,Somewhere\n";
const char kMaS[] = "Registry,Assignment,Organization Name,Organization Address\n"
                    "MA-S,70B3D5F2F,TELEPLATFORMS,\"Polbina st., 3/1 Moscow  RU 109388 \"\n";
const char kIab[] = "Registry,Assignment,Organization Name,Organization Address\n"
                    "IAB,0050C27D5,DEUTA-WERKE GmbH,Paffrather Strasse 140\n";

MakerRegistry Registry() {
    MakerRegistry registry;
    EXPECT_EQ(registry.AddCsv(kMaL), 6u); // blank name, short and non-hex assignments skipped
    EXPECT_EQ(registry.AddCsv(kMaM), 1u);
    EXPECT_EQ(registry.AddCsv(kMaS), 1u);
    EXPECT_EQ(registry.AddCsv(kIab), 1u);
    return registry;
}

struct LookupCase {
    MacAddress mac;
    MakerKnowledge knowledge;
    const char* name;
};

// What Registry() names: each size of block, the authority's own blocks, and the local bit.
void ExpectTheRegistrysMakers(const MakerRegistry& registry) {
    EXPECT_EQ(registry.Size(), 8u); // the prefix listed twice once
    const LookupCase cases[] = {
        {{0xF4, 0xBD, 0x9E, 0x01, 0x02, 0x03}, MakerKnowledge::Named, "Cisco Systems, Inc"},
        {{0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xFF}, MakerKnowledge::Named, "The \"Quoted\" Maker"},
        {{0x00, 0x22, 0x72, 0, 0, 1}, MakerKnowledge::Named, "American Micro-Fuel Device Corp."},
        // MA-S inside MA-M inside the authority's MA-L: each size wins where it is longest.
        {{0x70, 0xB3, 0xD5, 0xF2, 0xF0, 0x01}, MakerKnowledge::Named, "TELEPLATFORMS"},
        {{0x70, 0xB3, 0xD5, 0x01, 0x00, 0x01}, MakerKnowledge::Named, "Small Block Maker"},
        {{0x70, 0xB3, 0xD5, 0xF3, 0x00, 0x01},
         MakerKnowledge::Named,
         "IEEE Registration Authority"},
        {{0x00, 0x50, 0xC2, 0x7D, 0x5A, 0xBC}, MakerKnowledge::Named, "DEUTA-WERKE GmbH"},
        {{0x00, 0xD0, 0xEF, 0, 0, 1}, MakerKnowledge::Unlisted, ""},
        {{0x00, 0x00, 0x01, 0, 0, 1}, MakerKnowledge::Unlisted, ""},
        // The U/L bit: a virtual machine's or a randomised address, whatever its first bits.
        {{0x02, 0x51, 0x00, 0, 0, 1}, MakerKnowledge::LocallyAdministered, ""},
        {{0xF6, 0xBD, 0x9E, 0x01, 0x02, 0x03}, MakerKnowledge::LocallyAdministered, ""},
    };
    for (const LookupCase& c : cases) {
        const MakerLookup found = registry.Lookup(c.mac);
        EXPECT_EQ(found.knowledge, c.knowledge) << MacText(c.mac);
        EXPECT_EQ(found.name, c.name) << MacText(c.mac);
    }
}

TEST(MakerRegistryTest, TheLongestBlockNamesTheMaker) {
    ExpectTheRegistrysMakers(Registry());
}

TEST(MakerRegistryTest, APackedTableNamesWhatItsFilesName) {
    const std::string packed = Registry().Packed();
    MakerRegistry unpacked;
    ASSERT_TRUE(unpacked.AddPacked(packed));
    ExpectTheRegistrysMakers(unpacked);
    EXPECT_EQ(unpacked.Packed(), packed);
}

TEST(MakerRegistryTest, ADamagedTableAddsNothing) {
    const std::string packed = Registry().Packed();
    const std::string_view mark = "quillon-makers 1\n";
    ASSERT_EQ(packed.substr(0, mark.size()), mark);
    std::vector<std::string> damaged{"", "quillon-makers 2\n" + packed.substr(mark.size())};
    // Cut anywhere: the packed size says more than is left.
    for (std::size_t size = 0; size < packed.size(); ++size) {
        damaged.push_back(packed.substr(0, size));
    }
    // Every byte after the mark changed in turn: the names may then read otherwise, but what
    // is added must hold together or not be added at all (checked by packing it again).
    for (std::size_t at = mark.size(); at < packed.size(); ++at) {
        std::string changed = packed;
        changed[at] = static_cast<char>(changed[at] ^ 0x5A);
        damaged.push_back(changed);
    }
    std::size_t refused = 0;
    for (const std::string& table : damaged) {
        MakerRegistry registry;
        registry.AddCsv(kMaM);
        if (!registry.AddPacked(table)) {
            ++refused;
            EXPECT_EQ(registry.Size(), 1u) << "a refused table added blocks";
            continue;
        }
        MakerRegistry again;
        EXPECT_TRUE(again.AddPacked(registry.Packed()));
    }
    EXPECT_GE(refused, packed.size()); // the empty one, the wrong mark and every cut at least
}

// The registry this machine has, as the Windows build packs it: every block and name comes
// back.
TEST(MakerRegistryTest, TheWholeRegistryPacksAndUnpacks) {
    const MakerRegistry files = ReadMakerRegistry("/usr/share/ieee-data");
    if (files.Size() == 0) {
        GTEST_SKIP() << "Debian's ieee-data is not installed";
    }
    const std::string packed = files.Packed();
    MakerRegistry unpacked;
    ASSERT_TRUE(unpacked.AddPacked(packed));
    EXPECT_EQ(unpacked.Size(), files.Size());
    EXPECT_EQ(unpacked.Packed(), packed);
    for (const MacAddress mac :
         {MacAddress{0x00, 0x00, 0x0C, 1, 2, 3}, MacAddress{0x70, 0xB3, 0xD5, 0xF2, 0xF0, 0x01},
          MacAddress{0x00, 0x50, 0xC2, 0x7D, 0x5A, 0xBC}}) {
        EXPECT_EQ(unpacked.Lookup(mac).name, files.Lookup(mac).name) << MacText(mac);
    }
}

TEST(MakerRegistryTest, WithoutFilesOnlyTheLocalBitIsKnown) {
    const TempDir directory; // removed however the test ends
    const std::filesystem::path& empty = directory.Path();
    const MakerRegistry registry = ReadMakerRegistry(empty);
    EXPECT_EQ(registry.Lookup({0xF4, 0xBD, 0x9E, 1, 2, 3}).knowledge,
              MakerKnowledge::RegistryMissing);
    EXPECT_EQ(registry.Lookup({0x02, 0xBD, 0x9E, 1, 2, 3}).knowledge,
              MakerKnowledge::LocallyAdministered);
    // One file of the four is enough, and its rows count.
    std::ofstream(empty / "mam.csv") << kMaM;
    EXPECT_EQ(ReadMakerRegistry(empty).Lookup({0x70, 0xB3, 0xD5, 0x01, 0, 1}).name,
              "Small Block Maker");
}

} // namespace
