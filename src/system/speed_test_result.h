#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pindle {

// One measurement of the connection.
struct SpeedTestResult
{
    double download = 0; // bits per second
    double upload = 0;   // bits per second
    std::optional<double> latency; // milliseconds; empty when the report had none

    // Reads speedtest-cli's JSON report: "download" and "upload" in bits per
    // second, both required numbers, at least one above zero; "ping" in
    // milliseconds when present. Anything else gives nothing.
    static std::optional<SpeedTestResult> parse(const QByteArray& report);

    // "↓ 95 Mbps  ↑ 9.5 Mbps". The latency is not part of it.
    QString summary() const;

    friend bool operator==(const SpeedTestResult&, const SpeedTestResult&) = default;
};

// A rate in megabits per second as a number: one decimal below 10 ("9.5"),
// else the nearest whole number, halves away from zero ("88").
QString formatMegabits(double bitsPerSecond);

} // namespace pindle
