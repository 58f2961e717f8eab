/*
 * Asks the desktop portal for a colour over D-Bus and hands the result to one callback. pick()
 * subscribes to the request's Response signal, then sends the call; the method reply merely tells
 * whether the portal accepted, and the colour comes later through response(). Every outcome passes
 * through finish(), which undoes the subscription and the service watch before it calls back. A
 * stored done_ marks a pick in progress, and handlers that run after it was emptied do nothing.
 */
#include "platform/portal_color_picker.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QUuid>

namespace pindle {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The portal's colour: a structure of three doubles, red, green and blue.
std::optional<QColor> colorFrom(const QVariant& value)
{
    // Structures arrive still packed in a QDBusArgument; the signature is checked before
    // unpacking, because reading other types as doubles would give a meaningless colour.
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(ddd)"))
        return std::nullopt;
    double red = 0;
    double green = 0;
    double blue = 0;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

} // namespace

PortalColorPicker::PortalColorPicker(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), connection_(connection)
{
}

PortalColorPicker::~PortalColorPicker()
{
    // A pick still open is dropped without calling its callback.
    stopListening();
}

void PortalColorPicker::pick(Done done)
{
    // While a pick is open a further one is ignored, and its callback is never called.
    if (done_ || !done)
        return;
    done_ = std::move(done);
    if (!connection_.isConnected()) {
        finish(Outcome::unavailable);
        return;
    }

    // The request object's path is made of our unique bus name and a token
    // of our own, so we can listen before calling.
    const QString token = QStringLiteral("pindle") + QUuid::createUuid().toString(QUuid::Id128);
    QString sender = connection_.baseService();
    // The leading colon goes and dots become underscores, as neither is allowed in an object path:
    // ":1.42" gives "1_42", and the path ends in /request/1_42/ and the token.
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    listen(portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);

    // If the portal leaves the bus while the user is picking, no Response will follow; this ends
    // the pick instead of leaving it open for good.
    watcher_ = new QDBusServiceWatcher(portalService, connection_, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { finish(Outcome::cancelled); });

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("PickColor"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, callTimeLimitMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        // The Response or the loss of the service may have ended the pick before this reply was
        // handled.
        if (!done_)
            return;
        if (reply.isError()) {
            finish(Outcome::unavailable);
            return;
        }
        // Portals older than the token convention choose the path themselves.
        if (reply.value().path() != requestPath_)
            listen(reply.value().path());
    });
}

void PortalColorPicker::response(uint code, const QVariantMap& results)
{
    if (!done_)
        return;
    switch (code) {
    case 0:
        // Success without a readable colour falls through to unavailable.
        if (const std::optional<QColor> color = colorFrom(results.value(QStringLiteral("color")))) {
            finish(Outcome::picked, *color);
            return;
        }
        finish(Outcome::unavailable);
        return;
    case 1:
        finish(Outcome::cancelled);
        return;
    default:
        // The portal could not pick here (a backend without a picker).
        finish(Outcome::unavailable);
        return;
    }
}

void PortalColorPicker::listen(const QString& path)
{
    // One path is listened to at a time; moving to the portal's own path drops the agreed one.
    stopListening();
    requestPath_ = path;
    connection_.connect(portalService, requestPath_, requestInterface, QStringLiteral("Response"), this,
                        SLOT(response(uint, QVariantMap)));
}

void PortalColorPicker::stopListening()
{
    if (requestPath_.isEmpty())
        return;
    // The arguments must equal those given to connect(), or the subscription stays.
    connection_.disconnect(portalService, requestPath_, requestInterface, QStringLiteral("Response"), this,
                           SLOT(response(uint, QVariantMap)));
    requestPath_.clear();
}

void PortalColorPicker::finish(Outcome outcome, QColor color)
{
    stopListening();
    if (watcher_) {
        // Deleted later, since finish() may be running inside this watcher's own signal.
        watcher_->deleteLater();
        watcher_ = nullptr;
    }
    // Emptied before the call, so the callback can start a new pick at once and a second finish()
    // calls nobody.
    if (Done done = std::exchange(done_, {}))
        done(outcome, color);
}

} // namespace pindle
