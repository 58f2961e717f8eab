#pragma once

// Summaries of timed samples, in milliseconds, for the benchmarks.

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdio>

namespace pindle::bench {

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

inline double worst(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

inline double milliseconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The process's resident set, in MiB (0 where /proc cannot be read).
inline double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The value below which `share` (0.95: 95 %) of the samples lie.
inline double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[qsizetype(double(values.size() - 1) * share)];
}

// One line of figures against a goal for the 95th percentile; true when met.
inline bool reportP95(const char* what, const QList<double>& ms, double goal)
{
    const double p95 = percentile(ms, 0.95);
    std::printf("%-34s median %6.3f ms  p95 %6.3f ms  worst %7.3f ms  (%lld runs; goal p95 %.1f ms)%s\n", what,
                median(ms), p95, worst(ms), static_cast<long long>(ms.size()), goal, p95 <= goal ? "" : "  OVER");
    return p95 <= goal;
}

} // namespace pindle::bench
