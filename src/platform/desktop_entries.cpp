#include "platform/desktop_entries.h"

#include <QFile>
#include <QFileInfo>

namespace pindle {

namespace {

struct MainGroup
{
    bool found = false;
    QString name;
    QString type;
    QString startupWmClass;
};

MainGroup readMainGroup(const QString& path)
{
    MainGroup group;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return group;
    bool inMainGroup = false;
    // A desktop file is a few kilobytes; a huge one is no desktop file.
    constexpr qint64 lineLimit = 4096;
    constexpr int linesLimit = 5000;
    for (int lines = 0; !file.atEnd() && lines < linesLimit; ++lines) {
        const QString line = QString::fromUtf8(file.readLine(lineLimit)).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            group.found = group.found || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        if (line.startsWith(QLatin1String("Name=")))
            group.name = line.mid(5).trimmed();
        else if (line.startsWith(QLatin1String("Type=")))
            group.type = line.mid(5).trimmed();
        else if (line.startsWith(QLatin1String("StartupWMClass=")))
            group.startupWmClass = line.mid(15);
    }
    return group;
}

} // namespace

DesktopEntryName readDesktopEntryName(const QString& path, QString* startupWmClass)
{
    const MainGroup group = readMainGroup(path);
    if (startupWmClass)
        *startupWmClass = group.startupWmClass;
    return {QFileInfo(path).completeBaseName(), group.name};
}

std::optional<DesktopEntryName> readApplicationEntry(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.suffix() != QLatin1String("desktop") || info.completeBaseName().isEmpty())
        return std::nullopt;
    const MainGroup group = readMainGroup(path);
    if (!group.found || group.type != QLatin1String("Application"))
        return std::nullopt;
    return DesktopEntryName{info.completeBaseName(), group.name};
}

} // namespace pindle
