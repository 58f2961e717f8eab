/*
 * Writes a bus configuration into a temporary folder, runs dbus-daemon on it and reads the address
 * from its output.
 */
#include "support/private_bus.h"

#include <QFile>

namespace pindle::testing {

PrivateBus::~PrivateBus()
{
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished();
    }
}

bool PrivateBus::start(const QString& serviceFolder)
{
    if (!folder_.isValid())
        return false;
    const QString config = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Both places are filled in one arg() call, so a percent sign in a path is not taken for
    // another placeholder. Without a service folder, %2 becomes nothing.
    file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
%2  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                   .arg(folder_.path(), serviceFolder.isEmpty()
                                            ? QString()
                                            : QStringLiteral("  <servicedir>%1</servicedir>\n").arg(serviceFolder))
                   .toUtf8());
    // Closing writes out the buffered text before the daemon reads it.
    file.close();

    // With --nofork the daemon stays the process that QProcess started, so the destructor's kill()
    // reaches it.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // The printed address is also the sign that the bus is up.
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
        return false;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
}

} // namespace pindle::testing
