#pragma once

// Waits in the event loop, for the benchmarks that measure a running
// program: the loop sleeps between events, as the program's does.

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace pindle::bench {

// Runs the event loop until `done` or the time is up; false on time out.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return done();
}

inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace pindle::bench
