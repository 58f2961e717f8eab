#include "platform/system_speed_test_tool.h"

#include <QFileInfo>
#include <QProcess>

namespace pindle {

namespace {

QString missingToolFailure()
{
    return QStringLiteral(
        "The speed test needs the speedtest-cli package. Install it with \"sudo apt install speedtest-cli\".");
}

// What the tool said on its error output, as one line for the user: its
// lines that are not blank, joined, without control characters, and of a
// long story only the end, where the reason stands.
QString toolSaid(const QByteArray& errors)
{
    QStringList lines;
    for (QString line : QString::fromUtf8(errors).split(QLatin1Char('\n'))) {
        for (QChar& c : line)
            if (!c.isPrint())
                c = QLatin1Char(' ');
        line = line.simplified();
        if (!line.isEmpty())
            lines << line;
    }
    QString said = lines.join(QStringLiteral(" — "));
    constexpr qsizetype longest = 160; // what the command paper has room for
    if (said.size() > longest)
        said = QStringLiteral("…") + said.right(longest);
    return said;
}

// speedtest-cli's words when it cannot reach speedtest.net at all: no
// network, no name service, or the server's configuration out of reach.
bool saysNoConnection(const QString& said)
{
    static const char* const signs[] = {"Cannot retrieve speedtest configuration", "Temporary failure in name resolution",
                                        "Name or service not known", "Network is unreachable",
                                        "Unable to connect to servers"};
    for (const char* sign : signs)
        if (said.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

// One measurement: the child process, its deadline and the caller's callback.
// It deletes itself once it has reported.
class ToolRun final : public QObject
{
public:
    ToolRun(QObject* parent, std::function<void(SpeedTestToolOutput)> done)
        : QObject(parent), done_(std::move(done))
    {
    }

    ~ToolRun() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000); // SIGKILL: only the reaping is left
        }
    }

    QProcess process;
    WaitHandle deadline;
    QByteArray errors; // the end of what the tool wrote to its error output

    void report(SpeedTestToolOutput output)
    {
        if (!done_)
            return;
        auto done = std::move(done_);
        done_ = nullptr;
        deadline.cancel();
        process.disconnect(this);
        if (process.state() == QProcess::NotRunning) {
            deleteLater();
        } else {
            // Gone once the killed tool has been reaped.
            QObject::connect(&process, &QProcess::finished, this, &QObject::deleteLater);
            process.kill();
        }
        done(std::move(output));
    }

    void fail(const QString& sentence) { report({QByteArray(), sentence}); }

private:
    std::function<void(SpeedTestToolOutput)> done_;
};

} // namespace

SystemSpeedTestTool::Options SystemSpeedTestTool::debianOptions()
{
    return {QStringLiteral("/usr/bin/speedtest-cli"),
            {QStringLiteral("--json"), QStringLiteral("--secure")},
            std::chrono::seconds(60)};
}

SystemSpeedTestTool::SystemSpeedTestTool(Scheduler& scheduler, Options options)
    : scheduler_(scheduler), options_(std::move(options))
{
}

SystemSpeedTestTool::~SystemSpeedTestTool() = default; // runs_ takes its children, killing their processes

void SystemSpeedTestTool::measure(std::function<void(SpeedTestToolOutput)> done)
{
    const QFileInfo tool(options_.program);
    if (!tool.exists()) {
        done({QByteArray(), missingToolFailure()});
        return;
    }

    auto* run = new ToolRun(&runs_, std::move(done));
    QProcess& process = run->process;
    process.setProgram(tool.absoluteFilePath());
    process.setArguments(options_.arguments);
    process.setStandardInputFile(QProcess::nullDevice());

    QObject::connect(&process, &QProcess::errorOccurred, run, [run](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            run->fail(QStringLiteral("I couldn't start speedtest-cli."));
    });
    auto tooMuch = [run] {
        if (run->process.bytesAvailable() <= maximumReportSize)
            return false;
        run->fail(QStringLiteral("speedtest-cli wrote far more than a report, so I stopped it."));
        return true;
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, run, tooMuch);
    QObject::connect(&process, &QProcess::readyReadStandardError, run, [run] {
        run->errors += run->process.readAllStandardError();
        if (run->errors.size() > maximumErrorsKept)
            run->errors = run->errors.right(maximumErrorsKept);
    });
    QObject::connect(&process, &QProcess::finished, run, [run, tooMuch](int exitCode, QProcess::ExitStatus status) {
        if (tooMuch())
            return;
        if (status != QProcess::NormalExit || exitCode != 0) {
            run->errors += run->process.readAllStandardError();
            const QString said = toolSaid(run->errors.right(maximumErrorsKept));
            run->report({QByteArray(),
                         saysNoConnection(said)
                             ? QStringLiteral("There's no internet connection, so the speed test couldn't reach "
                                              "speedtest.net.")
                             : QStringLiteral("The speed test couldn't finish: speedtest-cli stopped with an error."),
                         said.isEmpty() ? QString() : QStringLiteral("speedtest-cli said: ") + said});
            return;
        }
        run->report({run->process.readAllStandardOutput(), QString()});
    });
    run->deadline = scheduler_.after(options_.deadline, [guard = QPointer<ToolRun>(run)] {
        if (guard)
            guard->fail(QStringLiteral("The speed test took too long, so I stopped it."));
    });
    process.start(QIODevice::ReadOnly);
}

} // namespace pindle
