#pragma once

#include "character/frame_clock.h"
#include "livingnotch/living_notch_controller.h"

#include <memory>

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

} // namespace pindle::testing
