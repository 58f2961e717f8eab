/*
 * Stores PNG bytes either straight in the bookmarked folder or at a path picked in the save panel,
 * and reports the result through a callback. The folder is tried first unless the location asks
 * each time or there is no bookmark; the panel is also the fallback when the folder can't be
 * reached. On the folder path the callback runs before save() returns, so callers must be ready
 * for that.
 */
#include "screenshots/screenshot_saver.h"

#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/screenshot_file_system.h"
#include "screenshots/screenshot_save_panel.h"

#include <cerrno>

namespace pindle {

// Converts to the zone first, since that can change the date too: 23:30 UTC on 31 January is 00:30
// on 1 February at UTC+1. Zero padding keeps the parts at two digits, as in "Screenshot 2024-03-05
// at 09.07.02". The extension is left to the callers.
QString screenshotFileName(const QDateTime& capturedAt, const QTimeZone& zone)
{
    const QDateTime local = capturedAt.toTimeZone(zone);
    const QDate date = local.date();
    const QTime time = local.time();
    return QStringLiteral("Screenshot %1-%2-%3 at %4.%5.%6")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

ScreenshotSaver::ScreenshotSaver(ScreenshotFileSystem& fileSystem, ScreenshotFolderAccess& folder,
                                 ScreenshotSavePanelPresenting& panel)
    : fileSystem_(fileSystem), folder_(folder), panel_(panel)
{
}

void ScreenshotSaver::save(const QByteArray& png, const QDateTime& capturedAt, ScreenshotSaveLocation location,
                           const QString& suffix, std::function<void(ScreenshotSaveResult)> done,
                           QWidget* dialogParent)
{
    const QString base = screenshotFileName(capturedAt) + suffix;
    if (location == ScreenshotSaveLocation::askEachTime || !folder_.hasBookmark()) {
        saveThroughPanel(png, base, false, std::move(done), dialogParent);
        return;
    }
    // An empty optional means the folder was out of reach. A failed write is still a result, so it
    // is reported without opening the panel.
    if (std::optional<ScreenshotSaveResult> result = saveIntoFolder(png, base)) {
        done(*result);
        return;
    }
    saveThroughPanel(png, base, true, std::move(done), dialogParent);
}

std::optional<ScreenshotSaveResult> ScreenshotSaver::saveIntoFolder(const QByteArray& png, const QString& base)
{
    const std::optional<QString> folder = folder_.resolvedPath();
    if (!folder || !fileSystem_.directoryExists(*folder))
        return std::nullopt;
    // Counts up while names are taken: "A.png", "A (2).png", "A (3).png". Any error but EEXIST
    // ends the search at once.
    for (int n = 1; n <= mostNames; ++n) {
        const QString name =
            n == 1 ? base + QStringLiteral(".png") : base + QStringLiteral(" (%1).png").arg(n);
        const QString path = *folder + QLatin1Char('/') + name;
        const int error = fileSystem_.createExclusively(path, png);
        if (error == 0)
            return ScreenshotSaveResult::saved(path);
        if (error != EEXIST)
            return ScreenshotSaveResult::failure(screenshotSaveError(error));
    }
    return ScreenshotSaveResult::failure(ScreenshotSaveError::failed);
}

void ScreenshotSaver::saveThroughPanel(const QByteArray& png, const QString& base, bool folderFailed,
                                       std::function<void(ScreenshotSaveResult)> done, QWidget* dialogParent)
{
    // The answer may come after this returns, so the lambda holds its own png and a pointer to the
    // file system, which must still be alive then.
    ScreenshotFileSystem* fileSystem = &fileSystem_;
    panel_.chooseDestination(base + QStringLiteral(".png"),
                             [fileSystem, png, folderFailed, done = std::move(done)](std::optional<QString> path) {
                                 if (!path) {
                                     // After a folder failure, dismissing the panel reports
                                     // folderUnavailable, so the caller learns why nothing was
                                     // saved.
                                     done(folderFailed
                                              ? ScreenshotSaveResult::failure(ScreenshotSaveError::folderUnavailable)
                                              : ScreenshotSaveResult::cancelled());
                                     return;
                                 }
                                 const int error = fileSystem->writeAtomically(*path, png);
                                 done(error == 0 ? ScreenshotSaveResult::saved(*path)
                                                 : ScreenshotSaveResult::failure(screenshotSaveError(error)));
                             },
                             dialogParent);
}

} // namespace pindle
