#include "ui/device_finder.h"

#include "tools/listen_tool.h"

#include <memory>
#include <string>

// Linux reads the link's frames through the listen tool, for root and the members of its
// group; anyone else gets the kernel's sweep and a note on who could hear more.
std::unique_ptr<DeviceSearch> MakeDeviceSearch(SystemServices& services) {
    // Chosen once: who may use the tool changes only with a new login.
    std::string toolPath = ListenToolPath();
    if (const std::string why = ListenToolCannotHear(toolPath); !why.empty()) {
        return std::make_unique<KernelSweepSearch>(services, UnheardDevicesNote(why));
    }
    return std::make_unique<ListenSearch>(services, std::move(toolPath));
}
