#pragma once

#include "platform/network_path_monitoring.h"

#include <QObject>

namespace pindle {

// Network reachability from Qt's network information backend (NetworkManager
// on Linux). Online and Site count as online, Disconnected and Local as
// offline; Unknown says nothing. Where no backend loads (no NetworkManager),
// it reports nothing, ever.
class SystemNetworkPathMonitor final : public NetworkPathMonitoring
{
public:
    SystemNetworkPathMonitor();
    ~SystemNetworkPathMonitor() override;

    void start(std::function<void(bool online)> report) override;

private:
    QObject context_; // ends the connection to the backend with this object
};

} // namespace pindle
