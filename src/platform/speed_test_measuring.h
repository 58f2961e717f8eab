#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace pindle {

// What one run of the network speed tool gave: its report, or why there is
// none.
struct SpeedTestToolOutput
{
    QByteArray report;
    // Empty when the tool ran and exited cleanly; otherwise a sentence for the
    // user about what went wrong.
    QString failure;
    // What the tool itself said of its failure, in its own words, for whoever
    // wants the particulars; empty when it said nothing.
    QString details;

    bool succeeded() const { return failure.isEmpty(); }
};

// Runs the network speed tool once.
class SpeedTestMeasuring
{
public:
    virtual ~SpeedTestMeasuring() = default;

    // Starts one measurement; `done` runs once, on the main thread, unless this
    // object is destroyed first. One measurement at a time.
    virtual void measure(std::function<void(SpeedTestToolOutput)> done) = 0;
};

} // namespace pindle
