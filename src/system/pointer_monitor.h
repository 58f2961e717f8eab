#pragma once

#include "platform/scheduler.h"

#include <QPointF>

#include <functional>
#include <optional>

namespace pindle {

// Follows the mouse pointer anywhere on screen, over other applications'
// windows too, and hands each new position to its owner. It looks at the
// pointer only while started, and it reports only when the pointer moved, so
// clicks alone report nothing.
//
// Each look is a round trip to the display server, so a pointer left alone is
// looked at less often: about once a frame while it moves, and once it has
// stood still for `settleAfter`, every `stillInterval` until it moves again;
// the first move found brings back a look every frame. The slower rate is
// still quicker than a hand can move onto something and press, so whatever
// follows these reports (which part of the screen takes the mouse) is right
// before the press comes.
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

    // Between looks while the pointer moves (about a frame).
    static constexpr Scheduler::Duration interval{16};
    // Between looks once the pointer has stood still for `settleAfter`.
    static constexpr Scheduler::Duration stillInterval{50};
    static constexpr Scheduler::Duration settleAfter{500};

private:
    void poll();
    void lookEvery(Scheduler::Duration between);

    static constexpr int settleLooks = int(settleAfter / interval);

    Scheduler& scheduler_;
    Position position_;
    Handler handler_;
    std::optional<QPointF> last_;
    WaitHandle poll_;
    // Looks in a row that found the pointer where it was.
    int stillLooks_ = 0;
    bool slow_ = false;
};

} // namespace pindle
