#pragma once

#include "workspace/notch_workspace_view.h"
#include "timings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

namespace pindle::bench {

// The time of one paint of the view's housing rectangle, in milliseconds:
// the view's own painting, into `canvas` as into its backing store.
inline double paintHousing(NotchWorkspaceView& view, QImage& canvas)
{
    const QRect area = view.housingRect().toAlignedRect();
    const qreal ratio = view.devicePixelRatioF();
    if (canvas.size() != view.size() * ratio) {
        canvas = QImage(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
    }
    QElapsedTimer timer;
    timer.start();
    view.render(&canvas, area.topLeft(), QRegion(area), QWidget::DrawChildren);
    return milliseconds(timer);
}

// The time to paint what the view has marked to repaint, in milliseconds:
// the pending events handled, the paint among them.
inline double paintPending(NotchWorkspaceView& view)
{
    (void)view;
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    return milliseconds(timer);
}

} // namespace pindle::bench
