#pragma once

#include "platform/pointer_motion_watching.h"

#include <functional>

namespace pindle::testing {

// Tells of pointer moves and button presses when the test says so.
class FakePointerMotion : public PointerMotionWatching
{
public:
    bool available = true;
    std::function<void()> moved;
    std::function<void()> lost;
    std::function<void(const PointerPress&)> pressed;
    int stops = 0;

    bool start(std::function<void()> onMoved, std::function<void()> onLost) override
    {
        if (!available)
            return false;
        moved = std::move(onMoved);
        lost = std::move(onLost);
        return true;
    }
    void stop() override
    {
        ++stops;
        moved = nullptr;
        lost = nullptr;
    }
    bool watchPresses(std::function<void(const PointerPress&)> onPressed) override
    {
        if (!available)
            return false;
        pressed = std::move(onPressed);
        return true;
    }
    void stopWatchingPresses() override { pressed = nullptr; }
    bool isWatching() const { return bool(moved); }
};

} // namespace pindle::testing
