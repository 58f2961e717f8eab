#pragma once

#include <QPainterPath>
#include <QRectF>

// Outlines of the notch workspace's look: rounded rectangles whose corners
// ease into their straight edges (no kink where the arc meets the side, as
// a circular corner has), capsules, the housing that grows out of the notch,
// and a stroke trimmed to a part of its outline.
namespace pindle::ContinuousShapes {

// Whether a rectangle can be drawn in at all: finite, with some width and
// height. Views draw nothing for the rest (a zero or NaN size from a frame).
inline bool isDrawable(const QRectF& rect)
{
    return qIsFinite(rect.x()) && qIsFinite(rect.y()) && qIsFinite(rect.width()) && qIsFinite(rect.height())
           && rect.width() > 0 && rect.height() > 0;
}

struct CornerRadii
{
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;
};

// A rectangle with continuous corners of `radius`. A corner starts 1.528
// radii from the rectangle's corner, as far as half the shorter side allows
// (a corner squeezed into less room gets rounder). Empty for an empty or
// non-finite rectangle; a radius of 0 or less gives the plain rectangle.
QPainterPath roundedRect(const QRectF& rect, qreal radius);
// The same with a radius per corner (0 for a square corner).
QPainterPath roundedRect(const QRectF& rect, const CornerRadii& radii);

// A capsule: the rectangle with its shorter sides fully round.
QPainterPath capsule(const QRectF& rect);

// The part of `path` from `from` to `to` (fractions of its length, 0…1), as
// an open polyline at most half a point off the curve. Empty when from ≥ to.
QPainterPath trimmed(const QPainterPath& path, qreal from, qreal to);

} // namespace pindle::ContinuousShapes

namespace pindle {

// The black housing's outline: straight sides, rounded bottom corners and a
// concave flare at each top corner that joins it to the top of the screen.
// The flares stick out of the rectangle by the shoulder on each side.
struct NotchHousingShape
{
    qreal corner = 0;   // radius of the two bottom corners
    qreal shoulder = 0; // size of the two top flares
    bool isOpen = false; // leave the outline open along the top edge

    // r = min(corner, w / 2, max(0, h − shoulder)), s = min(h / 2, shoulder),
    // so a rectangle lower than its shoulder still draws. Empty for an empty
    // or non-finite rectangle.
    QPainterPath path(const QRectF& rect) const;
};

} // namespace pindle
