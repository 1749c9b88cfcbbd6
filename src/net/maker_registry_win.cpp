#include "net/maker_registry.h"

#include "net/maker_table.h"

// Windows has no registry to read: the programs carry the table that the build packed from
// the ieee-data files of the machine that built them.
const MakerRegistry& InstalledMakerRegistry() {
    static const MakerRegistry registry = [] {
        MakerRegistry built;
        // A table that does not unpack leaves the registry empty: makers are then said to be
        // unknown for want of a registry, which is the truth of it.
        built.AddPacked(BuiltInMakerTable());
        return built;
    }();
    return registry;
}
