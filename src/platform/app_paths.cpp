/*
 * Works out the folders and files Pindle uses from the XDG locations, the environment and the user
 * database. Each call computes its answer afresh and creates nothing on disk. The XDG-based
 * functions return an empty string when there is no usable place, so test for that before
 * appending a name.
 */
#include "platform/app_paths.h"

#include <QDir>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace pindle::AppPaths {

namespace {

QString subfolder(QStandardPaths::StandardLocation location)
{
    const QString base = QStandardPaths::writableLocation(location);
    // A relative base would shift with the working directory, so it counts as none.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return {};
    return QDir::cleanPath(base + QStringLiteral("/Pindle"));
}

} // namespace

QString dataFolder()
{
    return subfolder(QStandardPaths::GenericDataLocation);
}

QString configFolder()
{
    return subfolder(QStandardPaths::GenericConfigLocation);
}

QString runtimeFolder()
{
    const QByteArray value = qgetenv("XDG_RUNTIME_DIR");
    if (value.isEmpty() || !value.startsWith('/'))
        return {};
    return QDir::cleanPath(QString::fromLocal8Bit(value));
}

QString privateDataFolder()
{
    const QString data = dataFolder();
    if (!data.isEmpty())
        return data;
    const QString runtime = runtimeFolder();
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/Pindle");
}

QString settingsFile()
{
    const QString folder = configFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/settings.json");
}

QString userHomeFolder()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A return of 0 with a null result means the user has no entry. pw_dir points into buffer, so
    // it is copied before returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result
        && result->pw_dir && result->pw_dir[0] == '/')
        return QString::fromLocal8Bit(result->pw_dir);
    return QDir::homePath();
}

} // namespace pindle::AppPaths

namespace pindle::AppPaths {

QString agentsHomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return QDir::cleanPath(QString::fromLocal8Bit(home));
    return userHomeFolder();
}

} // namespace pindle::AppPaths
