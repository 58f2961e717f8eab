/*
 * Tells clicks from drags on a shelf entry, and runs the platform drag that carries a file to
 * other programs. The handle only decides when a drag is due and calls `dragOut`; what happens
 * then is up to its owner. beginShelfFileDrag builds the data and picture and passes them to
 * FileShelfDragSource::run, which marks the data and returns after the drag.
 */
#include "fileshelf/file_shelf_drag.h"

#include "fileshelf/file_shelf_icons.h"

#include <QDrag>
#include <QGuiApplication>
#include <QLineF>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

namespace pindle {

namespace {

// Marks drags that began in this program, so its own drop targets refuse
// them even when the drop comes back through the display server.
const QString ownDragFormat = QStringLiteral("application/x-pindle-own-drag");

} // namespace

void FileShelfDragHandle::pressed(const QPointF& at, bool doubleClick)
{
    pressLocation_ = at;
    if (select)
        select();
    if (doubleClick && reveal)
        reveal();
}

void FileShelfDragHandle::moved(const QPointF& at)
{
    // Empty before a press, after a release and once this press has started its drag.
    if (!pressLocation_)
        return;
    // A press at (10, 10) moved to (12, 13) is about 3.6 away and stays a click; at (10, 14) it is
    // exactly 4 away and drags.
    if (QLineF(*pressLocation_, at).length() < dragDistance)
        return;
    // Cleared before the callback: a drag runs a nested event loop, and a move delivered there
    // would start a second one.
    pressLocation_.reset();
    if (dragOut)
        dragOut();
}

Qt::DropAction FileShelfDragSource::run(QWidget* source, QMimeData* data, const QPixmap& image,
                                        std::optional<Qt::DropActions> operations)
{
    data->setData(ownDragFormat, QByteArray("1"));
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    if (!image.isNull()) {
        drag->setPixmap(image);
        // The pixmap's size is in device pixels, the hot spot is not: 64 × 64 at ratio 2 gives
        // (32, 32) / 2 = (16, 16), the middle.
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2) / image.devicePixelRatio());
    }
    const Qt::DropActions offered = operations.value_or(Qt::CopyAction | Qt::LinkAction);
    // A nested event loop until the drop, or Escape, ends the drag.
    return drag->exec(offered, offered & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
}

bool FileShelfDragSource::isOwnDrag(const QMimeData* data)
{
    return data && data->hasFormat(ownDragFormat);
}

void beginShelfFileDrag(const QUrl& url, const QString& name, bool isDirectory, QWidget* source,
                        std::function<void()> ended)
{
    const auto finish = [&ended] {
        if (ended)
            ended();
    };
    // Refusing still calls `ended`, so a caller that gives up its file access there is not left
    // waiting.
    if (!source || !source->isVisible() || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        finish();
        return;
    }
    auto* data = new QMimeData;
    data->setUrls({url});
    FileShelfDragSource::run(source, data, shelfDragImage(url, name, isDirectory));
    finish();
}

} // namespace pindle

