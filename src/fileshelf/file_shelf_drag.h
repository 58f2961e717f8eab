#pragma once

#include <QPixmap>
#include <QPointF>
#include <QUrl>

#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace pindle {

// Turns the mouse on a shelf entry into its three gestures: a press selects
// (at once, also on a window that was not active), a double click shows the
// file, and a press that moves 4 points or more drags the file out, once
// per press however far the pointer goes on.
class FileShelfDragHandle
{
public:
    static constexpr qreal dragDistance = 4;

    std::function<void()> select;
    std::function<void()> reveal;
    std::function<void()> dragOut;

    // Positions in the window's coordinates.
    void pressed(const QPointF& at, bool doubleClick);
    void moved(const QPointF& at);
    void released() { pressLocation_.reset(); }
    bool isPressed() const { return pressLocation_.has_value(); }

private:
    std::optional<QPointF> pressLocation_;
};

// One drag of files out of the program: offered to other programs to copy
// or link (never to move: the file stays where it is), and refused by the
// program's own windows. Returns when the drag has ended.
struct FileShelfDragSource
{
    // Runs the drag from `source` with the data (taken over), the picture
    // under the pointer and, when given, the only operations offered.
    static Qt::DropAction run(QWidget* source, QMimeData* data, const QPixmap& image,
                              std::optional<Qt::DropActions> operations = std::nullopt);
    // A drop event's answer on the program's own windows: whether it came
    // from one of them.
    static bool isOwnDrag(const QMimeData* data);
};

// Drags a shelved file out from `source`. Nothing starts when the left
// button is already up (the file was looked up meanwhile) or the widget is
// no longer shown. `ended` runs when the drag is over, or at once.
void beginShelfFileDrag(const QUrl& url, const QString& name, bool isDirectory, QWidget* source,
                        std::function<void()> ended);

} // namespace pindle
