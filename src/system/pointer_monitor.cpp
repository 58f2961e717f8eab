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
    poll_ = scheduler_.every(interval, [this] { poll(); });
    poll();
}

void PointerMonitor::stop()
{
    poll_.cancel();
    handler_ = nullptr;
    last_.reset();
}

void PointerMonitor::poll()
{
    const QPointF position = position_();
    if (last_ == position)
        return;
    last_ = position;
    // Keep the handler alive even if it stops or restarts this monitor.
    const Handler handler = handler_;
    if (handler)
        handler(position);
}

} // namespace pindle
