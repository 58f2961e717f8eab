/*
 * Reads desktop files line by line into a hash of the main group's keys, from which the two
 * readers below take the id, name and window class. The id comes from the file name, so it is
 * known even when the contents cannot be read.
 */
#include "platform/desktop_entries.h"

#include <QFile>
#include <QFileInfo>

namespace pindle {

QHash<QString, QString> readDesktopEntryGroup(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inMainGroup = false;
    // A line longer than this is read on in pieces, each counted as a line of its own.
    constexpr qint64 lineLimit = 4096;
    constexpr int linesLimit = 5000;
    for (int lines = 0; !file.atEnd() && lines < linesLimit; ++lines) {
        const QString line = QString::fromUtf8(file.readLine(lineLimit)).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            // The empty key marks the group as present even without entries; no line can produce
            // it, since a key needs text before its equals sign.
            if (inMainGroup)
                keys.insert(QString(), QString()); // the group is there
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Only the first equals sign splits, so A=b=c gives A the value b=c. A repeated key keeps
        // its last value.
        if (inMainGroup && equals > 0)
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

DesktopEntryName readDesktopEntryName(const QString& path, QString* startupWmClass)
{
    const QHash<QString, QString> group = readDesktopEntryGroup(path);
    if (startupWmClass)
        *startupWmClass = group.value(QStringLiteral("StartupWMClass"));
    return {QFileInfo(path).completeBaseName(), group.value(QStringLiteral("Name"))};
}

std::optional<DesktopEntryName> readApplicationEntry(const QString& path)
{
    const QFileInfo info(path);
    // Only the last suffix is cut: org.example.app.desktop has the id org.example.app.
    if (!info.isFile() || info.suffix() != QLatin1String("desktop") || info.completeBaseName().isEmpty())
        return std::nullopt;
    const QHash<QString, QString> group = readDesktopEntryGroup(path);
    if (group.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;
    return DesktopEntryName{info.completeBaseName(), group.value(QStringLiteral("Name"))};
}

} // namespace pindle
