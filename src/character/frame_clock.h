#pragma once

#include <functional>
#include <optional>

namespace pindle {

// A clock that starts ticks at once, a moment after what started it: the
// first frame of a play moves at least this far, or it would paint the still
// picture again.
inline constexpr double firstFrameSeconds = 1.0 / 60;

// Calls `onFrame` once per displayed frame with the frame time (seconds on a
// monotonic clock) while it runs, and costs nothing while it is stopped.
// Receivers work out their own frame intervals from successive times.
// Main thread only.
class FrameClock
{
public:
    virtual ~FrameClock() = default;

    std::function<void(double seconds)> onFrame;

    virtual bool isRunning() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    // The time now on the scale of the frame times, so that something
    // started between two frames can count its first frame from the moment
    // it started rather than lose it; none when the clock cannot tell.
    virtual std::optional<double> currentTime() const { return std::nullopt; }
};

// A clock that ticks only when told to, for tests and traces.
class ManualFrameClock final : public FrameClock
{
public:
    bool isRunning() const override { return running_; }
    void start() override
    {
        if (!running_)
            ++starts_;
        running_ = true;
    }
    void stop() override { running_ = false; }
    std::optional<double> currentTime() const override
    {
        return time ? std::optional<double>(time()) : std::nullopt;
    }

    // What `currentTime` reads, when set.
    std::function<double()> time;

    // Delivers one frame at `seconds` if the clock runs; true when it did.
    bool tick(double seconds)
    {
        if (!running_)
            return false;
        if (onFrame)
            onFrame(seconds);
        return true;
    }

    // How often the clock went from stopped to running.
    int startCount() const { return starts_; }

private:
    bool running_ = false;
    int starts_ = 0;
};

} // namespace pindle
