/*
 * Turns the bookmark bytes held in the settings into a usable folder path, and a chosen path into
 * such bytes. The settings are the only state, so a choice or a renewal shows in the next call.
 */
#include "screenshots/bookmarked_screenshot_folder.h"

#include "platform/file_bookmark.h"
#include "settings/app_settings.h"

#include <QDir>
#include <QFile>

namespace pindle {

bool BookmarkedScreenshotFolder::hasBookmark() const
{
    // Looks only for stored bytes without decoding them, so this can be true while resolvedPath()
    // gives none.
    const std::optional<QByteArray>& stored = settings_.screenshotFolderBookmark();
    return stored && !stored->isEmpty();
}

std::optional<QString> BookmarkedScreenshotFolder::resolvedPath()
{
    const std::optional<QByteArray>& stored = settings_.screenshotFolderBookmark();
    if (!stored)
        return std::nullopt;
    const std::optional<FileBookmark> bookmark = FileBookmark::decode(*stored);
    if (!bookmark)
        return std::nullopt;
    const QString path = QFile::decodeName(bookmark->path());
    switch (bookmark->resolve()) {
    case FileBookmark::State::unavailable: // gone, or moved into a trash folder
        return std::nullopt;
    case FileBookmark::State::stale: {
        // Something else now lives at the path: bookmark what is there.
        const auto renewed = FileBookmark::make(bookmark->path());
        // If renewing fails, the old bookmark stays and the path is still returned.
        if (renewed)
            settings_.setScreenshotFolderBookmark(renewed.value().encoded());
        break;
    }
    case FileBookmark::State::current:
        break;
    }
    return path;
}

bool BookmarkedScreenshotFolder::choose(const QString& path)
{
    // A relative path is made absolute now, so the bookmark does not depend on a later working
    // directory.
    const QString absolute = QDir(path).absolutePath();
    const auto bookmark = FileBookmark::make(QFile::encodeName(absolute));
    if (!bookmark)
        return false;
    settings_.setScreenshotFolderBookmark(bookmark.value().encoded());
    return true;
}

} // namespace pindle
