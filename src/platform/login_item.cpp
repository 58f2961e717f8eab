#include "platform/login_item.h"

#include "platform/desktop_entries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace pindle {

namespace {

const QString marker = QStringLiteral("X-Pindle-Autostart");

struct EntryKeys
{
    bool ours = false;
    bool hidden = false;
    bool gnomeDisabled = false;
};

EntryKeys readKeys(const QString& path)
{
    const QHash<QString, QString> group = readDesktopEntryGroup(path);
    EntryKeys keys;
    keys.ours = group.value(marker) == QLatin1String("true");
    keys.hidden = group.value(QStringLiteral("Hidden")) == QLatin1String("true");
    keys.gnomeDisabled = group.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false");
    return keys;
}

// A plain file of ours: not a link, and marked.
bool isOurs(const QFileInfo& info)
{
    return !info.isSymLink() && info.isFile() && readKeys(info.filePath()).ours;
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartFolder, QString executablePath)
    : folder_(std::move(autostartFolder)), executable_(std::move(executablePath))
{
    filePath_ = QDir(folder_).filePath(QStringLiteral("pindle.desktop"));
}

XdgAutostartLoginItem XdgAutostartLoginItem::forThisProgram()
{
    // GenericConfigLocation is $XDG_CONFIG_HOME, else ~/.config.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return XdgAutostartLoginItem(QDir(config).filePath(QStringLiteral("autostart")),
                                 QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
}

std::optional<QString> XdgAutostartLoginItem::execArgument(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || hasControlCharacter(path))
        return std::nullopt;
    // Inside double quotes, ", `, $ and \ take a backslash; % is doubled so
    // no part of the path reads as a field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The value is a string too, whose own escapes are undone first: every
    // backslash is written twice.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return quoted;
}

bool XdgAutostartLoginItem::isEnabled() const
{
    const QFileInfo info(filePath_);
    if (!isOurs(info))
        return false;
    const EntryKeys keys = readKeys(filePath_);
    return !keys.hidden && !keys.gnomeDisabled;
}

bool XdgAutostartLoginItem::setEnabled(bool on)
{
    const QFileInfo info(filePath_);
    const bool exists = info.exists() || info.isSymLink();
    if (!on) {
        if (!exists)
            return true;
        // Someone else's entry (or a link) is left alone; Pindle then still
        // opens at login, so the change did not happen.
        if (!isOurs(info))
            return false;
        return QFile::remove(filePath_);
    }

    if (exists && !isOurs(info))
        return false;
    const std::optional<QString> exec = execArgument(executable_);
    if (!exec)
        return false;
    const QFileInfo folder(folder_);
    if (folder.exists() && !folder.isDir())
        return false;
    if (!folder.exists() && !QDir().mkpath(folder_))
        return false;

    // Put together piece by piece: the path must never pass through arg().
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Pindle\nExec=") + *exec
                         + QStringLiteral("\n") + marker + QStringLiteral("=true\n");
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    return file.commit() && isEnabled();
}

} // namespace pindle
