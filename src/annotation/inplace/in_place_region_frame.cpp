#include "annotation/inplace/in_place_region_frame.h"

#include "annotation/editor/editor_palette.h"

#include <QPaintEvent>
#include <QPainter>

namespace pindle {

namespace P = EditorPalette;

InPlaceRegionFrame::InPlaceRegionFrame(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

QColor InPlaceRegionFrame::dimColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.45f);
}

void InPlaceRegionFrame::setRegion(const QRectF& region)
{
    if (region == region_)
        return;
    // Only the band between the old and the new outline changes; the
    // outlines reach 1.5 points out.
    const QRect before = region_.toAlignedRect().adjusted(-3, -3, 3, 3);
    const QRect after = region.toAlignedRect().adjusted(-3, -3, 3, 3);
    region_ = region;
    if (before.isEmpty() || after.isEmpty() || !before.intersects(after)) {
        update(before);
        update(after);
        return;
    }
    QRegion changed = QRegion(before.united(after)).subtracted(QRegion(before.intersected(after).adjusted(3, 3, -3, -3)));
    update(changed);
}

void InPlaceRegionFrame::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Four plain rectangles round the region: over a 4K display they fill
    // several times faster than a path with a hole.
    const QRectF exposed(event->rect());
    const QRectF r = region_;
    const QColor dim = dimColor();
    if (!r.intersects(exposed)) {
        p.fillRect(exposed, dim);
    } else {
        const QRectF inside = r.intersected(exposed);
        const QRectF bands[] = {
            {exposed.left(), exposed.top(), exposed.width(), inside.top() - exposed.top()},
            {exposed.left(), inside.bottom(), exposed.width(), exposed.bottom() - inside.bottom()},
            {exposed.left(), inside.top(), inside.left() - exposed.left(), inside.height()},
            {inside.right(), inside.top(), exposed.right() - inside.right(), inside.height()},
        };
        for (const QRectF& band : bands) {
            if (band.width() > 0 && band.height() > 0)
                p.fillRect(band, dim);
        }
    }
    // Two outlines keep the edge visible on light and dark pictures alike.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 1));
    p.drawRect(r.adjusted(-1, -1, 1, 1));
    p.setPen(QPen(P::accent(), 1));
    p.drawRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
}

} // namespace pindle
