/*
 * Polls the shell with short event-loop waits, not a blocking waitForFinished(), and returns what
 * was printed so far if time runs out.
 */
#include "support/run_shell.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

namespace pindle::testing {

QByteArray runShell(const QString& line)
{
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), line});
    if (!process.waitForStarted())
        return {};
    const QDeadlineTimer deadline(10000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    return process.readAllStandardOutput();
}

} // namespace pindle::testing
