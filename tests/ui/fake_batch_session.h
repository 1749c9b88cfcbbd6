#pragma once

#include "assign/progress.h"
#include "support/address_values.h"
#include "ui/device_batch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The engine, scripted: each MAC's outcome; a device whose MAC is in `holdUntilStopped` runs
// until the batch is stopped, as a run in its existence check does. It counts the runs begun
// and ended, to tell that every run began ended.
class FakeBatchSession final : public BatchSession {
public:
    std::string Unready() const override { return unready; }
    void Check(BatchList& list) const override {
        for (const BatchDevice& device : list.devices) {
            if (refused.contains(device.ip)) {
                list.errors.push_back({device.line, "no device can hold that address: refused"});
            }
        }
    }
    DeviceRun RunFor(const std::vector<BatchDevice>& devices) const override {
        ranFor = devices;
        return [this](const BatchDevice& device, ProgressSink& progress, const StopToken& stop) {
            ++begun;
            ProgressEvent checking;
            checking.kind = ProgressKind::Checking;
            checking.target = device.ip;
            progress.OnProgress(checking);
            if (holdUntilStopped.contains(device.mac)) {
                // The token is a flag with nothing to wake a waiter: look now and then, as the
                // engine does between its steps.
                std::unique_lock lock(m_mutex);
                while (!stop.StopRequested()) {
                    m_stopLooked.wait_for(lock, std::chrono::milliseconds(10));
                }
                ++ended;
                return AssignmentResult{AssignmentOutcome::Failed};
            }
            ProgressEvent trying;
            trying.kind = ProgressKind::TryingAdapter;
            trying.target = device.ip;
            trying.adapter = Ip("10.91.0.1");
            progress.OnProgress(trying);
            ++ended;
            const auto outcome = outcomes.find(device.mac);
            return AssignmentResult{outcome == outcomes.end() ? AssignmentOutcome::Complete
                                                              : outcome->second};
        };
    }
    void OnBatchRunning(bool running, CDeviceBatch& /*batch*/) override {
        holding += running ? 1 : -1;
    }

    std::string unready;
    std::set<Ipv4> refused;
    std::map<MacAddress, AssignmentOutcome> outcomes;
    std::set<MacAddress> holdUntilStopped;
    mutable std::vector<BatchDevice> ranFor;
    mutable std::atomic<int> begun{0};
    mutable std::atomic<int> ended{0};
    int holding = 0;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_stopLooked;
};
