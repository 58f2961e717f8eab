// Picking a colour through the desktop portal, against a stand-in portal on
// a private bus: the call, the Response signal on the agreed request path,
// and each way it can end.

#include "platform/portal_color_picker.h"
#include "support/private_bus.h"

#include <QtTest>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
using namespace pindle;
using Outcome = PortalColorPicker::Outcome;

// Needed for the outcome column of the test table, which keeps its values in QVariants.
Q_DECLARE_METATYPE(pindle::PortalColorPicker::Outcome)

namespace {

// The colour as it goes over the bus: three doubles from 0 to 1 in one structure.
struct PortalColour
{
    double red = 0;
    double green = 0;
    double blue = 0;
};

// The begin and end calls wrap the doubles in one D-Bus structure, (ddd). Without them they would
// be three separate values.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalColour& colour)
{
    argument.beginStructure();
    argument << colour.red << colour.green << colour.blue;
    argument.endStructure();
    return argument;
}

// Reads in the order in which the other operator writes. The test only sends colours, but
// registering the type takes both directions.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalColour& colour)
{
    argument.beginStructure();
    argument >> colour.red >> colour.green >> colour.blue;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro specialises a Qt template and has to stand at global scope, so the unnamed namespace
// is closed before it and opened again after it. QVariant::fromValue below depends on it.
Q_DECLARE_METATYPE(PortalColour)

namespace {

// Answers PickColor, then sends the Response the test chose on the request
// path that the caller's token names.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    uint response = 0;
    bool refuse = false;
    // Keeps the path of the last request, so a test can check where the Response was sent.
    QString requestPath;

public Q_SLOTS:
    QDBusObjectPath PickColor(const QString&, const QVariantMap& options)
    {
        // An error reply ends the call here: no Response follows, and the empty path returned is
        // not sent.
        if (refuse) {
            sendErrorReply(QDBusError::UnknownMethod, "No such method");
            return {};
        }
        // The caller's unique bus name becomes part of a path, which may hold neither colons nor
        // dots: ":1.42" turns into "1_42".
        QString sender = message().service();
        sender.remove(0, 1).replace('.', '_');
        // The caller can work out the same path from its own name and token, and so can listen for
        // the Response before it calls.
        requestPath = "/org/freedesktop/portal/desktop/request/" + sender + "/" + options.value("handle_token").toString();
        QDBusMessage signal =
            QDBusMessage::createSignal(requestPath, "org.freedesktop.portal.Request", "Response");
        QVariantMap results;
        // A colour comes only with response 0. The other responses carry an empty map.
        if (response == 0)
            results.insert("color", QVariant::fromValue(PortalColour{0.2, 0.4, 0.6}));
        signal << response << results;
        // The connection is available only while the call is being handled, so the timer's
        // function takes a copy.
        QDBusConnection bus = connection();
        // The reply goes out when this slot returns. Waiting for the next turn of the event loop
        // puts the signal after it.
        QTimer::singleShot(0, this, [bus, signal]() mutable { bus.send(signal); });
        return QDBusObjectPath(requestPath);
    }
};

} // namespace

class PortalColorPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void endsAsThePortalAnswers_data();
    void endsAsThePortalAnswers();
    void withoutAPortalItIsUnavailable();

private:
    // Runs one pick to its end on the given bus and returns the outcome with the colour.
    QPair<Outcome, QColor> pick(const QDBusConnection& bus);

    pindle::testing::PrivateBus bus_;
    QString address_;
    FakePortal portal_;
};

void PortalColorPickerTest::initTestCase()
{
    // QtDBus must know how to write the type before the first colour is sent inside a variant.
    qDBusRegisterMetaType<PortalColour>();
    if (!bus_.start())
        QSKIP("dbus-daemon is not installed");
    address_ = bus_.address();
    QDBusConnection services = QDBusConnection::connectToBus(address_, "portal");
    QVERIFY(services.isConnected());
    QVERIFY(services.registerObject("/org/freedesktop/portal/desktop", &portal_, QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is exported, so whoever finds the name also finds the
    // object.
    QVERIFY(services.registerService("org.freedesktop.portal.Desktop"));
}

void PortalColorPickerTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus("portal");
    QDBusConnection::disconnectFromBus("client");
}

QPair<Outcome, QColor> PortalColorPickerTest::pick(const QDBusConnection& bus)
{
    PortalColorPicker picker(bus);
    // Empty until the callback has run, which is what the wait below looks for.
    std::optional<QPair<Outcome, QColor>> result;
    picker.pick([&](Outcome outcome, QColor color) { result.emplace(outcome, color); });
    // On failure the QtTest macros return without a value, which does not compile in a function
    // that returns a pair. The lambda returns nothing and is called at once.
    [&] {
        QTRY_VERIFY(result.has_value());
        QVERIFY2(!picker.isPicking(), "the picker is free again");
    }();
    // The fallback counts only when the wait ran out, and by then the test is already marked as
    // failed.
    return result.value_or(QPair<Outcome, QColor>{Outcome::unavailable, {}});
}

void PortalColorPickerTest::endsAsThePortalAnswers_data()
{
    QTest::addColumn<uint>("response");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QColor>("color");

    QTest::newRow("picked") << 0u << false << Outcome::picked << QColor::fromRgbF(0.2f, 0.4f, 0.6f);
    QTest::newRow("cancelled by the user") << 1u << false << Outcome::cancelled << QColor();
    QTest::newRow("the portal could not pick") << 2u << false << Outcome::unavailable << QColor();
    // The response of 0 is never sent in this row, because the call itself is refused.
    QTest::newRow("a portal without a colour picker") << 0u << true << Outcome::unavailable << QColor();
}

void PortalColorPickerTest::endsAsThePortalAnswers()
{
    QFETCH(uint, response);
    QFETCH(bool, refuse);
    QFETCH(Outcome, outcome);
    QFETCH(QColor, color);

    // Both fields are set for every row, since portal_ keeps what the row before it left there.
    portal_.response = response;
    portal_.refuse = refuse;
    const auto [gotOutcome, gotColor] = pick(QDBusConnection::connectToBus(address_, "client"));
    QCOMPARE(gotOutcome, outcome);
    if (outcome == Outcome::picked) {
        // Compares eight bits for each channel, here 51, 102 and 153, so small differences between
        // float and double do not matter.
        QCOMPARE(gotColor.rgb(), color.rgb());
        QVERIFY(portal_.requestPath.startsWith("/org/freedesktop/portal/desktop/request/"));
    }
}

void PortalColorPickerTest::withoutAPortalItIsUnavailable()
{
    // No bus at all.
    const QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "none");
    QCOMPARE(pick(none).first, Outcome::unavailable);

    // A bus on which nobody owns the portal's name.
    QDBusConnection services = QDBusConnection::connectToBus(address_, "portal");
    // The object stays exported, but without an owner for the name the call reaches nobody, and
    // this bus can start no service to take it.
    QVERIFY(services.unregisterService("org.freedesktop.portal.Desktop"));
    QCOMPARE(pick(QDBusConnection::connectToBus(address_, "client")).first, Outcome::unavailable);
    // Gives the name back, so a test that runs after this one finds the portal again.
    QVERIFY(services.registerService("org.freedesktop.portal.Desktop"));
}

QTEST_GUILESS_MAIN(PortalColorPickerTest)
#include "tst_portal_color_picker.moc"
