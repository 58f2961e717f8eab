/*
 * Turns Qt's reachability states into online or offline reports, first for the present state and
 * then for each change that has a clear answer.
 */
#include "platform/system_network_path_monitor.h"

#include <QNetworkInformation>

namespace pindle {

namespace {

// Several states share an answer, so a move from Online to Site reports true again.
std::optional<bool> isOnline(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Site:
        return true;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return std::nullopt;
}

} // namespace

SystemNetworkPathMonitor::SystemNetworkPathMonitor() = default;

SystemNetworkPathMonitor::~SystemNetworkPathMonitor() = default;

void SystemNetworkPathMonitor::start(std::function<void(bool online)> report)
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation* information = QNetworkInformation::instance();
    if (!information)
        return;
    // An empty answer is skipped, leaving the receiver with whatever it was last told.
    auto deliver = [report = std::move(report)](QNetworkInformation::Reachability reachability) {
        if (const auto online = isOnline(reachability))
            report(*online);
    };
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, &context_, deliver);
    // The change signal tells nothing of the present state, so it is delivered by hand, before
    // start() returns.
    deliver(information->reachability());
}

} // namespace pindle
