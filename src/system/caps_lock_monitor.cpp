/*
 * Feeds both sources of the Caps Lock state, the watcher's callback and the timed reading, into
 * report(), which emits only when the value changes. start() tries the watcher first and sets up
 * the timer if there is none, if it refuses, or when it later breaks off.
 */
#include "system/caps_lock_monitor.h"

#include "platform/x11_caps_lock.h"

#include <QGuiApplication>

namespace pindle {

CapsLockMonitor::CapsLockMonitor(Scheduler& scheduler, Read read, std::unique_ptr<CapsLockWatching> watching,
                                 QObject* parent)
    : QObject(parent), scheduler_(scheduler), read_(std::move(read)), watching_(std::move(watching))
{
}

CapsLockMonitor::~CapsLockMonitor() = default;

CapsLockMonitor::Read CapsLockMonitor::systemReading()
{
    return &readX11CapsLock;
}

std::unique_ptr<CapsLockWatching> CapsLockMonitor::systemWatching()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return std::make_unique<X11CapsLockWatcher>();
}

void CapsLockMonitor::start()
{
    if (started_)
        return;
    started_ = true;
    // Listening starts before the reading, so no switch falls between them.
    watchingStarted_ = watching_
                       && watching_->start([this](bool on) { report(on); },
                                           [this] {
                                               watchingStarted_ = false;
                                               startPolling();
                                           });
    if (!watchingStarted_)
        startPolling();
    // Needed when watching too, to learn the starting state; if that is off, nothing is emitted,
    // as isOn_ begins as false.
    poll();
}

void CapsLockMonitor::startPolling()
{
    timer_ = scheduler_.every(interval, [this] { poll(); }, tolerance);
}

void CapsLockMonitor::poll()
{
    report(read_());
}

void CapsLockMonitor::report(bool on)
{
    if (on == isOn_)
        return;
    // Stored before the signal so that a slot calling isOn() gets the new value.
    isOn_ = on;
    Q_EMIT changed(on);
}

} // namespace pindle
