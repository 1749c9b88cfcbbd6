#pragma once

#include "app/batch_runner.h"
#include "net/target_address.h"
#include "ui/adapter_menu.h"

#include <string>
#include <vector>

class SystemServices;

// What every device of a batch shares: the computer, ready after start-up, and the adapters
// start-up found.
struct BatchSetting {
    SystemServices* services = nullptr; // used by several devices at once
    AdapterMenu adapters; // tried for devices whose line names none, the likeliest first
    std::vector<LocalSubnet> ownSubnets; // this computer's addresses, as start-up found them
};

// The single-device assignment, exactly as Set runs it, for one device of a batch, with its
// own status lines and the fields filled from the list. Called on the device's worker thread.
BatchResult RunBatchDevice(const BatchSetting& setting, const BatchDevice& device,
                           DeviceReporter& reporter);
