#pragma once

#include "app/batch_runner.h"

#include <string>
#include <vector>

class SystemServices;

// What every device of a batch shares: what the start-up found.
struct BatchSetting {
    SystemServices* services = nullptr;
    std::string toolDir;
    std::vector<std::string> adapters; // tried for devices whose line names none
};

// The single-device assignment, exactly as Set runs it, for one device of a batch: its own
// tool runner and its own status lines, the fields filled from the list. Called on the
// device's worker thread.
BatchOutcome RunBatchDevice(const BatchSetting& setting, const BatchDevice& device,
                            DeviceReporter& reporter);
