#pragma once

#include "platform/scheduler.h"
#include "platform/speed_test_measuring.h"

#include <QObject>
#include <QStringList>

namespace pindle {

// Measures with Debian's speedtest-cli, which talks to speedtest.net. The tool
// is started by its absolute path with a fixed argument list (never through a
// shell) and killed when it runs past the deadline, so a hung run ends as a
// failed one and the next run can start. A run that fails says what the tool
// gave as its reason.
class SystemSpeedTestTool final : public SpeedTestMeasuring
{
public:
    struct Options
    {
        QString program;
        QStringList arguments;
        Scheduler::Duration deadline;
    };

    // /usr/bin/speedtest-cli --json --secure, stopped after a minute.
    static Options debianOptions();

    explicit SystemSpeedTestTool(Scheduler& scheduler, Options options = debianOptions());
    // Kills a measurement that still runs; its `done` is not called.
    ~SystemSpeedTestTool() override;

    void measure(std::function<void(SpeedTestToolOutput)> done) override;

    // Beyond this much output the tool is stopped: its report is a few
    // kilobytes.
    static constexpr qint64 maximumReportSize = 1 << 20;
    // Of its error output only the end is kept: a failed run says why there.
    static constexpr qsizetype maximumErrorsKept = 16 << 10;

private:
    Scheduler& scheduler_;
    Options options_;
    QObject runs_; // parent of the running measurements
};

} // namespace pindle
