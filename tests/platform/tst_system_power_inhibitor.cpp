// The D-Bus side of keep awake, against stand-ins for logind, the session's
// screensaver and UPower on a private bus: what is asked for, that closing
// keep awake really releases logind's inhibitors (their file descriptors are
// closed) and the screensaver cookie, and the refused lid hold.

#include "platform/system_power_inhibitor.h"
#include "support/private_bus.h"

#include <QtTest>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QMutex>
#include <QThread>

#include <poll.h>
#include <unistd.h>

using namespace pindle;

namespace {

// One granted logind request, with its four arguments as they arrived. Refused requests leave no
// entry.
struct Inhibitor
{
    QString what, who, why, mode;
    int readEnd = -1; // sees a hang-up once every copy of the write end is closed
};

// The stand-in services' state, written on their thread, read by the test.
struct Ledger
{
    // Taken by the services' thread and the test's thread alike. Never hold it across a blocking
    // call to a service: the service would wait for the mutex while the test waits for its reply.
    QMutex mutex;
    // Entries are not removed on release, so a test looks only at those added since it began.
    QList<Inhibitor> inhibitors;
    // Live screensaver holds only: UnInhibit removes the entry.
    QMap<uint, QString> cookies;
    bool refuseLid = false;
};

// QDBusContext is what lets a slot answer its caller with a D-Bus error.
class FakeLogind : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogind(Ledger& ledger) : ledger_(ledger) {}

public Q_SLOTS:
    // Hands out the write end of a new pipe and keeps the read end, so the test can tell from the
    // pipe when the caller has let go.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        QMutexLocker lock(&ledger_.mutex);
        if (what == "handle-lid-switch" && ledger_.refuseLid) {
            sendErrorReply(QDBusError::AccessDenied, "Access denied");
            // The error reply has already been sent, so this value does not reach the caller.
            return {};
        }
        int ends[2];
        if (pipe(ends) != 0)
            return {};
        ledger_.inhibitors.append({what, who, why, mode, ends[0]});
        QDBusUnixFileDescriptor writeEnd(ends[1]); // keeps its own copy
        // Without this close the service itself would hold the pipe open, and no release would
        // ever show as a hang-up.
        close(ends[1]);
        return writeEnd;
    }

private:
    Ledger& ledger_;
};

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(Ledger& ledger) : ledger_(ledger) {}

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason)
    {
        QMutexLocker lock(&ledger_.mutex);
        // The first cookie is 100, and a second taken while that one is held is 101.
        const uint cookie = 100 + uint(ledger_.cookies.size());
        ledger_.cookies.insert(cookie, application + ": " + reason);
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&ledger_.mutex);
        ledger_.cookies.remove(cookie);
    }

private:
    Ledger& ledger_;
};

class FakeUPower : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower")
    Q_PROPERTY(bool LidIsPresent READ lidIsPresent)
public:
    // A constant, so it needs no lock although it is read on the services' thread.
    bool lidIsPresent() const { return true; }
};

// Polls without waiting. POLLHUP is reported although only POLLIN is asked for, and nothing is
// ever written to the pipe.
bool writeEndClosed(int readEnd)
{
    pollfd watch{readEnd, POLLIN, 0};
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLHUP);
}

} // namespace

// One private bus, one services thread and one ledger serve all the tests; only the refusal flag
// is reset between them.
class SystemPowerInhibitorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void keepAwakeHoldsAndReleasesEveryInhibitor();
    void refusedLidHoldReportsFalse();
    void lidPresenceComesFromUPower();
    void noBusMeansNothingHeld();

private:
    SystemPowerInhibitor makeInhibitor();
    QList<Inhibitor> inhibitors();

    pindle::testing::PrivateBus bus_;
    QString address_;
    QThread servicesThread_;
    Ledger ledger_;
    // Created without a parent so they can change threads, and deleted by cleanupTestCase. They
    // stay null if the bus cannot start.
    FakeLogind* logind_ = nullptr;
    FakeScreenSaver* screenSaver_ = nullptr;
    FakeUPower* upower_ = nullptr;
};

void SystemPowerInhibitorTest::initTestCase()
{
    if (!bus_.start())
        QSKIP("dbus-daemon is not installed");
    address_ = bus_.address();

    // The services answer on their own thread, since the inhibitor's calls
    // block the main one.
    QDBusConnection services = QDBusConnection::connectToBus(address_, "services");
    QVERIFY(services.isConnected());
    logind_ = new FakeLogind(ledger_);
    screenSaver_ = new FakeScreenSaver(ledger_);
    upower_ = new FakeUPower;
    for (QObject* object : std::initializer_list<QObject*>{logind_, screenSaver_, upower_})
        object->moveToThread(&servicesThread_);
    servicesThread_.start();
    QVERIFY(services.registerObject("/org/freedesktop/login1", logind_, QDBusConnection::ExportAllSlots));
    QVERIFY(services.registerObject("/org/freedesktop/ScreenSaver", screenSaver_, QDBusConnection::ExportAllSlots));
    QVERIFY(services.registerObject("/org/freedesktop/UPower", upower_, QDBusConnection::ExportAllProperties));
    // The names are claimed after the objects are registered, so whoever finds a name also finds
    // its object.
    QVERIFY(services.registerService("org.freedesktop.login1"));
    QVERIFY(services.registerService("org.freedesktop.ScreenSaver"));
    QVERIFY(services.registerService("org.freedesktop.UPower"));
}

// The order matters: the connections go first so that no new call arrives, then the thread ends,
// and only then are the objects that lived on it deleted. With the thread gone, the ledger can be
// read without its lock.
void SystemPowerInhibitorTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus("services");
    QDBusConnection::disconnectFromBus("client");
    servicesThread_.quit();
    servicesThread_.wait();
    delete logind_;
    delete screenSaver_;
    delete upower_;
    for (const Inhibitor& inhibitor : ledger_.inhibitors)
        close(inhibitor.readEnd);
}

void SystemPowerInhibitorTest::init()
{
    QMutexLocker lock(&ledger_.mutex);
    ledger_.refuseLid = false;
}

// A connection name that is already in use returns the existing connection, so every inhibitor
// made here shares "client".
SystemPowerInhibitor SystemPowerInhibitorTest::makeInhibitor()
{
    // Both buses are the private one: it stands for the system and the session bus.
    const QDBusConnection client = QDBusConnection::connectToBus(address_, "client");
    return SystemPowerInhibitor(client, client, SystemPowerInhibitor::LidAccess::allowed);
}

// Returns a copy taken under the lock, which the caller can inspect while the services carry on.
QList<Inhibitor> SystemPowerInhibitorTest::inhibitors()
{
    QMutexLocker lock(&ledger_.mutex);
    return ledger_.inhibitors;
}

void SystemPowerInhibitorTest::keepAwakeHoldsAndReleasesEveryInhibitor()
{
    // Earlier tests may have left entries, so this test's own start at this index.
    const int before = int(inhibitors().size());
    SystemPowerInhibitor inhibitor = makeInhibitor();
    const auto activity = inhibitor.beginKeepAwake("Keep Awake is on in Pindle");
    QVERIFY(activity.held);
    QVERIFY(inhibitor.setLidHold(true));
    QVERIFY(inhibitor.setLidHold(true)); // a re-assert takes no second inhibitor

    const QList<Inhibitor> taken = inhibitors().mid(before);
    // One for keep awake and one for the lid, although the lid hold was asked for twice.
    QCOMPARE(taken.size(), 2);
    QCOMPARE(taken[0].what, QStringLiteral("idle:sleep"));
    QCOMPARE(taken[0].who, QStringLiteral("Pindle"));
    QCOMPARE(taken[0].why, QStringLiteral("Keep Awake is on in Pindle"));
    QCOMPARE(taken[0].mode, QStringLiteral("block"));
    QCOMPARE(taken[1].what, QStringLiteral("handle-lid-switch"));
    QVERIFY(taken[1].why.contains("Pindle"));
    QVERIFY(!writeEndClosed(taken[0].readEnd));
    QVERIFY(!writeEndClosed(taken[1].readEnd));
    {
        QMutexLocker lock(&ledger_.mutex);
        QCOMPARE(ledger_.cookies.values(), QStringList{"Pindle: Keep Awake is on in Pindle"});
    }

    QVERIFY(inhibitor.setLidHold(false));
    QTRY_VERIFY(writeEndClosed(taken[1].readEnd));
    // Letting go of the lid must leave the idle and sleep hold in place.
    QVERIFY(!writeEndClosed(taken[0].readEnd));

    inhibitor.endKeepAwake(activity.token);
    QTRY_VERIFY(writeEndClosed(taken[0].readEnd));
    // The macro evaluates the lambda anew on each try, so the lock is free in between for
    // UnInhibit to take.
    QTRY_VERIFY([&] {
        QMutexLocker lock(&ledger_.mutex);
        return ledger_.cookies.isEmpty();
    }());
}

void SystemPowerInhibitorTest::refusedLidHoldReportsFalse()
{
    {
        // Scoped so that the lock is released before setLidHold calls the service, which takes it
        // too.
        QMutexLocker lock(&ledger_.mutex);
        ledger_.refuseLid = true;
    }
    SystemPowerInhibitor inhibitor = makeInhibitor();
    QVERIFY(!inhibitor.setLidHold(true));
    QVERIFY(inhibitor.setLidHold(false)); // releasing nothing is fine
}

void SystemPowerInhibitorTest::lidPresenceComesFromUPower()
{
    SystemPowerInhibitor inhibitor = makeInhibitor();
    // Empty until the callback runs, which tells no answer yet from an answer of false.
    std::optional<bool> present;
    inhibitor.queryLidPresence([&](bool answer) { present = answer; });
    QTRY_VERIFY(present.has_value());
    QCOMPARE(*present, true);
}

void SystemPowerInhibitorTest::noBusMeansNothingHeld()
{
    // Needs a connection name of its own, since reusing "client" could return the working
    // connection.
    const QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "none");
    QVERIFY(!none.isConnected());
    SystemPowerInhibitor inhibitor(none, none, SystemPowerInhibitor::LidAccess::allowed);
    QVERIFY(!inhibitor.beginKeepAwake("Keep Awake is on in Pindle").held);
    QVERIFY(!inhibitor.setLidHold(true));
}

QTEST_GUILESS_MAIN(SystemPowerInhibitorTest)
#include "tst_system_power_inhibitor.moc"
