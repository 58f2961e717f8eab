#pragma once

#include <functional>

namespace pindle {

// Watches whether the computer has a usable network path.
class NetworkPathMonitoring
{
public:
    virtual ~NetworkPathMonitoring() = default;

    // Starts watching. `report` runs on the main thread with true (online) or
    // false (offline) for the current state once it is known and on each
    // change after that. A watcher that cannot tell reports nothing at all.
    virtual void start(std::function<void(bool online)> report) = 0;
};

} // namespace pindle
