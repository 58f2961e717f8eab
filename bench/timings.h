#pragma once

// Summaries of timed samples, in milliseconds, for the benchmarks.

#include <QElapsedTimer>
#include <QList>

#include <algorithm>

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

} // namespace pindle::bench
