/*
 * Cleans the URL's local path before the trash test, and answers false for an empty one.
 */
#include "screenshots/is_in_trash_folder.h"

#include "platform/file_bookmark.h"

namespace pindle {

bool isInTrashFolder(const QUrl& url)
{
    const QByteArray path = FileBookmark::cleanPath(FileBookmark::localPath(url));
    return !path.isEmpty() && FileBookmark::isInTrash(path);
}

} // namespace pindle
