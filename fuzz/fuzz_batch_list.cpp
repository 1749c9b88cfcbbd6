// A batch list as a file or a pipe gives it.
#include "assign/batch_list.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BatchList list =
        ParseBatchList(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const BatchDevice& device : list.devices) {
        // Every device names the line it came from and a MAC of one device, never a group's.
        if (device.line < 1 || KindOfMac(device.mac) != MacKind::Device) {
            __builtin_trap();
        }
    }
    return 0;
}
