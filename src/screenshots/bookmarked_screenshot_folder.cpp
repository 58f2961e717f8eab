#include "screenshots/bookmarked_screenshot_folder.h"

#include "platform/file_bookmark.h"
#include "platform/trash_folders.h"
#include "settings/app_settings.h"

namespace pindle {

bool BookmarkedScreenshotFolder::hasBookmark() const
{
    const std::optional<QByteArray>& stored = settings_.screenshotFolderBookmark();
    return stored && !stored->isEmpty();
}

std::optional<QString> BookmarkedScreenshotFolder::resolvedPath()
{
    const std::optional<QByteArray>& stored = settings_.screenshotFolderBookmark();
    if (!stored)
        return std::nullopt;
    const std::optional<FileBookmark> bookmark = FileBookmark::fromBytes(*stored);
    if (!bookmark)
        return std::nullopt;
    const std::optional<FileBookmark::Resolved> resolved = bookmark->resolve();
    if (!resolved || isInTrashFolder(resolved->path))
        return std::nullopt;
    if (resolved->stale) {
        if (const std::optional<FileBookmark> renewed = FileBookmark::create(resolved->path))
            settings_.setScreenshotFolderBookmark(renewed->toBytes());
    }
    return resolved->path;
}

bool BookmarkedScreenshotFolder::choose(const QString& path)
{
    const std::optional<FileBookmark> bookmark = FileBookmark::create(path);
    if (!bookmark)
        return false;
    settings_.setScreenshotFolderBookmark(bookmark->toBytes());
    return true;
}

} // namespace pindle
