#pragma once

#include <QObject>

namespace pindle {

class AppSettings;
class BookmarkedScreenshotFolder;

// Stand-in until screen capture exists: it takes no pictures. The real
// service selects an area, a window or a display, captures it and copies or
// saves it.
class ScreenshotService : public QObject
{
    Q_OBJECT
public:
    ScreenshotService(AppSettings& settings, BookmarkedScreenshotFolder& folder, QObject* parent = nullptr)
        : QObject(parent), settings_(settings), folder_(folder)
    {
    }

    AppSettings& settings() const { return settings_; }
    BookmarkedScreenshotFolder& folder() const { return folder_; }

private:
    AppSettings& settings_;
    BookmarkedScreenshotFolder& folder_;
};

} // namespace pindle
