#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pindle {

// A lasting reference to a file or folder the user chose: its absolute path
// with the device and inode it had then, kept as bytes in the settings. It
// resolves while something is at the path; when that something is not the
// same file any more (moved away and another put in its place, restored
// from a backup) the reference is stale and the caller makes a new one.
struct FileBookmark
{
    QString path;
    quint64 device = 0;
    quint64 inode = 0;

    // None when nothing is at the path.
    static std::optional<FileBookmark> create(const QString& path);
    QByteArray toBytes() const;
    // None for bytes that are not a bookmark.
    static std::optional<FileBookmark> fromBytes(const QByteArray& bytes);

    struct Resolved
    {
        QString path;
        bool stale = false;
    };
    // None when nothing is at the path any more.
    std::optional<Resolved> resolve() const;
};

} // namespace pindle
