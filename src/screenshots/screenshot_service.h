#pragma once

#include "screenshots/screenshot_clipboard.h"
#include "screenshots/screenshot_saver.h"

#include <QObject>

namespace pindle {

class AppSettings;
class BookmarkedScreenshotFolder;
class ClipboardService;

// Stand-in until screen capture exists: it takes no pictures. The real
// service selects an area, a window or a display, captures it and copies or
// saves it; its copies go through the clipboard writer kept here.
class ScreenshotService : public QObject
{
    Q_OBJECT
public:
    ScreenshotService(AppSettings& settings, ClipboardService& clipboard, BookmarkedScreenshotFolder& folder,
                      QObject* parent = nullptr)
        : QObject(parent), settings_(settings), folder_(folder),
          clipboard_(clipboard, QStringLiteral("Pindle Screenshot")), saver_(folder)
    {
    }

    AppSettings& settings() const { return settings_; }
    BookmarkedScreenshotFolder& folder() const { return folder_; }
    ScreenshotClipboard& clipboard() { return clipboard_; }
    ScreenshotSaver& saver() { return saver_; }

private:
    AppSettings& settings_;
    BookmarkedScreenshotFolder& folder_;
    ScreenshotClipboard clipboard_;
    ScreenshotSaver saver_;
};

} // namespace pindle
