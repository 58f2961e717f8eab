#pragma once

#include "character/frame_clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace pindle {

// The frame clock of the screen: a precise timer at the screen's refresh rate
// (the main screen's when none is given), or at 60 Hz when there is no
// screen at all. Frame times are seconds of the monotonic clock.
class DisplayLinkClock final : public FrameClock
{
public:
    explicit DisplayLinkClock(QScreen* screen = nullptr);
    ~DisplayLinkClock() override;

    QScreen* screen() const { return screen_; }

    bool isRunning() const override { return timer_.isActive(); }
    void start() override;
    void stop() override;

    // The interval of the running clock in milliseconds (for tests).
    int interval() const { return timer_.interval(); }

private:
    QPointer<QScreen> screen_;
    QTimer timer_;
};

} // namespace pindle
