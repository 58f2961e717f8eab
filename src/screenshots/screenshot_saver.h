#pragma once

#include "screenshots/screenshot_delivery.h"
#include "settings/screenshot_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <functional>

namespace pindle {

class BookmarkedScreenshotFolder;

// "Screenshot 2026-03-04 at 09.05.07": the name every screenshot of that
// moment gets, before any suffix and the extension.
QString screenshotFileName(const QDateTime& capturedAt, const QTimeZone& zone = QTimeZone::systemTimeZone());

// Saves screenshots as PNG files. Stand-in: it writes into the folder
// reference the settings keep (read as a path) without overwriting, else
// where a save dialog says; the real saver resolves and checks the folder.
class ScreenshotSaver
{
public:
    explicit ScreenshotSaver(BookmarkedScreenshotFolder& folder) : folder_(folder) {}
    virtual ~ScreenshotSaver() = default;

    // Answers on the main thread. The file is named after the capture time,
    // then `nameSuffix`, then ".png".
    virtual void save(const QByteArray& png, const QDateTime& capturedAt, ScreenshotSaveLocation location,
                      const QString& nameSuffix, std::function<void(ScreenshotSaveResult)> done);

private:
    BookmarkedScreenshotFolder& folder_;
};

} // namespace pindle
