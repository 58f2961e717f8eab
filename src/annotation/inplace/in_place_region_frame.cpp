#include "annotation/inplace/in_place_region_frame.h"

#include "annotation/editor/editor_palette.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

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
    const QRectF exposed(event->rect());
    const QRectF r = region_;
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(exposed);
    if (r.intersects(exposed))
        dim.addRect(r.intersected(exposed));
    p.fillPath(dim, dimColor());
    // Two outlines keep the edge visible on light and dark pictures alike.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 1));
    p.drawRect(r.adjusted(-1, -1, 1, 1));
    p.setPen(QPen(P::accent(), 1));
    p.drawRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
}

} // namespace pindle
