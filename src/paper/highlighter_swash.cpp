/*
 * Builds a closed outline from four quadratic curves, whose corners sit at unequal insets so that
 * the band looks uneven.
 */
#include "paper/highlighter_swash.h"

namespace pindle {

QPainterPath highlighterSwash(const QRectF& r)
{
    QPainterPath path;
    const double midX = r.center().x();
    const double midY = r.center().y();
    path.moveTo(r.left() + 2, r.top() + 3);
    // The control point lies above the rectangle, but the curve only bends towards it: halfway
    // along, the edge is at top + 0.5.
    path.quadTo(QPointF(midX, r.top() - 1), QPointF(r.right() - 6, r.top() + 1));
    path.quadTo(QPointF(r.right() + 2, midY), QPointF(r.right() - 2, r.bottom() - 3));
    path.quadTo(QPointF(midX, r.bottom() + 1), QPointF(r.left() + 4, r.bottom()));
    path.quadTo(QPointF(r.left() - 2, midY), QPointF(r.left() + 2, r.top() + 3));
    path.closeSubpath();
    return path;
}

} // namespace pindle
