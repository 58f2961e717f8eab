#pragma once

#include "character/frame_clock.h"
#include "livingnotch/living_notch_model.h"
#include "support/fake_scheduler.h"

#include <functional>

namespace pindle::testing {

// One surface's notch model on clocks the test ticks by hand.
struct LivingNotchSurface
{
    ManualFrameClock notchClock;
    ManualFrameClock pindleClock;
    ManualFrameClock opennessClock;
    FakeScheduler scheduler;
    LivingNotchModel model{notchClock, pindleClock, opennessClock, scheduler};
    double now = 100;

    // Ticks the notch's clock at 60 Hz until it stops (or `until` holds);
    // the seconds played.
    double runNotch(double limit = 5, const std::function<bool()>& until = {})
    {
        const double start = now;
        notchClock.tick(now);
        while (notchClock.isRunning() && now - start < limit && !(until && until()))
            notchClock.tick(now += 1.0 / 60);
        return now - start;
    }
};

} // namespace pindle::testing
