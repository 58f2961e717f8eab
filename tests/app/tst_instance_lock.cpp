/*
 * Checks the single-instance lock between real processes: a forked child takes a lock and keeps it
 * while the test process tries to take the same one. Some tests call InstanceLock::acquire
 * directly and look at which of its three results comes back; others go through
 * PindleApp::takeSingleInstanceLock, which turns the result into a decision to launch or quit. All
 * lock files live in a temporary folder made for the test. A child must have been started before
 * it is killed.
 */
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
    // Stays -1 until start() has forked.
    pid_t pid = -1;
    // The parent's write end of the hold pipe. Nothing is ever written to it; closing it is the
    // signal.
    int release = -1;

    // Takes the lock at the path, or, given a runtime path too, both the way
    // the entry does.
    bool start(const QString& path, const QString& runtimePath = {})
    {
        // "ready" carries the child's one-letter answer to the parent, "hold" keeps the child
        // waiting.
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return false;
        pid = ::fork();
        // Each side closes the pipe ends it does not use. If the child kept its copy of hold[1],
        // its own read would never see the pipe close.
        if (pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            bool held = false;
            InstanceLock::Acquisition acquisition = InstanceLock::AlreadyRunning{}; // kept until the end
            // With a runtime path, "held" means that the entry decided to launch. That is also its
            // decision when a lock cannot be taken, as entryDecision shows.
            if (runtimePath.isEmpty()) {
                acquisition = InstanceLock::acquire(path);
                held = std::holds_alternative<InstanceLock::Acquired>(acquisition);
            } else
                held = PindleApp::takeSingleInstanceLock(path, runtimePath) == PindleApp::LockDecision::launch;
            const char answer = held ? 'y' : 'n';
            [[maybe_unused]] auto written = ::write(ready[1], &answer, 1);
            // Blocks until the parent closes its end or exits, so a test that fails early leaves
            // no child behind. The child then leaves through _exit, which skips the exit handlers
            // it inherited from the test program.
            char byte;
            [[maybe_unused]] auto read = ::read(hold[0], &byte, 1); // until the parent lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        release = hold[1];
        char answer = 0;
        // If the child dies before it answers, the read returns 0 instead of blocking, because the
        // parent has closed its own copy of the write end; start() then reports false.
        const bool ok = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        return ok;
    }

    // Only valid after a start() that forked: with pid still at -1, ::kill would address every
    // process the caller may signal. Waiting for the child makes sure it is gone, and its lock
    // with it, before the test goes on.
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
    void secondCopyQuitsWhereverTheFirstHoldsItsLock_data();
    void secondCopyQuitsWhereverTheFirstHoldsItsLock();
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

    // The file is still there, so its mere existence must not count as a held lock.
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
    // With the mask at 0, the file modes below are the ones the code itself asks for. Under a mask
    // of 077, a file requested with 0666 would come out as 0600 and the check would pass for the
    // wrong reason. The mask belongs to the whole process, so it is put back right after the call.
    const mode_t previous = ::umask(0);
    auto acquisition = InstanceLock::acquire(path);
    ::umask(previous);
    QVERIFY(std::holds_alternative<InstanceLock::Acquired>(acquisition));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // st_mode also holds the file type; the mask keeps just the permission bits.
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
        // The link's target does not exist, so following the link could create it. The last check
        // of this test makes sure that did not happen.
        QVERIFY(QFile::link(dir.filePath("elsewhere"), path));
    } else if (situation == "file-as-folder") {
        // A plain file takes the name of the folder, so no folder can be made or entered there.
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

    // The expected message has to be announced before the call, and the test fails if it never
    // comes.
    QTest::ignoreMessage(QtInfoMsg, "Pindle is already running; this copy quits.");
    QCOMPARE(PindleApp::takeSingleInstanceLock(dir.filePath("held.lock")), PindleApp::LockDecision::quit);

    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // Errno 20 is ENOTDIR on Linux: "blocker" is a file, yet the path uses it as a folder. Unlike
    // a lock held by another copy, this failure does not stop the launch.
    QTest::ignoreMessage(QtCriticalMsg,
                         "Couldn't take the single-instance lock (errno 20); launching anyway.");
    QCOMPARE(PindleApp::takeSingleInstanceLock(dir.filePath("blocker/Pindle.lock")),
             PindleApp::LockDecision::launch);

    child.kill();
}

void InstanceLockTest::secondCopyQuitsWhereverTheFirstHoldsItsLock_data()
{
    // Each copy's two lock files: "home" is the data folder's, "read-only
    // home" one that cannot be opened there, "runtime" the runtime folder's,
    // "none" no runtime folder. "" for the first copy means none runs.
    QTest::addColumn<QString>("firstHome");
    QTest::addColumn<QString>("firstRuntime");
    QTest::addColumn<QString>("secondHome");
    QTest::addColumn<QString>("secondRuntime");
    QTest::addColumn<bool>("secondQuits");
    // In the first two rows the first copy can hold only the runtime lock, so that one must stop
    // the second copy, even when the second could take the home lock. In the next two rows one
    // side has no runtime folder, and the home lock is the one they share. In the last two nobody
    // holds anything, and a home that cannot be used does not prevent the launch.
    QTest::newRow("both in a read-only home") << "read-only home" << "runtime" << "read-only home" << "runtime" << true;
    QTest::newRow("the home became writable since")
        << "read-only home" << "runtime" << "home" << "runtime" << true;
    QTest::newRow("the second has no runtime folder") << "home" << "runtime" << "home" << "none" << true;
    QTest::newRow("the first had no runtime folder") << "home" << "none" << "home" << "runtime" << true;
    QTest::newRow("alone in a read-only home") << "" << "" << "read-only home" << "runtime" << false;
    QTest::newRow("alone") << "" << "" << "home" << "runtime" << false;
}

void InstanceLockTest::secondCopyQuitsWhereverTheFirstHoldsItsLock()
{
    QFETCH(QString, firstHome);
    QFETCH(QString, firstRuntime);
    QFETCH(QString, secondHome);
    QFETCH(QString, secondRuntime);
    QFETCH(bool, secondQuits);

    QTemporaryDir dir;
    QFile blocker(dir.filePath("home-ro"));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a folder that cannot be made
    const auto path = [&dir](const QString& what) {
        if (what == "home")
            return dir.filePath("home/Pindle/Pindle.lock");
        if (what == "read-only home")
            return dir.filePath("home-ro/Pindle/Pindle.lock");
        if (what == "runtime")
            return dir.filePath("run/Pindle.lock");
        // "none" ends up here as an empty path. For the first copy, start() then takes the home
        // lock directly, without the entry.
        return QString();
    };

    // Without a first copy this stays unstarted, which is why the kill at the end has the same
    // condition.
    LockHoldingChild first;
    if (!firstHome.isEmpty())
        QVERIFY(first.start(path(firstHome), path(firstRuntime)));

    if (secondQuits)
        QTest::ignoreMessage(QtInfoMsg, "Pindle is already running; this copy quits.");
    QCOMPARE(PindleApp::takeSingleInstanceLock(path(secondHome), path(secondRuntime)),
             secondQuits ? PindleApp::LockDecision::quit : PindleApp::LockDecision::launch);

    if (!firstHome.isEmpty())
        first.kill();
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(InstanceLockTest)
#include "tst_instance_lock.moc"
