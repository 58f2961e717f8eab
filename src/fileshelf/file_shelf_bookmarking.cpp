/*
 * Turns file URLs into bookmark bytes and back, reads the facts that identify a file, and picks
 * local files out of a drag or the clipboard. Making a bookmark and reading facts both start from
 * the same cleaned byte path, where empty means the URL is refused as not local.
 */
#include "fileshelf/file_shelf_bookmarking.h"

#include "platform/file_bookmark.h"

#include <QMimeData>

namespace pindle {

namespace {

QByteArray cleanLocalPath(const QUrl& url)
{
    return FileBookmark::cleanPath(FileBookmark::localPath(url));
}

} // namespace

Result<QByteArray, QString> SystemFileShelfBookmarks::makeBookmark(const QUrl& url) const
{
    using R = Result<QByteArray, QString>;
    const QByteArray path = cleanLocalPath(url);
    if (path.isEmpty())
        return R::failure(QStringLiteral("not a local file"));
    const auto bookmark = FileBookmark::make(path);
    if (!bookmark)
        return R::failure(bookmark.error());
    return bookmark->encoded();
}

FileShelfResolution SystemFileShelfBookmarks::resolve(const QByteArray& bookmark) const
{
    // Bytes that don't decode give the same answer as a file that is gone, so callers handle one
    // case.
    const std::optional<FileBookmark> decoded = FileBookmark::decode(bookmark);
    if (!decoded)
        return FileShelfResolution::unavailable();
    switch (decoded->resolve()) {
    case FileBookmark::State::unavailable:
        return FileShelfResolution::unavailable();
    // A stale bookmark still yields a URL; only the second argument sets it apart from a current
    // one.
    case FileBookmark::State::stale:
        return FileShelfResolution::found(decoded->url(), true);
    case FileBookmark::State::current:
        return FileShelfResolution::found(decoded->url(), false);
    }
    // Reached only by a value outside the three states; it keeps every path returning a result.
    return FileShelfResolution::unavailable();
}

Result<FileShelfFileInfo, QString> SystemFileShelfBookmarks::fileInfo(const QUrl& url) const
{
    using R = Result<FileShelfFileInfo, QString>;
    const QByteArray path = cleanLocalPath(url);
    if (path.isEmpty())
        return R::failure(QStringLiteral("not a local file"));
    const auto facts = FileBookmark::inspect(path);
    if (!facts)
        return R::failure(facts.error());
    FileShelfFileInfo info;
    info.name = FileBookmark::displayName(path);
    info.isDirectory = facts->isDirectory;
    info.identity.volume = FileBookmark::volumeUuid(facts->device);
    info.identity.fileID = facts->inode;
    info.identity.path = QString::fromUtf8(path);
    // The text form above turns bytes that aren't valid UTF-8, such as 0xFF, into replacement
    // characters, so the raw bytes are kept beside it.
    info.identity.nativePath = path;
    info.identity.device = facts->device;
    return info;
}

void SystemFileShelfBookmarks::completeIdentity(FileShelfIdentity& identity, const QByteArray& bookmark) const
{
    // Paths are compared as text because that is the form the identity holds; the inode is
    // compared only when the identity has a file ID. On a mismatch the identity stays untouched.
    const std::optional<FileBookmark> decoded = FileBookmark::decode(bookmark);
    // Only a bookmark made together with this identity speaks for it.
    if (!decoded || QString::fromUtf8(decoded->path()) != identity.path
        || (identity.fileID && *identity.fileID != decoded->inode()))
        return;
    identity.nativePath = decoded->path();
    identity.device = decoded->device();
}

bool pasteboardHasFileURLs(const QMimeData& data)
{
    return !fileURLsOnPasteboard(data).isEmpty();
}

QList<QUrl> fileURLsOnPasteboard(const QMimeData& data)
{
    QList<QUrl> files;
    if (!data.hasUrls())
        return files;
    // Repeated URLs stay in the list.
    for (const QUrl& url : data.urls()) {
        if (!FileBookmark::localPath(url).isEmpty())
            files.append(url);
    }
    return files;
}

std::optional<Qt::DropAction> fileDropAction(Qt::DropActions allowed)
{
    if (allowed.testFlag(Qt::LinkAction))
        return Qt::LinkAction;
    if (allowed.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    return std::nullopt;
}

} // namespace pindle
