#include "character/frame_clock_relay.h"

namespace pindle {

FrameClockRelay::FrameClockRelay(FrameClock& fallback) : fallback_(fallback)
{
    fallback_.stop();
    attach(fallback_);
}

FrameClockRelay::~FrameClockRelay()
{
    if (followed_) {
        followed_->stop();
        followed_->onFrame = nullptr;
    }
    fallback_.stop();
    fallback_.onFrame = nullptr;
}

FrameClock& FrameClockRelay::current() const
{
    return followed_ ? *followed_ : fallback_;
}

void FrameClockRelay::attach(FrameClock& source)
{
    source.onFrame = [this](double seconds) { relay(seconds); };
}

bool FrameClockRelay::isRunning() const
{
    return current().isRunning();
}

void FrameClockRelay::start()
{
    wanted_ = true;
    current().start();
    // The followed clock's own source is gone: it will never tick again.
    if (followed_ && !followed_->isRunning())
        follow(nullptr);
}

void FrameClockRelay::stop()
{
    wanted_ = false;
    current().stop();
}

void FrameClockRelay::follow(std::unique_ptr<FrameClock> source)
{
    FrameClock& old = current();
    old.stop();
    // Its frame may be what called this: it goes, callback and all, once
    // that frame is over.
    if (ticking_ > 0 && followed_)
        left_.push_back(std::move(followed_));
    followed_ = std::move(source);
    FrameClock& now = current();
    if (followed_) {
        now.stop();
        attach(now);
    }
    if (wanted_) {
        now.start();
        if (followed_ && !followed_->isRunning()) {
            followed_.reset();
            fallback_.start();
        }
    }
}

void FrameClockRelay::relay(double seconds)
{
    ++ticking_;
    if (onFrame)
        onFrame(seconds);
    if (--ticking_ == 0)
        left_.clear();
}

} // namespace pindle
