#pragma once

// Stand-ins for the network seams of the system tools, driven by the test.

#include "platform/network_path_monitoring.h"
#include "platform/speed_test_measuring.h"

#include <functional>

namespace pindle::testing {

// Keeps the callback, so the test decides when a measurement ends.
class HeldMeasuring final : public SpeedTestMeasuring
{
public:
    std::function<void(SpeedTestToolOutput)> done;
    int started = 0;
    void measure(std::function<void(SpeedTestToolOutput)> callback) override
    {
        ++started;
        done = std::move(callback);
    }
};

// Hands the reports to the test instead of watching the network.
class FakePathMonitor final : public NetworkPathMonitoring
{
public:
    explicit FakePathMonitor(std::function<void(bool)>* report) : report_(report) {}
    void start(std::function<void(bool)> report) override { *report_ = std::move(report); }

private:
    std::function<void(bool)>* report_;
};

} // namespace pindle::testing
