#include "screenshots/screenshot_drag.h"

#include "platform/app_paths.h"
#include "platform/private_files.h"
#include "screenshots/screenshot_saver.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace pindle {

ScreenshotDragSource::ScreenshotDragSource(QString folder) : folder_(std::move(folder))
{
    if (folder_.isEmpty() && !AppPaths::dataFolder().isEmpty())
        folder_ = AppPaths::dataFolder() + QStringLiteral("/Drags");
}

ScreenshotDragSource::~ScreenshotDragSource() = default;

QMimeData* ScreenshotDragSource::mimeData(const CapturedScreenshot& shot)
{
    // The previous drag's file goes; the receiving program has copied it.
    current_.reset();
    currentFile_.clear();
    if (folder_.isEmpty() || !PrivateFiles::ensureFolder(folder_))
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>(folder_ + QStringLiteral("/drag-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    const QString path = folder->filePath(screenshotFileName(shot.capturedAt) + QStringLiteral(".png"));
    if (PrivateFiles::writeAtomically(path, shot.png))
        return nullptr; // the reason is not shown: the drag simply does not start
    current_ = std::move(folder);
    currentFile_ = path;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setData(QStringLiteral("image/png"), shot.png);
    return data;
}

void ScreenshotDragSource::begin(const CapturedScreenshot& shot, const QImage& dragImage, QWidget* source)
{
    if (!source || !source->window() || !(QApplication::mouseButtons() & Qt::LeftButton))
        return;
    QMimeData* data = mimeData(shot);
    if (!data)
        return;
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    // 64 points wide, as tall as the picture's proportions make it, centred
    // on the pointer.
    const QSize pixels = shot.pixelSize();
    const int width = 64;
    const int height = std::max(1, int(64.0 * pixels.height() / std::max(1, pixels.width())));
    const QImage picture = dragImage.isNull() ? shot.picture() : dragImage;
    if (!picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(picture.scaled(width, height, Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation)));
        drag->setHotSpot(QPoint(width / 2, height / 2));
    }
    const Qt::DropAction result = drag->exec(Qt::CopyAction, Qt::CopyAction);
    // A drop on one of Pindle's own windows (the notch's shelf) is known by
    // its target, or, where the window takes drops before its widgets, by
    // the window under the pointer.
    if (result != Qt::IgnoreAction && (drag->target() || QApplication::widgetAt(QCursor::pos())))
        keepCurrent();
}

void ScreenshotDragSource::keepCurrent()
{
    if (current_)
        current_->setAutoRemove(false);
    current_.reset();
    currentFile_.clear();
}

} // namespace pindle
