/*
 * Turns opening at login on and off through a desktop file in the autostart folder. setEnabled()
 * writes the entry with a command built by execValue(), then reads it back through execCommand(),
 * so these two must stay exact opposites for the program's path. A marker key tells the program's
 * own entry from others, and only a marked plain file is replaced or removed. Nothing is
 * remembered between calls: isEnabled() reads the file each time.
 */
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

// Written by setEnabled() and looked for by readKeys(). With a different key, entries written
// earlier would count as someone else's.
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
    // A missing key reads as an empty text, so all three flags stay false unless the exact
    // lower-case word is there.
    EntryKeys keys;
    keys.ours = group.value(marker) == QLatin1String("true");
    keys.hidden = group.value(QStringLiteral("Hidden")) == QLatin1String("true");
    keys.gnomeDisabled = group.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false");
    return keys;
}

// A plain file of ours: not a link, and marked.
bool isOurs(const QFileInfo& info)
{
    // isFile() follows links, so the link test is needed to keep a link to a marked file from
    // passing.
    return !info.isSymLink() && info.isFile() && readKeys(info.filePath()).ours;
}

bool hasControlCharacter(const QString& text)
{
    // A line break in the path would end the Exec line and begin another one in the entry.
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

// Quotes a path as one argument of an Exec line, or gives nothing for a path that is empty,
// relative or holds control characters. The order matters: the quoting backslashes go in first and
// are then doubled with the rest. The path /opt/a$b becomes "/opt/a\$b" and finally "/opt/a\\$b",
// quotes included.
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

std::optional<QString> XdgAutostartLoginItem::execValue(const QString& path)
{
    const std::optional<QString> argument = execArgument(path);
    if (!argument)
        return std::nullopt;
    // Run through env, a path with a percent sign becomes an argument, and the first word of the
    // command stays free of percent signs, which setEnabled() insists on when it reads the entry
    // back.
    if (path.contains(QLatin1Char('%')))
        return QStringLiteral("env ") + *argument;
    return argument;
}

// Undoes execValue() in three passes: string escapes, then quoting, then doubled percent signs.
// The value "/opt/a\\$b" becomes "/opt/a\$b" and then the single argument /opt/a$b. Gives nothing
// for a value it cannot read without doubt.
std::optional<QStringList> XdgAutostartLoginItem::execCommand(const QString& value)
{
    // The escapes of a string value.
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is. An unknown
        // escape keeps its backslash too.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == QLatin1Char('s'))
            text += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            text += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            text += QLatin1Char('\\');
        else
            text += QLatin1Char('\\') + QString(next);
    }
    // The quoting, then the field codes of each argument.
    const QString escapedInQuotes = QStringLiteral("\"`$\\");
    QStringList arguments;
    QString current;
    bool quoted = false;
    // Tells an empty quoted argument, which counts, from a run of spaces, which adds none.
    bool started = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a backslash escapes only these four characters. One of them standing
            // bare, other than the closing quote, makes the value unreadable.
            if (c == QLatin1Char('\\') && i + 1 < text.size() && escapedInQuotes.contains(text[i + 1]))
                current += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                return std::nullopt;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            started = true;
        } else if (c == QLatin1Char(' ')) {
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    // The closing quote never came, so where the argument ends is unknown.
    if (quoted)
        return std::nullopt;
    if (started)
        arguments << current;
    // Done after the split, on finished arguments: 50%% becomes 50%, while a single percent sign
    // makes the whole value unreadable.
    for (QString& argument : arguments) {
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] != QLatin1Char('%')) {
                expanded += argument[i];
            } else if (i + 1 < argument.size() && argument[i + 1] == QLatin1Char('%')) {
                expanded += QLatin1Char('%');
                ++i;
            } else {
                return std::nullopt; // ours never holds a field code
            }
        }
        argument = expanded;
    }
    return arguments;
}

bool XdgAutostartLoginItem::isEnabled() const
{
    const QFileInfo info(filePath_);
    if (!isOurs(info))
        return false;
    const EntryKeys keys = readKeys(filePath_);
    // An entry can be there and still be switched off by either of these keys.
    return !keys.hidden && !keys.gnomeDisabled;
}

bool XdgAutostartLoginItem::setEnabled(bool on)
{
    const QFileInfo info(filePath_);
    // exists() follows links and is false for a link whose target is gone, so links are asked
    // about separately.
    const bool exists = info.exists() || info.isSymLink();
    if (!on) {
        // Nothing there already means off, so this is a success.
        if (!exists)
            return true;
        // Someone else's entry (or a link) is left alone; Pindle then still
        // opens at login, so the change did not happen.
        if (!isOurs(info))
            return false;
        return QFile::remove(filePath_);
    }

    // An entry of ours is written anew as a whole, which also drops a Hidden or GNOME key that had
    // switched it off.
    if (exists && !isOurs(info))
        return false;
    // Comes before any change on disk, so a path that cannot be written as a command leaves
    // everything as it was.
    const std::optional<QString> exec = execValue(executable_);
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
    // The text goes to a temporary file that replaces the entry only at commit(), so a failed
    // write leaves the old entry whole. commit() also reports an earlier write error, which is why
    // write() is not checked.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (!file.commit())
        return false;
    // Read back: on only when a desktop would run exactly this program.
    const std::optional<QStringList> command =
        execCommand(readDesktopEntryGroup(filePath_).value(QStringLiteral("Exec")));
    // The program is the last argument, whether or not env stands before it. If the command reads
    // back differently, the entry is removed rather than left to start something else.
    if (!command || command->isEmpty() || command->last() != executable_
        || command->front().contains(QLatin1Char('%'))) {
        QFile::remove(filePath_);
        return false;
    }
    // Asks the file once more, so success also means that the marker was found and no key switches
    // the entry off.
    return isEnabled();
}

} // namespace pindle
