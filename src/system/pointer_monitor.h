#pragma once

#include "platform/scheduler.h"

#include <QPointF>

#include <functional>
#include <optional>

namespace pindle {

// Follows the mouse pointer anywhere on screen, over other applications'
// windows too, and hands each new position to its owner. It looks at the
// pointer only while started: about once a frame, and it reports only when the
// pointer moved, so clicks alone report nothing.
//
// Positions are in Qt's global coordinates (device-independent pixels, y
// growing downwards from the top-left of the virtual desktop).
class PointerMonitor
{
public:
    using Handler = std::function<void(QPointF)>;
    using Position = std::function<QPointF()>;

    // `position` reads the pointer; by default Qt's cursor position.
    explicit PointerMonitor(Scheduler& scheduler, Position position = systemPosition());
    ~PointerMonitor();

    PointerMonitor(const PointerMonitor&) = delete;
    PointerMonitor& operator=(const PointerMonitor&) = delete;

    static Position systemPosition();

    // Stops any tracking, then reports the current position at once and every
    // later move to `handler`.
    void start(Handler handler);
    // Stops reporting; the handler is dropped.
    void stop();
    bool isTracking() const { return poll_.isPending(); }

    static constexpr Scheduler::Duration interval{16};

private:
    void poll();

    Scheduler& scheduler_;
    Position position_;
    Handler handler_;
    std::optional<QPointF> last_;
    WaitHandle poll_;
};

} // namespace pindle
