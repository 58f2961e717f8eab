#pragma once

#include <functional>

namespace pindle {

// Tells that the pointer moved, without looking where it is, so that a
// pointer left alone costs nothing to follow. Main thread only.
class PointerMotionWatching
{
public:
    virtual ~PointerMotionWatching() = default;

    // Starts calling `moved` after the pointer moved, anywhere on screen and
    // whichever window holds it (a burst of moves may come as one call).
    // `lost` is called once if watching breaks off later; nothing follows it.
    // Returns false, and calls nothing, when moves cannot be watched here.
    virtual bool start(std::function<void()> moved, std::function<void()> lost) = 0;
    // Stops the calls and lets go of what watching held; safe at any time,
    // also from inside a call.
    virtual void stop() = 0;
};

} // namespace pindle
