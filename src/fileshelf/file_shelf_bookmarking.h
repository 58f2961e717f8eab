#pragma once

#include "fileshelf/file_shelf_item.h"
#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <optional>

class QMimeData;

namespace pindle {

// The shelf's way to keep lasting references to files. Every operation may
// touch the file system and is called off the main thread; implementations
// hold no state that calls share, so they are safe on any thread.
class FileShelfBookmarking
{
public:
    virtual ~FileShelfBookmarking() = default;

    // A bookmark of the file at the URL, or why there is none.
    virtual Result<QByteArray, QString> makeBookmark(const QUrl& url) const = 0;
    // Where the bookmarked file is now; never fails: a file that is gone,
    // in a trash folder or unreachable is unavailable.
    virtual FileShelfResolution resolve(const QByteArray& bookmark) const = 0;
    // The facts of the file at the URL, or why they cannot be read.
    virtual Result<FileShelfFileInfo, QString> fileInfo(const QUrl& url) const = 0;
    // Access to a file outside the program's own folders. Linux needs no
    // such step: the system's bookmarks always answer true and do nothing.
    virtual bool startAccessing(const QUrl& url) const = 0;
    virtual void stopAccessing(const QUrl& url) const = 0;
    // Adds to an identity read back from shelf.json what its entry's
    // bookmark records and the file does not keep there (the path's own
    // bytes, the device). Reads no file, so it may run on the main thread.
    virtual void completeIdentity(FileShelfIdentity& identity, const QByteArray& bookmark) const
    {
        Q_UNUSED(identity)
        Q_UNUSED(bookmark)
    }
};

// The system's bookmarks: the file's path with its device and inode.
class SystemFileShelfBookmarks final : public FileShelfBookmarking
{
public:
    Result<QByteArray, QString> makeBookmark(const QUrl& url) const override;
    FileShelfResolution resolve(const QByteArray& bookmark) const override;
    Result<FileShelfFileInfo, QString> fileInfo(const QUrl& url) const override;
    bool startAccessing(const QUrl&) const override { return true; }
    void stopAccessing(const QUrl&) const override {}
    void completeIdentity(FileShelfIdentity& identity, const QByteArray& bookmark) const override;
};

// Whether a drag or the clipboard holds at least one local file.
bool pasteboardHasFileURLs(const QMimeData& data);
// The local files among the URLs of a drag or the clipboard (text/uri-list),
// in their order; web links and other URLs are left out.
QList<QUrl> fileURLsOnPasteboard(const QMimeData& data);
// How a drop of files whose source allows `allowed` is answered: a link when
// it may (the files stay where they are), else a copy; a source that only
// lets them be moved away is refused.
std::optional<Qt::DropAction> fileDropAction(Qt::DropActions allowed);

} // namespace pindle
