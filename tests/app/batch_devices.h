#pragma once

#include "app/batch_list.h"

#include <string>
#include <vector>

// A list of `count` devices, lines 1 to count: 02-51-00-00-00-01 at 192.0.2.50 and on.
inline std::vector<BatchDevice> BatchDevices(int count) {
    std::vector<BatchDevice> devices;
    for (int n = 1; n <= count; ++n) {
        BatchDevice device;
        device.line = n;
        device.mac = "02-51-00-00-00-" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        device.ipText = "192.0.2." + std::to_string(49 + n);
        devices.push_back(device);
    }
    return devices;
}
