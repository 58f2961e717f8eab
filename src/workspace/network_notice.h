#pragma once

#include "system/speed_test_result.h"

#include <QString>

#include <optional>

namespace pindle {

// A connection change or a speed-test result, as the notch reports it.
class NetworkNotice
{
public:
    enum class Kind { speed, offline, online, speedFailed };

    static NetworkNotice speed(const SpeedTestResult& result) { return NetworkNotice(Kind::speed, result); }
    static NetworkNotice offline() { return NetworkNotice(Kind::offline); }
    static NetworkNotice online() { return NetworkNotice(Kind::online); }
    static NetworkNotice speedFailed() { return NetworkNotice(Kind::speedFailed); }

    Kind kind() const { return kind_; }
    // The measurement of `speed`; empty for the other kinds.
    const std::optional<SpeedTestResult>& result() const { return result_; }

    // "Latency 13 ms · speedtest.net": the latency rounded half away from zero.
    static QString latencyText(double latency);
    // The result's summary line, and under it the latency when it has one.
    static QString resultText(const SpeedTestResult& result);

    friend bool operator==(const NetworkNotice&, const NetworkNotice&) = default;

private:
    explicit NetworkNotice(Kind kind, std::optional<SpeedTestResult> result = {})
        : kind_(kind), result_(std::move(result))
    {
    }

    Kind kind_;
    std::optional<SpeedTestResult> result_;
};

} // namespace pindle
