#pragma once

#include "screenshots/captured_screenshot.h"

#include <QImage>
#include <QString>

#include <memory>

class QMimeData;
class QTemporaryDir;
class QWidget;

namespace pindle {

// Dragging a screenshot out of Pindle: a file manager gets a PNG file with
// the screenshot's dated name, an image editor the PNG bytes. X11 has no
// files that are written only when dropped, so the file is written when the
// drag starts, into a folder of its own that only the user can read (under
// Pindle's data folder, never the shared temporary one); the next drag and
// quitting remove it, unless it was dropped on Pindle itself: the file shelf
// keeps a reference to a dropped file, not a copy.
class ScreenshotDragSource
{
public:
    // `folder`: where the drag folders go; by default Pindle's data folder.
    explicit ScreenshotDragSource(QString folder = {});
    ~ScreenshotDragSource();

    // The data a drop target reads: `text/uri-list` of the written file and
    // `image/png`. None when the file cannot be written.
    QMimeData* mimeData(const CapturedScreenshot& shot);

    // Drags the shot from the view while the left button is down, with a
    // 64-point-wide picture under the pointer; answers once the drag ends.
    // Nothing happens when the button is no longer down.
    void begin(const CapturedScreenshot& shot, const QImage& dragImage, QWidget* source);

    // The current drag's file stays for good: it was dropped where only a
    // reference to it is kept.
    void keepCurrent();

    // The file of the current drag (empty when there is none).
    QString currentFile() const { return currentFile_; }

private:
    QString folder_;
    std::unique_ptr<QTemporaryDir> current_;
    QString currentFile_;
};

} // namespace pindle
