#include "system/pointer_monitor.h"

#include <QCursor>

namespace pindle {

PointerMonitor::PointerMonitor(Scheduler& scheduler, Position position)
    : scheduler_(scheduler), position_(std::move(position))
{
}

PointerMonitor::~PointerMonitor() = default;

PointerMonitor::Position PointerMonitor::systemPosition()
{
    return [] { return QPointF(QCursor::pos()); };
}

void PointerMonitor::start(Handler handler)
{
    stop();
    handler_ = std::move(handler);
    lookEvery(interval);
    poll();
}

void PointerMonitor::stop()
{
    poll_.cancel();
    handler_ = nullptr;
    last_.reset();
    stillLooks_ = 0;
    slow_ = false;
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
    last_ = position;
    stillLooks_ = 0;
    if (slow_)
        lookEvery(interval);
    // Keep the handler alive even if it stops or restarts this monitor.
    const Handler handler = handler_;
    if (handler)
        handler(position);
}

} // namespace pindle
