/*
 * Scrolls part of a 32-bit image in place and rewrites the region of stale points to match. Every
 * test comes before the first write, so a refusal leaves picture and region as they were.
 * Rectangles are worked out in points first, then turned into pixels for the copy.
 */
#include "workspace/notch_kept_pixels.h"

#include <QImage>
#include <QRegion>

#include <cmath>
#include <cstring>

namespace pindle {

namespace {

bool isWhole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-6;
}

} // namespace

bool scrollKeptPixels(QImage& picture, QRegion& stale, const QRectF& rect, const QPointF& delta)
{
    const qreal ratio = picture.devicePixelRatio();
    if (picture.isNull() || picture.depth() != 32 || rect.isEmpty())
        return false;
    // At a ratio of 1.25 a move of 4 points is 5 pixels and passes, while 2 points would be 2.5
    // pixels and is refused.
    if (!isWhole(delta.x()) || !isWhole(delta.y()) || !isWhole(delta.x() * ratio) || !isWhole(delta.y() * ratio))
        return false;
    const QPoint shift(qRound(delta.x()), qRound(delta.y()));
    // The whole points inside `rect` that the picture holds.
    const QRect bounds(QPoint(), QSize(int(picture.width() / ratio), int(picture.height() / ratio)));
    const QRect inner = QRect(QPoint(int(std::ceil(rect.left())), int(std::ceil(rect.top()))),
                              QPoint(int(std::floor(rect.right())) - 1, int(std::floor(rect.bottom())) - 1))
                            .intersected(bounds);
    const QRect kept = inner.intersected(inner.translated(shift));
    if (kept.isEmpty() || !isWhole(kept.left() * ratio) || !isWhole(kept.top() * ratio)
        || !isWhole(kept.width() * ratio) || !isWhole(kept.height() * ratio))
        return false;

    const QRect to(QPoint(qRound(kept.left() * ratio), qRound(kept.top() * ratio)),
                   QSize(qRound(kept.width() * ratio), qRound(kept.height() * ratio)));
    const QPoint by(qRound(shift.x() * ratio), qRound(shift.y() * ratio));
    const qsizetype stride = picture.bytesPerLine();
    uchar* bits = picture.bits();
    const size_t bytes = size_t(to.width()) * 4;
    // Rows are taken before they are written over: from the bottom when
    // the content moves down.
    for (int i = 0; i < to.height(); ++i) {
        const int y = by.y() > 0 ? to.bottom() - i : to.top() + i;
        // With a purely sideways move source and destination share a row and overlap, which
        // memmove allows and memcpy does not.
        std::memmove(bits + y * stride + to.left() * 4, bits + (y - by.y()) * stride + (to.left() - by.x()) * 4,
                     bytes);
    }

    const QRegion movedStale = (stale & QRegion(kept.translated(-shift))).translated(shift);
    // Old marks inside `inner` are dropped, as the moved ones replace them; fractional edges of
    // `rect` lie outside `kept` and so turn stale too.
    stale = (stale - QRegion(inner)) + movedStale + (QRegion(rect.toAlignedRect()) - QRegion(kept));
    return true;
}

} // namespace pindle
