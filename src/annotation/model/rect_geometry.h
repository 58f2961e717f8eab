#pragma once

#include <QPointF>
#include <QRectF>

#include <cmath>
#include <optional>

// Rectangle rules of the annotation geometry. They differ from QRectF's own
// in ways the editor relies on: a rectangle contains its minimum edges but
// not its maximum ones, two rectangles that do not meet have no intersection
// at all (not an empty one), and "integral" widens outwards to whole pixels.
namespace pindle::geometry {

// Halves away from zero (2.5 → 3, −2.5 → −3), unlike banker's rounding.
inline double roundAway(double value)
{
    return std::round(value);
}

// Rounded to three decimals, halves away from zero.
inline double roundToThousandths(double value)
{
    return std::round(value * 1000.0) / 1000.0;
}

// The same rectangle with a non-negative width and height.
inline QRectF standardized(const QRectF& r)
{
    double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return QRectF(x, y, w, h);
}

// The box spanned by two points.
inline QRectF spanned(QPointF a, QPointF b)
{
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
                  std::abs(a.y() - b.y()));
}

// Half-open containment: minimum edges inside, maximum edges outside.
inline bool contains(const QRectF& rect, QPointF p)
{
    const QRectF r = standardized(rect);
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// Grown by dx and dy on each side (negative values shrink it).
inline QRectF outset(const QRectF& rect, double dx, double dy)
{
    const QRectF r = standardized(rect);
    return QRectF(r.x() - dx, r.y() - dy, r.width() + 2 * dx, r.height() + 2 * dy);
}

inline QRectF outset(const QRectF& rect, double d)
{
    return outset(rect, d, d);
}

// The overlap of two rectangles; nothing when they do not meet. Rectangles
// that only touch give an overlap of zero width or height.
inline std::optional<QRectF> intersection(const QRectF& a, const QRectF& b)
{
    const QRectF r1 = standardized(a), r2 = standardized(b);
    const double left = std::max(r1.left(), r2.left());
    const double top = std::max(r1.top(), r2.top());
    const double right = std::min(r1.right(), r2.right());
    const double bottom = std::min(r1.bottom(), r2.bottom());
    if (right < left || bottom < top)
        return std::nullopt;
    return QRectF(left, top, right - left, bottom - top);
}

// Widened outwards to whole pixels: the origin floored, the far edges raised.
inline QRectF integral(const QRectF& rect)
{
    const QRectF r = standardized(rect);
    const double left = std::floor(r.left()), top = std::floor(r.top());
    const double right = std::ceil(r.right()), bottom = std::ceil(r.bottom());
    return QRectF(left, top, right - left, bottom - top);
}

inline double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Exact comparison, the way the editor decides whether something changed.
inline bool same(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

inline bool same(QPointF a, QPointF b)
{
    return a.x() == b.x() && a.y() == b.y();
}

} // namespace pindle::geometry
