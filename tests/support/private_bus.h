#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace pindle::testing {

// A D-Bus session bus of the test's own. Its configuration names no service
// folders of the system, so nothing installed is ever started on demand: a
// machine with a desktop installed (xdg-desktop-portal, a power manager)
// would otherwise answer in place of the test's fake services. A test may
// give a folder of its own service files.
class PrivateBus
{
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the bus, with the services that `serviceFolder` describes
    // started on demand; false when dbus-daemon is missing or fails to start.
    bool start(const QString& serviceFolder = {});
    // The bus's address, for QDBusConnection::connectToBus.
    const QString& address() const { return address_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

} // namespace pindle::testing
