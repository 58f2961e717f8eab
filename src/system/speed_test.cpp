/*
 * Runs one measurement of the connection at a time and keeps its outcome. run() hands the
 * measuring object a completion that leads to finish(), which parses the report, stores the result
 * or the failure, ends the run and only then answers the caller.
 */
#include "system/speed_test.h"

#include "platform/test_run_guard.h"
#include "platform/speed_test_measuring.h"
#include "platform/system_speed_test_tool.h"

#include <QPointer>

namespace pindle {

namespace {

// Test programs must never reach the network.
class NoMeasuringUnderTests final : public SpeedTestMeasuring
{
public:
    void measure(std::function<void(SpeedTestToolOutput)> done) override
    {
        done({QByteArray(), QStringLiteral("The speed test doesn't run under a test runner.")});
    }
};

} // namespace

SpeedTest::SpeedTest(std::unique_ptr<SpeedTestMeasuring> measuring, QObject* parent)
    : QObject(parent), measuring_(std::move(measuring))
{
}

SpeedTest::~SpeedTest() = default;

std::unique_ptr<SpeedTestMeasuring> SpeedTest::makeSystemMeasuring(Scheduler& scheduler)
{
    if (isRunningTests())
        return std::make_unique<NoMeasuringUnderTests>();
    return std::make_unique<SystemSpeedTestTool>(scheduler);
}

void SpeedTest::run(std::function<void(std::optional<SpeedTestResult>)> done)
{
    if (running_) {
        if (done)
            done(std::nullopt);
        return;
    }
    // Set before measure() because the completion may come before measure() returns, as it does
    // with NoMeasuringUnderTests; set afterwards, running_ would stay true for good.
    setRunning(true);
    // A measurement may end after this object is gone (the tool's own
    // object can outlive it): the completion then does nothing.
    measuring_->measure([self = QPointer<SpeedTest>(this), done = std::move(done)](SpeedTestToolOutput output) {
        if (self)
            self->finish(std::move(output), done);
    });
}

void SpeedTest::finish(SpeedTestToolOutput output, const std::function<void(std::optional<SpeedTestResult>)>& done)
{
    std::optional<SpeedTestResult> result;
    if (output.succeeded()) {
        result = SpeedTestResult::parse(output.report);
        if (!result)
            output.failure = QStringLiteral("speedtest-cli gave an answer I couldn't read.");
    }
    // A repeat with equal figures sends no lastChanged().
    if (result && result != last_) {
        last_ = result;
        Q_EMIT lastChanged();
    }
    // Stored before setLastFailure(), since the details have no signal of their own: a slot on
    // lastFailureChanged() then reads the details that belong to the new sentence.
    lastFailureDetails_ = output.details;
    setLastFailure(output.failure);
    // The run ends before the callback, so `done` may start the next one.
    setRunning(false);
    if (done)
        done(result);
}

void SpeedTest::setRunning(bool running)
{
    running_ = running;
    Q_EMIT changed();
}

void SpeedTest::setLastFailure(const QString& failure)
{
    if (lastFailure_ == failure)
        return;
    lastFailure_ = failure;
    Q_EMIT lastFailureChanged();
}

} // namespace pindle
