// The makers' registry files: read from the system, written by a package's maintainers.
#include "net/maker_registry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MakerRegistry registry;
    const std::size_t taken =
        registry.AddCsv(std::string_view(reinterpret_cast<const char*>(data), size));
    if (registry.Size() > taken) {
        __builtin_trap();
    }
    // Every name found lies whole in the registry, whatever block the MAC falls in.
    for (const MacAddress mac :
         {MacAddress{0, 0, 0, 0, 0, 0}, MacAddress{0x70, 0xB3, 0xD5, 0xF2, 0xF0, 0x01},
          MacAddress{0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}) {
        const MakerLookup found = registry.Lookup(mac);
        volatile std::size_t sum = 0;
        for (const char c : found.name) {
            sum = sum + static_cast<unsigned char>(c);
        }
        if ((found.knowledge == MakerKnowledge::Named) == found.name.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
