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
    // Whether moves are held back now, and how often they were.
    bool paused = false;
    int pauses = 0;

    bool start(std::function<void()> onMoved, std::function<void()> onLost) override
    {
        if (!available)
            return false;
        moved = std::move(onMoved);
        lost = std::move(onLost);
        return true;
    }
    void pause() override
    {
        if (!paused)
            ++pauses;
        paused = true;
    }
    void resume() override { paused = false; }
    void stop() override
    {
        ++stops;
        paused = false;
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
