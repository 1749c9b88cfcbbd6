#pragma once

#include "app/devsim/device.h"

#include <optional>
#include <string>
#include <vector>

namespace devsim {

struct Options {
    DeviceConfig device;
    std::string interfaceName;
    bool help = false;
};

// Parses the arguments after the program name. On a mistake returns nothing and sets `error`
// to one line that names it.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

} // namespace devsim
