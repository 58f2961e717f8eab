#pragma once

#include <functional>

namespace pindle {

// Tells when Caps Lock is switched on or off, so that nobody has to ask the
// keyboard on a timer. Main thread only.
class CapsLockWatching
{
public:
    virtual ~CapsLockWatching() = default;

    // Starts calling `changed` with the new state each time Caps Lock is
    // switched. `lost` is called once if watching breaks off later; nothing
    // follows it. Returns false, and calls nothing, when the switch cannot be
    // watched here.
    virtual bool start(std::function<void(bool on)> changed, std::function<void()> lost) = 0;
};

} // namespace pindle
