#include "system/pointer_monitor.h"

#include "platform/x11_connection.h"
#include "platform/x11_event_connection.h"
#include "platform/x11_pointer_motion_watcher.h"

#include <QCursor>

#include <algorithm>

namespace pindle {

PointerMonitor::PointerMonitor(Scheduler& scheduler, Position position, std::unique_ptr<PointerMotionWatching> motion,
                               std::unique_ptr<PointerAsking> asking)
    : scheduler_(scheduler), position_(std::move(position)), motion_(std::move(motion)), asking_(std::move(asking))
{
}

PointerMonitor::~PointerMonitor()
{
    stop();
    stopWatchingPresses();
}

PointerMonitor::Position PointerMonitor::systemPosition()
{
    return [] {
        // Read on the connection that watches the moves, when it is open,
        // so a look comes after what the watcher asked of the server.
        if (const std::shared_ptr<X11EventConnection> connection = X11EventConnection::ifOpen()) {
            if (const std::optional<QPointF> position = connection->pointerPosition())
                return *position;
        }
        return QPointF(QCursor::pos());
    };
}

std::unique_ptr<PointerMotionWatching> PointerMonitor::systemMotion()
{
    if (!x11::qtConnection())
        return nullptr;
    return std::make_unique<X11PointerMotionWatcher>();
}

std::unique_ptr<PointerAsking> PointerMonitor::systemAsking()
{
    if (!x11::qtConnection())
        return nullptr;
    return std::make_unique<X11PointerAsking>();
}

void PointerMonitor::start(Handler handler)
{
    stop();
    handler_ = std::move(handler);
    tracking_ = true;
    watching_ = motion_ && motion_->start([this] { moved(); }, [this] { motionLost(); });
    if (watching_) {
        look();
    } else {
        lookEvery(interval);
        poll();
    }
}

void PointerMonitor::stop()
{
    if (motion_ && watching_)
        motion_->stop();
    watching_ = false;
    tracking_ = false;
    poll_.cancel();
    frame_.cancel();
    endAsking();
    handler_ = nullptr;
    last_.reset();
    stillLooks_ = 0;
    slow_ = false;
}

bool PointerMonitor::watchPresses(PressHandler handler)
{
    watchingPresses_ = motion_ && motion_->watchPresses(std::move(handler));
    return watchingPresses_;
}

void PointerMonitor::stopWatchingPresses()
{
    if (motion_ && watchingPresses_)
        motion_->stopWatchingPresses();
    watchingPresses_ = false;
}

bool PointerMonitor::look()
{
    const QPointF position = position_();
    foundAt_ = scheduler_.now();
    if (last_ == position)
        return false;
    report(position);
    return true;
}

void PointerMonitor::report(QPointF position)
{
    last_ = position;
    // Keep the handler alive even if it stops or restarts this monitor.
    const Handler handler = handler_;
    if (handler)
        handler(position);
}

void PointerMonitor::pointerMayHaveMoved()
{
    if (askingRun_)
        lookBetweenFrames();
    else if (watching_)
        moved();
    else if (tracking_)
        poll();
}

void PointerMonitor::lookBetweenFrames()
{
    // The frames' answers are a frame old; a crossing of the owner's window
    // (onto the notch, say) is looked at now, once a frame at most.
    if (lookedBetweenFrames_)
        return;
    lookedBetweenFrames_ = true;
    if (look())
        stillFrames_ = 0;
    // The open question was asked before this look: its answer would take
    // the pointer back to where it was.
    if (askingRun_ && asked_) {
        asking_->ask();
        askedAt_ = scheduler_.now();
    }
    // Come near, it is looked at every frame from now on.
    if (frame_.isPending()) {
        if (const Scheduler::Duration gap = frameGap(); gap < frameGap_)
            lookEveryFrameGap(gap);
    }
}

void PointerMonitor::moved()
{
    // A frame's look is coming, and it will see this move.
    if (!frame_.isPending())
        lookAfterMove();
}

void PointerMonitor::lookAfterMove()
{
    followMoves();
    look();
}

void PointerMonitor::followMoves()
{
    // While the pointer keeps moving, a look each frame follows it; the
    // display's moves, a fast mouse's hundreds a second, would only wake us
    // in between.
    motion_->pause();
    stillFrames_ = 0;
    lookedBetweenFrames_ = false;
    endAsking();
    askingRun_ = asking_ && asking_->begin();
    lookEveryFrameGap(frameGap());
}

Scheduler::Duration PointerMonitor::frameGap() const
{
    if (!leeway_ || !last_)
        return interval;
    // The next look must come before the pointer could have got anywhere
    // from where it was last found, and an answer asked for without
    // waiting tells where it was a gap ago.
    const auto age = std::chrono::duration_cast<Scheduler::Duration>(scheduler_.now() - foundAt_);
    return std::clamp(leeway_(*last_) - age, interval, longestGap);
}

void PointerMonitor::lookEveryFrameGap(Scheduler::Duration gap)
{
    frameGap_ = gap;
    // Replacing the handle cancels the running wait, which is safe from
    // inside its own tick.
    frame_ = scheduler_.every(gap, [this] { lookInFrame(); });
}

void PointerMonitor::lookInFrame()
{
    lookedBetweenFrames_ = false;
    if (const std::optional<bool> moved = frameLook()) {
        if (*moved) {
            stillFrames_ = 0;
        } else if (++stillFrames_ >= stillFramesBeforeListening) {
            // A hand moving slowly, or a device sending about once a frame,
            // leaves single frames without a move: listening again for
            // those would cost more than the look it saves.
            listenAgain();
            return;
        }
    }
    // The next frame collects the answer: one wake-up a frame.
    if (askingRun_ && !asked_) {
        asking_->ask();
        askedAt_ = scheduler_.now();
        asked_ = true;
    }
    if (frame_.isPending()) {
        if (const Scheduler::Duration gap = frameGap(); gap != frameGap_)
            lookEveryFrameGap(gap);
    }
}

std::optional<bool> PointerMonitor::frameLook()
{
    if (!askingRun_)
        return look();
    if (!asked_)
        return std::nullopt;
    const PointerAsking::Answer answer = asking_->answer();
    // A late answer is waited for: asking again now would leave it to be
    // taken for the next question's.
    if (!answer.came)
        return std::nullopt;
    asked_ = false;
    if (!answer.position)
        return look();
    foundAt_ = askedAt_;
    if (last_ == *answer.position)
        return false;
    report(*answer.position);
    return true;
}

void PointerMonitor::listenAgain()
{
    // It stood still: moves are told of again. A move made before the
    // display heard that is caught by one more look after it.
    frame_.cancel();
    endAsking();
    motion_->resume();
    if (look() && watching_)
        followMoves();
}

void PointerMonitor::endAsking()
{
    if (askingRun_)
        asking_->end();
    askingRun_ = false;
    asked_ = false;
}

void PointerMonitor::motionLost()
{
    watching_ = false;
    frame_.cancel();
    endAsking();
    lookEvery(interval);
    poll();
}

void PointerMonitor::lookEvery(Scheduler::Duration between)
{
    slow_ = between > interval;
    // Replacing the handle cancels the running wait, which is safe from
    // inside its own tick.
    poll_ = scheduler_.every(between, [this] { poll(); });
}

void PointerMonitor::poll()
{
    const QPointF position = position_();
    if (last_ == position) {
        if (!slow_ && ++stillLooks_ >= settleLooks)
            lookEvery(stillInterval);
        return;
    }
    stillLooks_ = 0;
    if (slow_)
        lookEvery(interval);
    report(position);
}

} // namespace pindle
