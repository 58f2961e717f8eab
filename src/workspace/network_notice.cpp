#include "workspace/network_notice.h"

#include <cmath>

namespace pindle {

QString NetworkNotice::latencyText(double latency)
{
    // std::round rounds halves away from zero.
    return QStringLiteral("Latency ") + QString::number(static_cast<qint64>(std::round(latency)))
           + QStringLiteral(" ms · speedtest.net");
}

} // namespace pindle
