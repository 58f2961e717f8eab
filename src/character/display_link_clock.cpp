#include "character/display_link_clock.h"

#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <cmath>

namespace pindle {

DisplayLinkClock::DisplayLinkClock(QScreen* screen, QObject* parent, PrimaryScreen primaryScreen)
    : QObject(parent), screen_(screen), primaryScreen_(std::move(primaryScreen))
{
    if (!primaryScreen_)
        primaryScreen_ = [] { return QGuiApplication::primaryScreen(); };
    link_.setTimerType(Qt::PreciseTimer);
    fallbackTimer_.setTimerType(Qt::PreciseTimer);
    fallbackTimer_.setInterval(intervalForRate(60));
    connect(&link_, &QTimer::timeout, this, &DisplayLinkClock::tick);
    connect(&fallbackTimer_, &QTimer::timeout, this, &DisplayLinkClock::tick);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::screenRemoved, this, &DisplayLinkClock::screenGone);
}

DisplayLinkClock::~DisplayLinkClock() = default;

double DisplayLinkClock::now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int DisplayLinkClock::intervalForRate(double hertz)
{
    if (!(hertz >= 1) || !std::isfinite(hertz))
        hertz = 60;
    return std::max(1, int(std::lround(1000.0 / hertz)));
}

int DisplayLinkClock::intervalMs() const
{
    if (link_.isActive())
        return link_.interval();
    if (fallbackTimer_.isActive())
        return fallbackTimer_.interval();
    return 0;
}

void DisplayLinkClock::start()
{
    if (isRunning())
        return;
    QScreen* screen = screen_ ? screen_.data() : primaryScreen_();
    if (screen) {
        linkScreen_ = screen;
        link_.setInterval(intervalForRate(screen->refreshRate()));
        rateConnection_ = connect(screen, &QScreen::refreshRateChanged, this,
                                  [this](qreal rate) { link_.setInterval(intervalForRate(rate)); });
        link_.start();
    } else {
        fallbackTimer_.start();
    }
    tickAtOnce();
}

void DisplayLinkClock::tickAtOnce()
{
    // A clock stopped and started again within one frame (one animation
    // ends as the next begins) keeps its pace: two frames at once would
    // only paint the same picture twice.
    if (lastTick_ && now() - *lastTick_ < intervalMs() / 1000.0)
        return;
    // Posted rather than a zero timer: posted events come first, before the
    // repaint already asked for, so that one paint shows the first frame.
    QMetaObject::invokeMethod(
        this,
        [this, run = runs_] {
            if (run == runs_ && isRunning())
                tick();
        },
        Qt::QueuedConnection);
}

void DisplayLinkClock::stop()
{
    if (isRunning())
        ++runs_;
    link_.stop();
    disconnect(rateConnection_);
    linkScreen_ = nullptr;
    fallbackTimer_.stop();
}

void DisplayLinkClock::setScreen(QScreen* screen)
{
    const bool changed = screen_.data() != screen;
    screen_ = screen;
    if (changed && link_.isActive()) {
        stop();
        start();
    }
}

void DisplayLinkClock::screenGone(QScreen* screen)
{
    if (screen_ == screen)
        screen_ = nullptr;
    if (link_.isActive() && linkScreen_ == screen) {
        stop();
        // The primary screen may still be the one going away while Qt tells
        // of its removal: tick on the timer until a screen is there again.
        QScreen* primary = primaryScreen_();
        if (primary && primary != screen)
            start();
        else
            fallbackTimer_.start();
    }
}

void DisplayLinkClock::tick()
{
    lastTick_ = now();
    if (onFrame)
        onFrame(*lastTick_);
}

} // namespace pindle
