/*
 * Turns a speed-test result into text: its summary and, when a latency was measured, a second line
 * with it in whole milliseconds, so 12.5 reads as 13.
 */
#include "workspace/network_notice.h"

#include <cmath>

namespace pindle {

QString NetworkNotice::latencyText(double latency)
{
    // std::round rounds halves away from zero.
    return QStringLiteral("Latency ") + QString::number(static_cast<qint64>(std::round(latency)))
           + QStringLiteral(" ms · speedtest.net");
}

QString NetworkNotice::resultText(const SpeedTestResult& result)
{
    QString text = result.summary();
    if (result.latency)
        text += QStringLiteral("\n") + latencyText(*result.latency);
    return text;
}

} // namespace pindle
