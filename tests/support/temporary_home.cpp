/*
 * Points a child program's home and XDG folders into one temporary folder and lists what it left
 * there. The paths are only named here, not created.
 */
#include "support/temporary_home.h"

#include <QDir>
#include <QDirIterator>

namespace pindle::testing {

TemporaryHome::TemporaryHome() = default;

QString TemporaryHome::dataFolder() const
{
    // Must stay below the XDG_DATA_HOME that environment() sets, or tests would look in the wrong
    // place.
    return dir_.path() + QStringLiteral("/data/Pindle");
}

QProcessEnvironment TemporaryHome::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XCTestConfigurationFilePath"));
    environment.insert(QStringLiteral("HOME"), dir_.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.path() + QStringLiteral("/cache"));
    // The runtime folder holds a lock too: programs of other tests, each in
    // a home of its own, never meet there.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path() + QStringLiteral("/runtime"));
    // Qt then logs to standard error even when that is not a terminal, so the test can capture it.
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    return environment;
}

QStringList TemporaryHome::entries() const
{
    QStringList result;
    // Hidden and System also bring in dot files, pipes and dangling links.
    QDirIterator it(dir_.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(dir_.path());
    while (it.hasNext())
        result.append(base.relativeFilePath(it.next()));
    // Directory order is not fixed, so sorting makes lists comparable.
    result.sort();
    return result;
}

} // namespace pindle::testing
