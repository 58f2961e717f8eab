#pragma once

#include <functional>

namespace pindle {

// A clock that calls onFrame once per displayed frame, with the frame's time
// in seconds on a monotonic time base, while it runs, and costs nothing while
// stopped. Main thread only.
class FrameClock
{
public:
    virtual ~FrameClock() = default;

    std::function<void(double)> onFrame;

    virtual bool isRunning() const = 0;
    // Starting a running clock, or stopping a stopped one, does nothing.
    virtual void start() = 0;
    // onFrame stays set.
    virtual void stop() = 0;
};

} // namespace pindle
