/*
 * Turns speedtest-cli's JSON report into figures and writes those as short text.
 */
#include "system/speed_test_result.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace pindle {

std::optional<SpeedTestResult> SpeedTestResult::parse(const QByteArray& report)
{
    // The last argument turns exceptions off: broken or empty input gives a discarded value, which
    // is not an object and so fails the next check.
    const auto json = nlohmann::json::parse(report.begin(), report.end(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto download = json.find("download");
    const auto upload = json.find("upload");
    if (download == json.end() || upload == json.end() || !download->is_number() || !upload->is_number())
        return std::nullopt;

    SpeedTestResult result;
    result.download = download->get<double>();
    result.upload = upload->get<double>();
    // One idle direction is accepted: 0 down with 5,000,000 up gives a result, 0 with 0 doesn't.
    if (!(result.download > 0) && !(result.upload > 0))
        return std::nullopt;
    if (const auto ping = json.find("ping"); ping != json.end() && ping->is_number())
        result.latency = ping->get<double>();
    return result;
}

QString SpeedTestResult::summary() const
{
    return QStringLiteral("↓ ") + formatMegabits(download) + QStringLiteral(" Mbps  ↑ ") + formatMegabits(upload)
        + QStringLiteral(" Mbps");
}

QString formatMegabits(double bitsPerSecond)
{
    const double megabits = bitsPerSecond / 1'000'000;
    // The choice comes before the rounding: 9,960,000 bits give "10.0", 10,000,000 give "10".
    if (megabits < 10)
        return QString::asprintf("%.1f", megabits);
    return QString::number(std::llround(megabits));
}

} // namespace pindle
