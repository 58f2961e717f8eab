/*
 * Turns logind's sleep signal into a callback: the constructor subscribes on the system bus and
 * keeps whether that worked, and the slot passes on only the end of a sleep.
 */
#include "platform/system_wake_watch.h"

#include "platform/logging.h"

#include <QDBusConnection>

namespace pindle {

SystemWakeWatch::SystemWakeWatch(std::function<void()> woke, QObject* parent) : QObject(parent), woke_(std::move(woke))
{
    QDBusConnection bus = QDBusConnection::systemBus();
    listening_ = bus.isConnected()
                 && bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                this, SLOT(prepareForSleep(bool)));
    if (!listening_)
        qCInfo(lcLaunch) << "No logind on the system bus: waking from sleep is not heard of";
}

void SystemWakeWatch::prepareForSleep(bool sleeping)
{
    // logind sends true before the machine sleeps and false after it wakes. Calling an empty
    // std::function would throw.
    if (!sleeping && woke_)
        woke_();
}

} // namespace pindle
