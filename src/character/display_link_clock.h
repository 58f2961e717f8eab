#pragma once

#include "character/frame_clock.h"

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>


namespace pindle {

// The frame clock of a screen. X11 gives widgets no vertical-sync callback,
// so the "link" is a precise timer at the screen's refresh rate; with no
// screen at all it is a plain 60 Hz timer. Frame times are seconds of the
// monotonic clock. A stopped clock that starts ticks at once, then at its
// rate: with no refresh to wait for, what starts it (a hover that waited its
// time, a click) paints its first frame now rather than an interval later.
// It follows its screen: a screen set while ticking on a screen restarts the
// clock on the new one, and a screen that goes away is let go (the clock
// moves to the primary screen, or to the 60 Hz timer).
class DisplayLinkClock final : public QObject, public FrameClock
{
    Q_OBJECT
public:
    // Which screen is the primary one now (none when no screen is attached).
    using PrimaryScreen = std::function<QScreen*()>;

    // Ticks on `screen`, or on the primary screen when there is none.
    explicit DisplayLinkClock(QScreen* screen = nullptr, QObject* parent = nullptr, PrimaryScreen primaryScreen = {});
    ~DisplayLinkClock() override;

    bool isRunning() const override { return link_.isActive() || fallbackTimer_.isActive(); }
    void start() override;
    void stop() override;
    std::optional<double> currentTime() const override { return now(); }

    QScreen* screen() const { return screen_; }
    void setScreen(QScreen* screen);

    // The screen whose rate the running clock follows (none when stopped or
    // on the 60 Hz timer), and the timer's interval in milliseconds.
    QScreen* linkScreen() const { return link_.isActive() ? linkScreen_.data() : nullptr; }
    bool isOnFallbackTimer() const { return fallbackTimer_.isActive(); }
    int intervalMs() const;

    // Seconds on the monotonic clock, as passed to onFrame.
    static double now();
    // Milliseconds between ticks at a refresh rate (60 Hz when it is unknown).
    static int intervalForRate(double hertz);

private:
    void tick();
    void tickAtOnce();
    void screenGone(QScreen* screen);

    QPointer<QScreen> screen_;
    QPointer<QScreen> linkScreen_;
    QTimer link_;
    QTimer fallbackTimer_;
    QMetaObject::Connection rateConnection_;
    PrimaryScreen primaryScreen_;
    // When it last ticked, and how often it started or stopped: a tick
    // posted for one run is dropped once that run is over.
    std::optional<double> lastTick_;
    quint64 runs_ = 0;
};

} // namespace pindle
