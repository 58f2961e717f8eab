#pragma once

#include "character/frame_clock.h"

#include <memory>
#include <vector>

namespace pindle {

// A frame clock handed to an owner that keeps it for life, whose frames come
// from a clock that can change: its fallback, or a clock it follows for a
// while (one screen's shared clock, so that what shows there moves on the
// same frames as the rest of that screen). Starting and stopping go to the
// clock followed now; following another while running moves the run there,
// and a followed clock that can no longer run (its screen's clock went) is
// dropped for the fallback at the next start. Main thread only.
class FrameClockRelay final : public FrameClock
{
public:
    explicit FrameClockRelay(FrameClock& fallback);
    ~FrameClockRelay() override;
    FrameClockRelay(const FrameClockRelay&) = delete;
    FrameClockRelay& operator=(const FrameClockRelay&) = delete;

    bool isRunning() const override;
    void start() override;
    void stop() override;
    // The time of the clock the frames come from now.
    std::optional<double> currentTime() const override { return current().currentTime(); }

    // Takes its frames from `source` from now on; none goes back to the
    // fallback. Safe from inside a frame of the clock it leaves.
    void follow(std::unique_ptr<FrameClock> source);
    // Whether the frames come from a followed clock, not the fallback.
    bool followsOther() const { return followed_ != nullptr; }

private:
    FrameClock& current() const;
    void attach(FrameClock& source);
    void relay(double seconds);

    FrameClock& fallback_;
    std::unique_ptr<FrameClock> followed_;
    // Clocks left in the middle of a frame, kept until it is over.
    std::vector<std::unique_ptr<FrameClock>> left_;
    bool wanted_ = false;
    int ticking_ = 0;
};

} // namespace pindle
