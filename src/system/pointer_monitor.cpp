#include "system/pointer_monitor.h"

#include "platform/x11_connection.h"
#include "platform/x11_pointer_motion_watcher.h"

#include <QCursor>

namespace pindle {

PointerMonitor::PointerMonitor(Scheduler& scheduler, Position position, std::unique_ptr<PointerMotionWatching> motion)
    : scheduler_(scheduler), position_(std::move(position)), motion_(std::move(motion))
{
}

PointerMonitor::~PointerMonitor()
{
    stop();
    stopWatchingPresses();
}

PointerMonitor::Position PointerMonitor::systemPosition()
{
    return [] { return QPointF(QCursor::pos()); };
}

std::unique_ptr<PointerMotionWatching> PointerMonitor::systemMotion()
{
    if (!x11::qtConnection())
        return nullptr;
    return std::make_unique<X11PointerMotionWatcher>();
}

void PointerMonitor::start(Handler handler)
{
    stop();
    handler_ = std::move(handler);
    tracking_ = true;
    watching_ = motion_ && motion_->start([this] { moved(); }, [this] { motionLost(); });
    if (watching_) {
        lookAfterMove();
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
    movedWithinFrame_ = false;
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

void PointerMonitor::look()
{
    const QPointF position = position_();
    if (last_ != position)
        report(position);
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
    if (watching_)
        moved();
    else if (tracking_)
        poll();
}

void PointerMonitor::moved()
{
    if (frame_.isPending())
        movedWithinFrame_ = true;
    else
        lookAfterMove();
}

void PointerMonitor::lookAfterMove()
{
    // Moves within the next frame wait for its end and make one look then.
    movedWithinFrame_ = false;
    frame_ = scheduler_.after(interval, [this] {
        if (movedWithinFrame_)
            lookAfterMove();
    });
    look();
}

void PointerMonitor::motionLost()
{
    watching_ = false;
    frame_.cancel();
    movedWithinFrame_ = false;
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
