#include "platform/reduce_motion.h"
#include "support/private_bus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace pindle;

namespace {

// The portal's settings, answering that animations are off.
class FakeSettingsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    int reads = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        ++reads;
        if (group == "org.gnome.desktop.interface" && key == "enable-animations")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(false)));
        return QDBusVariant(QString());
    }
};

} // namespace

class TestReduceMotion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answerOrder();
    void asksOnlyARunningPortal_data();
    void asksOnlyARunningPortal();
};

// The portal's answer beats Qt's effects switch, an override beats both, and
// observers hear only real changes.
void TestReduceMotion::answerOrder()
{
    ReduceMotion& source = ReduceMotion::shared();
    QSignalSpy changes(&source, &ReduceMotion::changed);
    source.setPortalAnimationsEnabled(std::nullopt);
    // Without a portal, Qt's switch speaks only on Plasma.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    QApplication::setEffectEnabled(Qt::UI_General, false);
    QVERIFY(!source.isOn());
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    QVERIFY(source.isOn());
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QVERIFY(!source.isOn());
    changes.clear();

    source.setPortalAnimationsEnabled(false);
    QVERIFY(source.isOn());
    QCOMPARE(changes.count(), 1);
    source.setPortalAnimationsEnabled(false);
    QCOMPARE(changes.count(), 1);

    source.setOverride(false);
    QVERIFY(!source.isOn());
    source.setPortalAnimationsEnabled(true);
    QVERIFY(!source.isOn());
    QCOMPARE(changes.count(), 2);
    source.setOverride(std::nullopt);
    QVERIFY(!source.isOn());
    QCOMPARE(changes.count(), 2);
}

// The bus could start a portal on demand (its service file leaves a mark
// when it is started). A source must never have it started: it asks a portal
// that runs when the source starts, or one that starts later.
void TestReduceMotion::asksOnlyARunningPortal_data()
{
    QTest::addColumn<bool>("portalFirst");
    QTest::newRow("portal already running") << true;
    QTest::newRow("portal starts later") << false;
}

void TestReduceMotion::asksOnlyARunningPortal()
{
    QFETCH(bool, portalFirst);

    QTemporaryDir services;
    const auto addService = [&](const QString& name, const QString& mark) {
        QFile service(services.filePath(name + ".service"));
        if (service.open(QIODevice::WriteOnly))
            service.write(("[D-BUS Service]\nName=" + name + "\nExec=/usr/bin/touch " + mark + "\n").toUtf8());
    };
    const QString mark = services.filePath("portal-was-started");
    addService("org.freedesktop.portal.Desktop", mark);
    // Started last, by the test: once it has run, a start of the portal
    // asked for earlier has run too.
    const QString barrierMark = services.filePath("barrier-was-started");
    addService("org.pindle.test.Barrier", barrierMark);
    pindle::testing::PrivateBus bus;
    if (!bus.start(services.path()))
        QSKIP("dbus-daemon is not installed");

    FakeSettingsPortal portal;
    const QString portalName = QStringLiteral("portal-") + QTest::currentDataTag();
    const auto startPortal = [&] {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), portalName);
        QVERIFY(connection.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(connection.registerService("org.freedesktop.portal.Desktop"));
    };
    if (portalFirst)
        startPortal();

    const QString clientName = QStringLiteral("client-") + QTest::currentDataTag();
    ReduceMotion source(QDBusConnection::connectToBus(bus.address(), clientName));
    QSignalSpy changes(&source, &ReduceMotion::changed);
    if (!portalFirst) {
        // The bus handles what one connection sends in order: once this
        // answer is in, the source has asked about the portal and listens
        // for it to start.
        QDBusConnection client(clientName);
        QVERIFY(!client.interface()->isServiceRegistered("org.freedesktop.portal.Desktop").value());
        startPortal();
    }
    QVERIFY(changes.wait(5000));
    QVERIFY(source.isOn());
    QVERIFY(portal.reads >= 1);
    QDBusConnection(clientName).asyncCall(
        QDBusMessage::createMethodCall("org.pindle.test.Barrier", "/", "org.pindle.test.Barrier", "Ping"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(barrierMark), 10000);
    QVERIFY2(!QFile::exists(mark), "the bus was made to start a portal");

    QDBusConnection::disconnectFromBus(portalName);
    QDBusConnection::disconnectFromBus(clientName);
}

QTEST_MAIN(TestReduceMotion)
#include "tst_reduce_motion.moc"
