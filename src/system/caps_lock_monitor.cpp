#include "system/caps_lock_monitor.h"

#include "platform/x11_caps_lock.h"

namespace pindle {

CapsLockMonitor::CapsLockMonitor(Scheduler& scheduler, Read read, QObject* parent)
    : QObject(parent), scheduler_(scheduler), read_(std::move(read))
{
}

CapsLockMonitor::~CapsLockMonitor() = default;

CapsLockMonitor::Read CapsLockMonitor::systemReading()
{
    return &readX11CapsLock;
}

void CapsLockMonitor::start()
{
    if (timer_.isPending())
        return;
    timer_ = scheduler_.every(interval, [this] { poll(); }, tolerance);
    poll();
}

void CapsLockMonitor::poll()
{
    const bool on = read_();
    if (on == isOn_)
        return;
    isOn_ = on;
    Q_EMIT changed(on);
}

} // namespace pindle
