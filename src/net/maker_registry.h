#pragma once

#include "net/address_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Who made a piece of network hardware, by the first bits of its MAC address: the blocks the
// IEEE Registration Authority assigns, a maker's 24-bit MA-L (an "OUI"), or the 28-bit MA-M
// and 36-bit MA-S blocks (and the older 36-bit IAB) cut out of the authority's own MA-Ls. A
// MAC in a small block belongs to the small block's holder, so the longest prefix wins.

// What can be said of a MAC address's maker.
enum class MakerKnowledge {
    Named,               // the registry names the holder of its block
    LocallyAdministered, // set by software or an administrator (the U/L bit): no maker's
    Unlisted,            // in a maker's space, yet in no block the registry lists
    RegistryMissing,     // no registry was found to ask
};

struct MakerLookup {
    MakerKnowledge knowledge = MakerKnowledge::RegistryMissing;
    std::string_view name; // the holder's name for Named, else empty; valid until the next AddCsv
};

class MakerRegistry final {
public:
    // Adds the assignments of one of the registry's CSV files ("Registry,Assignment,
    // Organization Name,Organization Address", quoted as RFC 4180 quotes): a row counts when its
    // assignment is 6, 7 or 9 hexadecimal digits (a 24-, 28- or 36-bit block) and it names a
    // holder. Returns how many rows were taken; the others (the heading among them) are skipped.
    std::size_t AddCsv(std::string_view text);

    // The holder of the longest block that `mac` lies in, or why none is named. A registry to
    // which nothing was added answers RegistryMissing for every maker's address.
    MakerLookup Lookup(const MacAddress& mac) const;

    // The registry as a compact table, for a program that carries its registry built in
    // (Windows has no ieee-data package): every block and holder's name, packed to about a
    // ninth of the files' size (480 KB from the 4.3 MB of ieee-data 20220827).
    std::string Packed() const;
    // Adds the blocks of a table that Packed made; false, adding nothing, when `packed` is not
    // one or is damaged.
    bool AddPacked(std::string_view packed);

    std::size_t Size() const;

private:
    // One block: its first bits, right-aligned, and where its holder's name is in m_names.
    struct Block {
        std::uint64_t prefix = 0;
        std::uint32_t nameAt = 0;
        std::uint32_t nameSize = 0;
    };
    // Sorts each size's blocks by prefix, keeping the first holder of a prefix listed twice.
    void SortBlocks();

    // The block sizes, longest first: the order of lookups.
    static constexpr std::array<int, 3> kBlockBits{36, 28, 24};

    // The blocks of each size of kBlockBits, sorted by prefix once AddCsv is done with them; a
    // prefix listed twice keeps its first holder.
    std::array<std::vector<Block>, kBlockBits.size()> m_blocks;
    std::string m_names; // every block's holder's name, one after the other
};

// The files Debian's ieee-data package installs in /usr/share/ieee-data: MA-L, MA-M, MA-S, IAB.
inline constexpr const char* kMakerRegistryFiles[] = {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"};

// Reads every registry file found in `folder`; a folder without any gives an empty registry.
MakerRegistry ReadMakerRegistry(const std::filesystem::path& folder);

// This computer's registry, made on first use (by whichever thread asks first; the others
// wait) and kept for the life of the process: on Linux read from the installed ieee-data files,
// on Windows unpacked from the table built into the program from them.
const MakerRegistry& InstalledMakerRegistry();
