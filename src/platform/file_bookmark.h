#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace pindle {

// A lasting reference to a file or folder the user chose: its absolute path
// as the file system's own bytes (so a name that is not UTF-8 still
// resolves), with the device and inode the file had when the reference was
// made. Linux cannot find a file by its inode, so a file that was moved or
// renamed is simply gone; a different file at the same path (an editor's
// save-by-replace, a restored copy) is found, and reported as stale so the
// owner can renew the reference.
//
// Plain value; every function here is safe on any thread. Resolving and
// making touch the file system and may block on a slow or hung mount, so
// callers run them off the main thread.
class FileBookmark
{
public:
    FileBookmark() = default;
    FileBookmark(QByteArray path, quint64 device, quint64 inode)
        : path_(std::move(path)), device_(device), inode_(inode)
    {
    }

    // What is known of a file that can be reached now.
    struct Facts
    {
        bool isDirectory = false;
        quint64 device = 0;
        quint64 inode = 0;
    };

    // Reads the facts of the file at an absolute path, following links.
    // Fails (with a sentence for logs) when the file is missing, cannot be
    // read (a folder also needs to be searchable), or is neither a regular
    // file nor a folder (sockets, pipes, devices).
    static Result<Facts, QString> inspect(const QByteArray& absolutePath);

    // A bookmark of the file at an absolute path. The path is cleaned ("."
    // and ".." segments and doubled slashes dropped) but links are not
    // resolved: the bookmark keeps the name the user chose.
    static Result<FileBookmark, QString> make(const QByteArray& absolutePath);

    // The bookmark as opaque bytes, and back; garbage decodes to none.
    QByteArray encoded() const;
    static std::optional<FileBookmark> decode(const QByteArray& bytes);

    const QByteArray& path() const { return path_; }
    quint64 device() const { return device_; }
    quint64 inode() const { return inode_; }
    QUrl url() const { return fileUrl(path_); }

    enum class State {
        unavailable, // nothing there, unreachable, or in a trash folder
        stale,       // a file is there, but not the one bookmarked
        current,     // the very file bookmarked
    };
    State resolve() const;

    friend bool operator==(const FileBookmark&, const FileBookmark&) = default;

    // --- Paths as bytes

    // Drops "." and ".." segments and doubled or trailing slashes, without
    // looking at the file system. An empty or relative path gives empty.
    static QByteArray cleanPath(const QByteArray& absolutePath);
    // The path of a local file URL as the file system's bytes; empty for any
    // other URL. Percent-encoded bytes that are not UTF-8 come back as they
    // were.
    static QByteArray localPath(const QUrl& url);
    // A file URL for a path of bytes, keeping bytes that are not UTF-8.
    static QUrl fileUrl(const QByteArray& path);
    // The last component, for showing (bytes that are not UTF-8 become
    // replacement characters).
    static QString displayName(const QByteArray& path);

    // --- Trash folders

    // Whether a cleaned absolute path lies in a trash folder: a component
    // named ".Trash", ".Trashes" or ".Trash-<uid>" (the trash folders of
    // disks), or inside the home trash.
    static bool isInTrash(const QByteArray& cleanedPath);
    // The home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
    static QByteArray homeTrashFolder();

    // --- Volumes

    // The UUID of the file system on a device (from /dev/disk/by-uuid); none
    // for file systems without one (tmpfs, overlays, network mounts).
    static std::optional<QString> volumeUuid(quint64 device);

private:
    QByteArray path_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
};

} // namespace pindle
