// Starts the real pindle executable, in a throw-away home folder, to check
// what happens before and around the single-instance lock.

#include "support/temporary_home.h"

#include <QtTest>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

using namespace pindle;
using pindle::testing::TemporaryHome;

namespace {

const QString kLockMessage = QStringLiteral("Pindle is already running; this copy quits.");

// Whether some process holds an flock on the file, read from /proc/locks so
// that looking does not take the lock itself.
bool isLockHeld(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(qulonglong(info.st_ino)) + ' ';
    for (const QByteArray& line : locks.readAll().split('\n')) {
        if (line.contains("FLOCK") && line.contains(inode))
            return true;
    }
    return false;
}

// Waits until the process has taken the lock: bounded, and ends as soon as it
// is seen, so no fixed sleep.
bool waitUntilLockIsHeld(const QString& path, QProcess& holder)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 20000 && holder.state() != QProcess::NotRunning) {
        if (isLockHeld(path))
            return true;
        holder.waitForReadyRead(20);
    }
    return false;
}

// Whether the process has its own SIGTERM handler yet, read from the mask of
// caught signals in /proc: before that (while it loads its libraries, slow
// under sanitizers) a SIGTERM would simply end it.
bool catchesTermination(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ull << (SIGTERM - 1)));
        }
    }
    return false;
}

bool waitUntilItCatchesTermination(QProcess& process)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 20000 && process.state() == QProcess::Running) {
        if (catchesTermination(process.processId()))
            return true;
        process.waitForReadyRead(20);
    }
    return false;
}

void startPindle(QProcess& process, const TemporaryHome& home, QStringList arguments = {},
                 QProcessEnvironment environment = {})
{
    process.setProcessEnvironment(environment.isEmpty() ? home.environment() : environment);
    process.setProgram(QStringLiteral(PINDLE_EXECUTABLE));
    process.setArguments(arguments);
    process.start();
}

} // namespace

class ProcessEntryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void relayTouchesNothing_data();
    void relayTouchesNothing();
    void secondCopyQuitsAndAKilledCopyLeavesNoLock();
    void underATestRunnerNoLockIsTaken();
};

void ProcessEntryTest::relayTouchesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("hook") << QStringList{"--agent-hook", "claude"};
    QTest::newRow("usage") << QStringList{"--agent-usage", "claude"};
    QTest::newRow("hook without kind") << QStringList{"--agent-hook"};
}

void ProcessEntryTest::relayTouchesNothing()
{
    QFETCH(QStringList, arguments);
    TemporaryHome home;
    QProcessEnvironment environment = home.environment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));

    QProcess relay;
    startPindle(relay, home, arguments, environment);
    QVERIFY(relay.waitForStarted());
    relay.write("{\"hook_event_name\":\"Stop\"}\n");
    relay.closeWriteChannel();
    QVERIFY(relay.waitForFinished(20000));
    QCOMPARE(relay.exitStatus(), QProcess::NormalExit);
    QCOMPARE(relay.exitCode(), 0);
    QCOMPARE(relay.readAllStandardError(), QByteArray());
    QCOMPARE(home.entries(), QStringList()); // no lock, no folders, no settings
}

void ProcessEntryTest::secondCopyQuitsAndAKilledCopyLeavesNoLock()
{
    TemporaryHome home;
    const QString lockPath = home.dataFolder() + QStringLiteral("/Pindle.lock");

    QProcess first;
    startPindle(first, home);
    QVERIFY(first.waitForStarted());
    QVERIFY2(waitUntilLockIsHeld(lockPath, first), first.readAllStandardError().constData());

    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(lockPath).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));

    QProcess second;
    startPindle(second, home);
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(QString::fromUtf8(second.readAllStandardError()).contains(kLockMessage),
             "the second copy must say why it quits");
    QCOMPARE(first.state(), QProcess::Running);

    // A crash leaves the file but no lock: the next start takes it.
    first.kill();
    QVERIFY(first.waitForFinished(20000));
    QVERIFY(QFileInfo::exists(lockPath));

    QProcess third;
    startPindle(third, home);
    QVERIFY(third.waitForStarted());
    QVERIFY2(waitUntilLockIsHeld(lockPath, third), third.readAllStandardError().constData());
    QVERIFY(!QString::fromUtf8(third.readAllStandardError()).contains(kLockMessage));

    // SIGTERM is a polite quit: the normal quit sequence, then exit status 0.
    third.terminate();
    QVERIFY(third.waitForFinished(20000));
    QCOMPARE(third.exitStatus(), QProcess::NormalExit);
    QCOMPARE(third.exitCode(), 0);
}

void ProcessEntryTest::underATestRunnerNoLockIsTaken()
{
    TemporaryHome home;
    QProcessEnvironment environment = home.environment();
    environment.insert(QStringLiteral("XCTestConfigurationFilePath"), QString());

    QProcess pindle;
    startPindle(pindle, home, {}, environment);
    QVERIFY(pindle.waitForStarted());
    // It runs its event loop without a lock; a polite quit ends it.
    QVERIFY(waitUntilItCatchesTermination(pindle));
    QVERIFY(!pindle.waitForFinished(200));
    pindle.terminate();
    QVERIFY(pindle.waitForFinished(20000));
    QCOMPARE(pindle.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pindle.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(home.dataFolder() + QStringLiteral("/Pindle.lock")));
}

QTEST_GUILESS_MAIN(ProcessEntryTest)
#include "tst_process_entry.moc"
