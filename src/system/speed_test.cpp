#include "system/speed_test.h"

#include "platform/test_run_guard.h"
#include "platform/speed_test_measuring.h"
#include "platform/system_speed_test_tool.h"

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
    setRunning(true);
    // The measuring object belongs to this one and never calls back once
    // destroyed, so `this` outlives the callback.
    measuring_->measure([this, done = std::move(done)](SpeedTestToolOutput output) {
        std::optional<SpeedTestResult> result;
        if (output.succeeded()) {
            result = SpeedTestResult::parse(output.report);
            if (!result)
                output.failure = QStringLiteral("speedtest-cli gave an answer I couldn't read.");
        }
        if (result && result != last_) {
            last_ = result;
            Q_EMIT lastChanged();
        }
        setLastFailure(output.failure);
        setRunning(false);
        if (done)
            done(result);
    });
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
