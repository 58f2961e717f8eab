/*
 * Passes the frames of one source clock on to subscribed receivers. Receivers hold the hub weakly
 * and the hub holds them by plain pointer, so each side clears the link when it goes: a receiver
 * unsubscribes as it is destroyed, and the hub orphans those still listed. Leaving during a frame
 * only blanks the entry; the outermost frame removes blanks at its end.
 */
#include "character/frame_clock_fan_out.h"

#include <algorithm>

namespace pindle {

class FrameClockFanOut::Receiver final : public FrameClock
{
public:
    explicit Receiver(std::weak_ptr<FrameClockFanOut> hub) : hub_(std::move(hub)) {}
    ~Receiver() override { stop(); }

    bool isRunning() const override { return running_; }

    void start() override
    {
        if (running_)
            return;
        // With the hub gone the receiver stays stopped, so a caller can tell from isRunning that
        // starting failed.
        if (const auto hub = hub_.lock()) {
            running_ = true;
            hub->subscribe(this);
        }
    }

    void stop() override
    {
        if (!running_)
            return;
        running_ = false;
        if (const auto hub = hub_.lock())
            hub->unsubscribe(this);
    }

    std::optional<double> currentTime() const override
    {
        const auto hub = hub_.lock();
        return hub ? hub->source().currentTime() : std::nullopt;
    }

    // The hub goes away: nothing to leave any more.
    void orphan() { running_ = false; }

private:
    std::weak_ptr<FrameClockFanOut> hub_;
    bool running_ = false;
};

std::shared_ptr<FrameClockFanOut> FrameClockFanOut::make(std::unique_ptr<FrameClock> source)
{
    return std::make_shared<FrameClockFanOut>(Token{}, std::move(source));
}

FrameClockFanOut::FrameClockFanOut(Token, std::unique_ptr<FrameClock> source) : source_(std::move(source))
{
    source_->stop();
    source_->onFrame = [this](double seconds) { frame(seconds); };
}

FrameClockFanOut::~FrameClockFanOut()
{
    // The receivers' weak pointers no longer lock by now, so they cannot unsubscribe; their
    // running flags are cleared here.
    for (const Entry& entry : entries_) {
        if (entry.receiver)
            entry.receiver->orphan();
    }
    source_->stop();
    source_->onFrame = nullptr;
}

std::unique_ptr<FrameClock> FrameClockFanOut::makeClock()
{
    return std::make_unique<Receiver>(weak_from_this());
}

int FrameClockFanOut::runningCount() const
{
    return int(std::count_if(entries_.cbegin(), entries_.cend(), [](const Entry& e) { return e.receiver; }));
}

void FrameClockFanOut::subscribe(Receiver* receiver)
{
    entries_.push_back({receiver, frames_});
    if (!source_->isRunning())
        source_->start();
}

void FrameClockFanOut::unsubscribe(Receiver* receiver)
{
    const auto at = std::find_if(entries_.begin(), entries_.end(),
                                 [receiver](const Entry& e) { return e.receiver == receiver; });
    if (at == entries_.end())
        return;
    // A frame in progress walks the list by index: leave a gap for it.
    if (ticking_)
        at->receiver = nullptr;
    else
        entries_.erase(at);
    // Counts live receivers, since blanked entries keep the list non-empty during a frame.
    if (runningCount() == 0)
        source_->stop();
}

void FrameClockFanOut::frame(double seconds)
{
    // A receiver's frame may drop the last hold on the fan-out.
    const std::shared_ptr<FrameClockFanOut> keep = shared_from_this();
    const bool nested = ticking_;
    ticking_ = true;
    const std::uint64_t frame = ++frames_;
    // Walks by index and rereads the size, because a callback may subscribe and make the vector
    // reallocate. A receiver added during frame 5 has since 5, so it first hears frame 6.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Receiver* receiver = entries_[i].receiver;
        if (receiver && entries_[i].since < frame && receiver->onFrame)
            receiver->onFrame(seconds);
        // Its owners let go: the rest of the frame goes nowhere.
        if (keep.use_count() == 1)
            break;
    }
    // Only the outermost frame compacts the list; erasing here would shift entries under the outer
    // loop's index.
    if (nested)
        return;
    ticking_ = false;
    std::erase_if(entries_, [](const Entry& e) { return !e.receiver; });
    if (entries_.empty())
        source_->stop();
}

} // namespace pindle
