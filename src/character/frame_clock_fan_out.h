#pragma once

#include "character/frame_clock.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pindle {

// One frame clock shared by everything that animates on one screen. Each
// receiver gets a clock of its own from `makeClock`: starting it subscribes
// it to the shared clock's frames, stopping it unsubscribes it. The shared
// clock runs exactly while some receiver runs, so still receivers cost
// nothing, and every running receiver sees each frame once, all with the
// same frame time. A receiver started during a frame gets its first frame
// with the next one.
//
// It lives in a shared pointer. When a receiver's frame drops the last
// owner's hold, no later receiver gets that frame, and the fan-out goes
// once the frame is over. Receivers may outlive it; they then never run.
// Main thread only.
class FrameClockFanOut final : public std::enable_shared_from_this<FrameClockFanOut>
{
    struct Token
    {
    };

public:
    static std::shared_ptr<FrameClockFanOut> make(std::unique_ptr<FrameClock> source);
    FrameClockFanOut(Token, std::unique_ptr<FrameClock> source);
    ~FrameClockFanOut();
    FrameClockFanOut(const FrameClockFanOut&) = delete;
    FrameClockFanOut& operator=(const FrameClockFanOut&) = delete;

    // A new receiver, stopped.
    std::unique_ptr<FrameClock> makeClock();

    // The shared clock (its `onFrame` belongs to the fan-out).
    FrameClock& source() const { return *source_; }
    bool isRunning() const { return source_->isRunning(); }
    // How many receivers run now.
    int runningCount() const;

private:
    class Receiver;
    struct Entry
    {
        Receiver* receiver = nullptr;
        // The frame count when it started: it waits for a later frame.
        std::uint64_t since = 0;
    };

    void subscribe(Receiver* receiver);
    void unsubscribe(Receiver* receiver);
    void frame(double seconds);

    std::unique_ptr<FrameClock> source_;
    std::vector<Entry> entries_;
    std::uint64_t frames_ = 0;
    bool ticking_ = false;
};

} // namespace pindle
