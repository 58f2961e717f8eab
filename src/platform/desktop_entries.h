#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace pindle {

// What Pindle reads of an application's desktop file: its id and its name.
// Nothing else of the file is ever read (least of all Exec: a chosen file is
// outside input and is never run).
struct DesktopEntryName
{
    QString id;   // the file name without ".desktop"
    QString name; // "Name=" of the [Desktop Entry] group; empty when missing
};

// The keys and values of a desktop file's [Desktop Entry] group, as they
// stand (no escapes undone, no localised keys merged). Read with limits: a
// huge file is no desktop file. Empty when the file cannot be read.
QHash<QString, QString> readDesktopEntryGroup(const QString& path);

// Reads "Name=" (and, when asked, "StartupWMClass=") of the [Desktop Entry]
// group. Desktop files are not INI files in QSettings' sense (no escapes,
// lists with ';'). A file that cannot be read gives its id alone.
DesktopEntryName readDesktopEntryName(const QString& path, QString* startupWmClass = nullptr);

// The file's id and name when it is an application's desktop file: a
// ".desktop" file whose [Desktop Entry] group says Type=Application. Nothing
// for any other file.
std::optional<DesktopEntryName> readApplicationEntry(const QString& path);

} // namespace pindle
