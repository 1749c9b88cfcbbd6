#include "net/maker_registry.h"

// Where Debian's ieee-data package puts the registry's files.
constexpr const char* kInstalledRegistryFolder = "/usr/share/ieee-data";

const MakerRegistry& InstalledMakerRegistry() {
    static const MakerRegistry registry = ReadMakerRegistry(kInstalledRegistryFolder);
    return registry;
}
