#include "character/display_link_clock.h"

#include <QGuiApplication>

#include <chrono>
#include <cmath>

namespace pindle {

namespace {

double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

DisplayLinkClock::DisplayLinkClock(QScreen* screen) : screen_(screen)
{
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onFrame)
            onFrame(monotonicSeconds());
    });
}

DisplayLinkClock::~DisplayLinkClock() = default;

void DisplayLinkClock::start()
{
    if (timer_.isActive())
        return;
    QScreen* screen = screen_ ? screen_.data() : QGuiApplication::primaryScreen();
    double rate = screen ? screen->refreshRate() : 60.0;
    if (!std::isfinite(rate) || rate < 1)
        rate = 60.0;
    timer_.start(std::max(1, int(std::lround(1000.0 / rate))));
}

void DisplayLinkClock::stop()
{
    timer_.stop();
}

} // namespace pindle
