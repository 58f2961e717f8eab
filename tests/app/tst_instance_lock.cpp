#include "app/instance_lock.h"
#include "app/pindle_app.h"

#include <QtTest>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pindle;

namespace {

// A child process that takes the lock, tells the parent, and holds it until
// the parent closes the pipe (or kills it).
struct LockHoldingChild
{
    pid_t pid = -1;
    int release = -1;

    bool start(const QString& path)
    {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            auto acquisition = InstanceLock::acquire(path);
            const char answer = std::holds_alternative<InstanceLock::Acquired>(acquisition) ? 'y' : 'n';
            [[maybe_unused]] auto written = ::write(ready[1], &answer, 1);
            char byte;
            [[maybe_unused]] auto read = ::read(hold[0], &byte, 1); // until the parent lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        release = hold[1];
        char answer = 0;
        const bool ok = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        return ok;
    }

    void kill()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(release);
    }
};

} // namespace

class InstanceLockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondHolderIsToldAnotherCopyRuns();
    void lockOfAKilledCopyIsFree();
    void lockFileIsCreatedOwnerOnly();
    void failuresCarryErrno_data();
    void failuresCarryErrno();
    void entryDecision();
};

void InstanceLockTest::secondHolderIsToldAnotherCopyRuns()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Pindle/Pindle.lock");
    LockHoldingChild child;
    QVERIFY(child.start(path));

    auto acquisition = InstanceLock::acquire(path);
    QVERIFY(std::holds_alternative<InstanceLock::AlreadyRunning>(acquisition));

    child.kill();
}

void InstanceLockTest::lockOfAKilledCopyIsFree()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Pindle.lock");
    LockHoldingChild child;
    QVERIFY(child.start(path));
    child.kill(); // the file stays behind, the lock does not

    QVERIFY(QFileInfo::exists(path));
    auto acquisition = InstanceLock::acquire(path);
    QVERIFY(std::holds_alternative<InstanceLock::Acquired>(acquisition));
    // Held by this process now: a second take within the process, through a
    // new open file description, is refused as well.
    QVERIFY(std::holds_alternative<InstanceLock::AlreadyRunning>(InstanceLock::acquire(path)));
}

void InstanceLockTest::lockFileIsCreatedOwnerOnly()
{
    // The lock is the first thing to make the data folder, which then holds
    // the user's history: the folder is owner-only too.
    QTemporaryDir dir;
    const QString path = dir.filePath("share/Pindle/Pindle.lock");
    const mode_t previous = ::umask(0);
    auto acquisition = InstanceLock::acquire(path);
    ::umask(previous);
    QVERIFY(std::holds_alternative<InstanceLock::Acquired>(acquisition));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(dir.filePath("share/Pindle")).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
}

void InstanceLockTest::failuresCarryErrno_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("expectedErrno");
    QTest::newRow("a link planted in place of the lock file") << "symlink" << ELOOP;
    QTest::newRow("the folder is a file") << "file-as-folder" << ENOTDIR;
    QTest::newRow("no path at all") << "empty" << ENOENT;
}

void InstanceLockTest::failuresCarryErrno()
{
    QFETCH(QString, situation);
    QFETCH(int, expectedErrno);
    QTemporaryDir dir;
    QString path = dir.filePath("Pindle.lock");
    if (situation == "symlink") {
        QVERIFY(QFile::link(dir.filePath("elsewhere"), path));
    } else if (situation == "file-as-folder") {
        QFile blocker(dir.filePath("Pindle"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        path = dir.filePath("Pindle/Pindle.lock");
    } else {
        path.clear();
    }
    auto acquisition = InstanceLock::acquire(path);
    QVERIFY(std::holds_alternative<InstanceLock::Failed>(acquisition));
    QCOMPARE(std::get<InstanceLock::Failed>(acquisition).code, expectedErrno);
    QVERIFY(!QFileInfo::exists(dir.filePath("elsewhere")));
}

void InstanceLockTest::entryDecision()
{
    QTemporaryDir dir;
    LockHoldingChild child;
    QVERIFY(child.start(dir.filePath("held.lock")));

    QTest::ignoreMessage(QtInfoMsg, "Pindle is already running; this copy quits.");
    QCOMPARE(PindleApp::takeSingleInstanceLock(dir.filePath("held.lock")), PindleApp::LockDecision::quit);

    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    QTest::ignoreMessage(QtCriticalMsg,
                         "Couldn't take the single-instance lock (errno 20); launching anyway.");
    QCOMPARE(PindleApp::takeSingleInstanceLock(dir.filePath("blocker/Pindle.lock")),
             PindleApp::LockDecision::launch);

    child.kill();
}

QTEST_GUILESS_MAIN(InstanceLockTest)
#include "tst_instance_lock.moc"
