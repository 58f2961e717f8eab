#include "platform/reduce_motion.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace pindle {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.gnome.desktop.interface");
const QString key = QStringLiteral("enable-animations");

// The portal wraps its answer in one or two variants depending on its
// version; dig down to the Boolean.
std::optional<bool> boolean(QVariant value)
{
    for (int depth = 0; depth < 3; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else
            break;
    }
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    return std::nullopt;
}

} // namespace

ReduceMotion& ReduceMotion::shared()
{
    static ReduceMotion* instance = [] {
        auto* source = new ReduceMotion;
        source->followPortal(QDBusConnection::sessionBus());
        return source;
    }();
    return *instance;
}

ReduceMotion::ReduceMotion() = default;

ReduceMotion::ReduceMotion(const QDBusConnection& bus)
{
    followPortal(bus);
}

bool ReduceMotion::currentValue() const
{
    if (override_)
        return *override_;
    if (portalAnimationsEnabled_)
        return !*portalAnimationsEnabled_;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !desktopThemeReportsEffects())
        return false;
    return !QApplication::isEffectEnabled(Qt::UI_General);
}

bool ReduceMotion::desktopThemeReportsEffects()
{
    // Qt's effects switch is off wherever the desktop's theme tells Qt
    // nothing about animations (a bare window manager, most desktops): only
    // Plasma's theme hands Qt its own animation setting. Elsewhere the
    // switch would ask every user for less motion.
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toUpper();
    return desktop.split(':').contains("KDE");
}

bool ReduceMotion::isOn() const
{
    return currentValue();
}

void ReduceMotion::setOverride(std::optional<bool> reduceMotion)
{
    const bool before = currentValue();
    override_ = reduceMotion;
    if (currentValue() != before)
        Q_EMIT changed();
}

void ReduceMotion::setPortalAnimationsEnabled(std::optional<bool> enabled)
{
    const bool before = currentValue();
    portalAnimationsEnabled_ = enabled;
    if (currentValue() != before)
        Q_EMIT changed();
}

void ReduceMotion::followPortal(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return;
    QDBusConnection(bus).connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                                 SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    // A portal that starts later (with the desktop, or for another app) is
    // asked then.
    auto* watcher = new QDBusServiceWatcher(portalService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this, bus] { readPortal(bus); });
    // Asking the bus who owns a name starts nothing.
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << portalService;
    auto* asked = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(hasOwner, 2000), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this, bus](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<bool> owned = *w;
        if (owned.isValid() && owned.value())
            readPortal(bus);
    });
}

void ReduceMotion::readPortal(const QDBusConnection& bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    // Should the portal have gone meanwhile, it is not started again.
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // No portal, or a desktop without the setting: Qt's switch decides.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        if (const auto enabled = boolean(reply.arguments().constFirst()))
            setPortalAnimationsEnabled(*enabled);
    });
}

void ReduceMotion::portalSettingChanged(const QString& changedGroup, const QString& changedKey, const QDBusVariant& value)
{
    if (changedGroup != group || changedKey != key)
        return;
    if (const auto enabled = boolean(QVariant::fromValue(value)))
        setPortalAnimationsEnabled(*enabled);
}

} // namespace pindle
