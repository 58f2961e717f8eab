#include "paper/continuous_shapes.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace pindle::ContinuousShapes {

namespace {

qreal usable(qreal radius)
{
    return std::isfinite(radius) && radius > 0 ? radius : 0;
}

// How far along each edge a continuous corner of radius r reaches, and where
// its two Bézier handles sit (distances from the rectangle's corner). The
// curve leaves each edge with no change of direction and bends most at its
// middle, close to a circle of radius r there.
constexpr qreal reach = 1.528;
constexpr qreal handle = 0.48;

// Adds the corner at `corner` from the point `along1` (on the edge we come
// from) to `along2`, both unit directions pointing away from the corner.
void addCorner(QPainterPath& path, const QPointF& corner, const QPointF& from, const QPointF& to, qreal extent)
{
    const QPointF start = corner + from * extent;
    const QPointF end = corner + to * extent;
    path.lineTo(start);
    path.cubicTo(corner + from * (extent * handle / reach), corner + to * (extent * handle / reach), end);
}

} // namespace

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    return roundedRect(rect, CornerRadii{radius, radius, radius, radius});
}

QPainterPath roundedRect(const QRectF& rect, const CornerRadii& radii)
{
    QPainterPath path;
    if (!ContinuousShapes::isDrawable(rect))
        return path;
    const qreal room = std::min(rect.width(), rect.height()) / 2;
    const auto extent = [&](qreal radius) { return std::min(usable(radius) * reach, room); };
    const qreal tl = extent(radii.topLeft), tr = extent(radii.topRight);
    const qreal br = extent(radii.bottomRight), bl = extent(radii.bottomLeft);
    const QPointF right(1, 0), left(-1, 0), down(0, 1), up(0, -1);
    path.moveTo(rect.left() + tl, rect.top());
    if (tr > 0)
        addCorner(path, rect.topRight(), left, down, tr);
    else
        path.lineTo(rect.topRight());
    if (br > 0)
        addCorner(path, rect.bottomRight(), up, left, br);
    else
        path.lineTo(rect.bottomRight());
    if (bl > 0)
        addCorner(path, rect.bottomLeft(), right, up, bl);
    else
        path.lineTo(rect.bottomLeft());
    if (tl > 0)
        addCorner(path, rect.topLeft(), down, right, tl);
    else
        path.lineTo(rect.topLeft());
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    if (!ContinuousShapes::isDrawable(rect))
        return path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath trimmed(const QPainterPath& path, qreal from, qreal to)
{
    QPainterPath result;
    from = std::clamp(std::isfinite(from) ? from : 0.0, 0.0, 1.0);
    to = std::clamp(std::isfinite(to) ? to : 0.0, 0.0, 1.0);
    const qreal length = path.length();
    if (from >= to || !(length > 0))
        return result;
    // One sample every half point along the part that shows.
    const int steps = std::clamp(int(std::ceil((to - from) * length * 2)), 1, 4096);
    result.moveTo(path.pointAtPercent(path.percentAtLength(from * length)));
    for (int i = 1; i <= steps; ++i) {
        const qreal at = (from + (to - from) * i / steps) * length;
        result.lineTo(path.pointAtPercent(path.percentAtLength(at)));
    }
    return result;
}

} // namespace pindle::ContinuousShapes

namespace pindle {

QPainterPath NotchHousingShape::path(const QRectF& rect) const
{
    QPainterPath path;
    if (!ContinuousShapes::isDrawable(rect))
        return path;
    const qreal w = rect.width(), h = rect.height();
    const qreal c = std::isfinite(corner) ? std::max<qreal>(0, corner) : 0;
    const qreal sh = std::isfinite(shoulder) ? std::max<qreal>(0, shoulder) : 0;
    const qreal r = std::min({c, w / 2, std::max<qreal>(0, h - sh)});
    const qreal s = std::min(h / 2, sh);
    const qreal minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    path.moveTo(maxX + s, minY);
    path.quadTo(QPointF(maxX, minY), QPointF(maxX, minY + s));
    path.lineTo(maxX, maxY - r);
    path.quadTo(QPointF(maxX, maxY), QPointF(maxX - r, maxY));
    path.lineTo(minX + r, maxY);
    path.quadTo(QPointF(minX, maxY), QPointF(minX, maxY - r));
    path.lineTo(minX, minY + s);
    path.quadTo(QPointF(minX, minY), QPointF(minX - s, minY));
    if (!isOpen)
        path.closeSubpath();
    return path;
}

} // namespace pindle
