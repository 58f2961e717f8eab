#pragma once

#include "platform/scheduler.h"
#include "platform/speed_test_measuring.h"
#include "system/speed_test_result.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

// Measures download and upload throughput and latency, one run at a time.
class SpeedTest : public QObject
{
    Q_OBJECT
public:
    explicit SpeedTest(std::unique_ptr<SpeedTestMeasuring> measuring, QObject* parent = nullptr);
    ~SpeedTest() override;

    // speedtest-cli, except under a test runner, where every run fails at once
    // without starting anything.
    static std::unique_ptr<SpeedTestMeasuring> makeSystemMeasuring(Scheduler& scheduler);

    bool isRunning() const { return running_; }
    // The last successful result; a failed run leaves it as it was.
    std::optional<SpeedTestResult> last() const { return last_; }
    // Why the last run gave no result, as a sentence; empty after a success.
    QString lastFailure() const { return lastFailure_; }
    // The tool's own words about that failure; empty when it said none.
    QString lastFailureDetails() const { return lastFailureDetails_; }

    // Runs one measurement. `done` gets the new result, or nothing when a run
    // was already going (then at once, touching no state), when the tool
    // failed, or when its report held no usable figures.
    void run(std::function<void(std::optional<SpeedTestResult>)> done = {});

Q_SIGNALS:
    // On every start and end of a run (also when nothing else changed).
    void changed();
    void lastChanged();
    void lastFailureChanged();

private:
    void finish(SpeedTestToolOutput output, const std::function<void(std::optional<SpeedTestResult>)>& done);
    void setRunning(bool running);
    void setLastFailure(const QString& failure);

    std::unique_ptr<SpeedTestMeasuring> measuring_;
    bool running_ = false;
    std::optional<SpeedTestResult> last_;
    QString lastFailure_;
    QString lastFailureDetails_;
};

} // namespace pindle
