#pragma once

#include "devsim/device.h"

#include <optional>
#include <string>
#include <vector>

namespace devsim {

struct Options {
    DeviceConfig device; // the first device; the others differ only in their hardware address
    int deviceCount = 1;
    std::string interfaceName;
    bool help = false;
};

// The most devices one simulator plays.
inline constexpr int kMaxDevices = 250;

// One configuration per simulated device: the first as given, each next one with the hardware
// address after that of the one before (its last three bytes counted up).
std::vector<DeviceConfig> DeviceConfigs(const Options& options);

// Parses the arguments after the program name. On a mistake returns nothing and sets `error`
// to one line that names it.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

} // namespace devsim
