#pragma once

#include "platform/desktop_coordinates.h"

#include <QPointF>

#include <cmath>

namespace pindle {

// One press on the mascot, from the press to the release. It turns into a
// drag once the pointer has moved 5 points from where the press began; a
// press that never gets that far is a click.
struct DragTracker
{
    static constexpr double threshold = 5;

    DesktopPoint start;  // pointer location at the press
    QPointF grabOffset;  // press point minus the mascot's centre, stage coordinates
    bool isDragging = false;

    friend bool operator==(const DragTracker&, const DragTracker&) = default;

    // Marks the drag as started when the pointer is far enough from the
    // start; true exactly on the move that starts it.
    bool pointerMoved(DesktopPoint pointer)
    {
        if (isDragging)
            return false;
        if (std::hypot(pointer.x - start.x, pointer.y - start.y) < threshold)
            return false;
        isDragging = true;
        return true;
    }

    // Where the mascot's centre goes for a pointer at this stage point.
    QPointF centre(const QPointF& pointerInStage) const { return pointerInStage - grabOffset; }
};

} // namespace pindle
