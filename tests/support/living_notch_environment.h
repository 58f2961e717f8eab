#pragma once

#include "character/frame_clock.h"
#include "character/frame_clock_fan_out.h"
#include "livingnotch/living_notch_controller.h"

#include <functional>
#include <memory>
#include <set>

namespace pindle::testing {

// The living notch's surroundings for a test: clocks the test ticks by hand,
// no click watch, no window made key (offscreen, a window shown takes the
// focus from the one that had it), no word of sleep. The test fills in the
// displays and the pointer.
inline LivingNotchController::Environment quietNotchEnvironment()
{
    LivingNotchController::Environment environment;
    environment.makeClock = [](const NotchDisplay&) { return std::make_unique<ManualFrameClock>(); };
    environment.watchesClicks = false;
    environment.makesPanelsKey = false;
    environment.watchWake = [](QObject*, std::function<void()>) {};
    return environment;
}

// Delivers a display frame to each screen that has a surface, through the
// hand-ticked clocks of `quietNotchEnvironment`.
inline std::function<void(double)> tickScreens(const LivingNotchController& notch)
{
    return [&notch](double seconds) {
        std::set<FrameClockFanOut*> ticked;
        for (const auto& surface : notch.surfaces()) {
            if (ticked.insert(surface->frameClock.get()).second)
                static_cast<ManualFrameClock&>(surface->frameClock->source()).tick(seconds);
        }
    };
}

} // namespace pindle::testing
