#include "system/network_monitor.h"

#include "platform/network_path_monitoring.h"
#include "platform/system_network_path_monitor.h"

namespace pindle {

NetworkMonitor::NetworkMonitor(Scheduler& scheduler, PathMonitorFactory makePathMonitor, QObject* parent)
    : QObject(parent), scheduler_(scheduler), makePathMonitor_(std::move(makePathMonitor))
{
}

NetworkMonitor::~NetworkMonitor() = default;

NetworkMonitor::PathMonitorFactory NetworkMonitor::systemPathMonitor()
{
    return [] { return std::make_unique<SystemNetworkPathMonitor>(); };
}

void NetworkMonitor::start()
{
    if (started_ || !makePathMonitor_)
        return;
    started_ = true;
    pathMonitor_ = makePathMonitor_();
    if (!pathMonitor_)
        return;
    // The watcher lives exactly as long as this object, so its reports may
    // call back into it.
    pathMonitor_->start([this](bool online) { handle(online); });
}

void NetworkMonitor::handle(bool online)
{
    if (!isOnline_) {
        setIsOnline(online);
        return;
    }
    pending_.cancel();
    if (online == *isOnline_)
        return; // a flap that came back in time
    pending_ = scheduler_.after(settle, [this, online] {
        setIsOnline(online);
        pending_ = WaitHandle();
        Q_EMIT changed(online);
    });
}

void NetworkMonitor::setIsOnline(bool online)
{
    if (isOnline_ == online)
        return;
    isOnline_ = online;
    Q_EMIT isOnlineChanged();
}

} // namespace pindle
