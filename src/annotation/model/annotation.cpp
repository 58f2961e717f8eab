/*
 * Builds, compares, moves, resizes and hit-tests the marks drawn on a screenshot. Most of the work
 * switches on the shape's kind, and only that kind's fields are read or changed. Edits never touch
 * the mark they start from: offsetBy and resized change a copy and return it. Rectangles, strokes
 * and text corners are resized through resizedRect, after which strokes are mapped onto the new
 * box. A text mark stores no box; textFrame measures it on demand through annotationTextSize,
 * which keeps recent answers per thread.
 */
#include "annotation/model/annotation.h"

#include "annotation/model/annotation_text.h"
#include "annotation/model/rect_geometry.h"

#include <QTextLayout>

#include <cmath>
#include <numbers>

namespace pindle {

using namespace geometry;

namespace {
// Declared ahead because annotationTextSize calls it before its body appears at the end.
QSizeF measureAnnotationText(const QString& text, std::optional<double> textWidth, double fontSize);
}

// --- Colours and tools

const std::array<AnnotationColor, 6>& AnnotationColor::presets()
{
    // The order is part of the contract: swatchName pairs its names with these entries by index,
    // and digit key 1 asks for index 0. Reordering one list without the other mislabels colours.
    static const std::array<AnnotationColor, 6> colors{{
        {0.93, 0.22, 0.20, 1.0},
        {1.0, 0.8, 0.0, 1.0},
        {0.15, 0.5, 0.95, 1.0},
        {0.2, 0.75, 0.35, 1.0},
        {0.1, 0.1, 0.1, 1.0},
        {1.0, 1.0, 1.0, 1.0},
    }};
    return colors;
}

std::optional<int> AnnotationColor::presetIndex() const
{
    const auto& all = presets();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Alpha counts too, so the preset red at half opacity is no preset.
        if (all[i] == *this)
            return int(i);
    }
    return std::nullopt;
}

QString AnnotationColor::swatchName() const
{
    static const char* names[] = {"Red", "Yellow", "Blue", "Green", "Black", "White"};
    if (const auto index = presetIndex())
        return QString::fromLatin1(names[*index]);
    return {};
}

QString annotationToolName(AnnotationTool tool)
{
    // The enum value is the index, so the names must stand in the enum's order.
    static const char* names[] = {"select", "hand", "rectangle", "arrow", "freehand",
                                  "highlight", "redact", "text", "crop"};
    return QString::fromLatin1(names[int(tool)]);
}

std::optional<AnnotationTool> annotationToolNamed(const QString& name)
{
    // Searches by the same names annotationToolName gives out, so the two directions cannot drift
    // apart. The match is exact: "Arrow" with a capital finds nothing.
    for (AnnotationTool tool : allAnnotationTools) {
        if (annotationToolName(tool) == name)
            return tool;
    }
    return std::nullopt;
}

bool isStrokeTool(AnnotationTool tool)
{
    return tool == AnnotationTool::arrow || tool == AnnotationTool::freehand || tool == AnnotationTool::highlight;
}

// --- Handles

QPointF handlePoint(AnnotationHandle handle, const QRectF& r)
{
    // In QRectF, right is x plus width and bottom is y plus height, without the off-by-one of the
    // integer QRect. A rectangle with negative width would swap left and right here, which is why
    // resizedRect passes a standardized one.
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    const double midX = r.x() + r.width() / 2, midY = r.y() + r.height() / 2;
    switch (handle) {
    case AnnotationHandle::topLeft:
    case AnnotationHandle::start:
        return {minX, minY};
    case AnnotationHandle::topRight:
        return {maxX, minY};
    case AnnotationHandle::bottomLeft:
        return {minX, maxY};
    case AnnotationHandle::bottomRight:
    case AnnotationHandle::end:
        return {maxX, maxY};
    case AnnotationHandle::top:
        return {midX, minY};
    case AnnotationHandle::bottom:
        return {midX, maxY};
    case AnnotationHandle::left:
        return {minX, midY};
    case AnnotationHandle::right:
        return {maxX, midY};
    }
    return {};
}

AnnotationHandle oppositeHandle(AnnotationHandle handle)
{
    switch (handle) {
    case AnnotationHandle::topLeft:
        return AnnotationHandle::bottomRight;
    case AnnotationHandle::bottomRight:
        return AnnotationHandle::topLeft;
    case AnnotationHandle::topRight:
        return AnnotationHandle::bottomLeft;
    case AnnotationHandle::bottomLeft:
        return AnnotationHandle::topRight;
    case AnnotationHandle::top:
        return AnnotationHandle::bottom;
    case AnnotationHandle::bottom:
        return AnnotationHandle::top;
    case AnnotationHandle::left:
        return AnnotationHandle::right;
    case AnnotationHandle::right:
        return AnnotationHandle::left;
    case AnnotationHandle::start:
        return AnnotationHandle::end;
    case AnnotationHandle::end:
        return AnnotationHandle::start;
    }
    return handle;
}

bool isCornerHandle(AnnotationHandle handle)
{
    return handle == AnnotationHandle::topLeft || handle == AnnotationHandle::topRight
           || handle == AnnotationHandle::bottomLeft || handle == AnnotationHandle::bottomRight;
}

// --- Shapes

AnnotationShape AnnotationShape::rectangle(const QRectF& rect)
{
    // Each factory sets its own kind's fields and leaves the rest at their defaults; equality
    // ignores those others.
    AnnotationShape s;
    s.kind = Kind::rectangle;
    s.rect = rect;
    return s;
}

AnnotationShape AnnotationShape::arrow(QPointF start, QPointF end)
{
    AnnotationShape s;
    s.kind = Kind::arrow;
    s.start = start;
    s.end = end;
    return s;
}

AnnotationShape AnnotationShape::freehand(QList<QPointF> points)
{
    AnnotationShape s;
    s.kind = Kind::freehand;
    s.points = std::move(points);
    return s;
}

AnnotationShape AnnotationShape::highlight(QList<QPointF> points)
{
    AnnotationShape s;
    s.kind = Kind::highlight;
    s.points = std::move(points);
    return s;
}

AnnotationShape AnnotationShape::textAt(QString text, QPointF origin)
{
    AnnotationShape s;
    s.kind = Kind::text;
    s.text = std::move(text);
    s.origin = origin;
    return s;
}

bool operator==(const AnnotationShape& a, const AnnotationShape& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case AnnotationShape::Kind::rectangle:
        return same(a.rect, b.rect);
    case AnnotationShape::Kind::arrow:
        return same(a.start, b.start) && same(a.end, b.end);
    case AnnotationShape::Kind::freehand:
    case AnnotationShape::Kind::highlight:
        // Copies that still share one point list are equal without a walk over the points, which
        // keeps comparing long strokes cheap. Lists stored apart are compared point by point
        // below.
        if (a.points.constData() == b.points.constData() && a.points.size() == b.points.size())
            return true;
        if (a.points.size() != b.points.size())
            return false;
        for (qsizetype i = 0; i < a.points.size(); ++i) {
            if (!same(a.points[i], b.points[i]))
                return false;
        }
        return true;
    case AnnotationShape::Kind::text:
        return a.text == b.text && same(a.origin, b.origin);
    }
    return false;
}

// --- Marks

Annotation Annotation::offsetBy(double dx, double dy) const
{
    // The copy shares its point list with this mark at first. The non-const loop below detaches
    // it, so the original stroke keeps its points.
    Annotation moved = *this;
    AnnotationShape& s = moved.shape;
    switch (s.kind) {
    case AnnotationShape::Kind::rectangle:
        s.rect.translate(dx, dy);
        break;
    case AnnotationShape::Kind::arrow:
        s.start += QPointF(dx, dy);
        s.end += QPointF(dx, dy);
        break;
    case AnnotationShape::Kind::freehand:
    case AnnotationShape::Kind::highlight:
        for (QPointF& p : s.points)
            p += QPointF(dx, dy);
        break;
    case AnnotationShape::Kind::text:
        s.origin += QPointF(dx, dy);
        break;
    }
    return moved;
}

QRectF Annotation::textFrame() const
{
    // Without a fixed textWidth the box grows with the widest line; with one, the text wraps and
    // the box grows downwards.
    return QRectF(shape.origin, annotationTextSize(shape.text, textWidth, fontSize));
}

QRectF Annotation::selectionFrame() const
{
    switch (shape.kind) {
    case AnnotationShape::Kind::text:
        return outset(textFrame(), 2);
    case AnnotationShape::Kind::arrow:
        // The margin is at least 12 and grows with the line once that is wider than about 3.4: a
        // width of 6 gives 21.
        return outset(spanned(shape.start, shape.end), std::max(12.0, 3.5 * lineWidth));
    case AnnotationShape::Kind::rectangle:
        return outset(shape.rect, lineWidth / 2 + 1);
    case AnnotationShape::Kind::freehand:
    case AnnotationShape::Kind::highlight:
        return outset(strokePointsBounds(shape.points), lineWidth / 2 + 1);
    }
    return {};
}

bool Annotation::hitTest(QPointF p, double t) const
{
    // Reach on either side of the line's centre: a width of 6 with a tolerance of 4 gives 7.
    const double e = lineWidth / 2 + t;
    switch (shape.kind) {
    case AnnotationShape::Kind::rectangle: {
        const QRectF r = standardized(shape.rect);
        if (!contains(outset(r, e), p))
            return false;
        // A hollow box is hit only near its outline, unless it is too small to have an inside.
        // With a reach of 7, a box 12 wide would shrink to a negative width below, so any point
        // within the outer edge counts.
        if (isFilled || r.width() <= 2 * e || r.height() <= 2 * e)
            return true;
        return !contains(outset(r, -e), p);
    }
    case AnnotationShape::Kind::arrow:
        return distanceToSegment(p, shape.start, shape.end) <= e;
    case AnnotationShape::Kind::freehand:
    case AnnotationShape::Kind::highlight: {
        const QList<QPointF>& pts = shape.points;
        if (pts.isEmpty())
            return false;
        // A single point makes no segment, so the loop below would never find it; it is tested as
        // a dot.
        if (pts.size() == 1)
            return distance(p, pts.first()) <= e;
        for (qsizetype i = 1; i < pts.size(); ++i) {
            if (distanceToSegment(p, pts[i - 1], pts[i]) <= e)
                return true;
        }
        return false;
    }
    case AnnotationShape::Kind::text:
        // The whole box counts, gaps between letters included, and the line width plays no part.
        return contains(outset(textFrame(), t), p);
    }
    return false;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double lengthSquared = d.x() * d.x() + d.y() * d.y();
    // Both ends coincide, so there is no direction to project on and the division below would be
    // by zero.
    if (lengthSquared <= 0)
        return distance(p, a);
    double u = ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / lengthSquared;
    // Keeps the nearest point on the segment rather than on the endless line. From (0, 0) to (10,
    // 0), the point (13, 4) gives u = 1.3, clamped to 1, and so a distance of 5 to the end.
    u = std::clamp(u, 0.0, 1.0);
    return distance(p, a + u * d);
}

QRectF strokePointsBounds(const QList<QPointF>& points)
{
    if (points.isEmpty())
        return QRectF(0, 0, 0, 0);
    // Starts from the first point, not from zero, or the box would stretch to the image's origin.
    double minX = points.first().x(), maxX = minX, minY = points.first().y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QRectF resizedRect(const QRectF& rect, AnnotationHandle handle, QPointF point, bool keepsAspect)
{
    const QRectF r = standardized(rect);
    switch (handle) {
    case AnnotationHandle::top:
        // Dragging an edge past the opposite one gives a negative size, which standardizing turns
        // round. A box from y 0 to 10 with its top dragged to 15 ends up from 10 to 15.
        return standardized(QRectF(r.left(), point.y(), r.width(), r.bottom() - point.y()));
    case AnnotationHandle::bottom:
        return standardized(QRectF(r.left(), r.top(), r.width(), point.y() - r.top()));
    case AnnotationHandle::left:
        return standardized(QRectF(point.x(), r.top(), r.right() - point.x(), r.height()));
    case AnnotationHandle::right:
        return standardized(QRectF(r.left(), r.top(), point.x() - r.left(), r.height()));
    // These belong to arrows; a box comes back exactly as given.
    case AnnotationHandle::start:
    case AnnotationHandle::end:
        return rect;
    default:
        break;
    }
    const QPointF anchor = handlePoint(oppositeHandle(handle), r);
    // A box with a zero side has no proportions to keep, and the ratios below would divide by
    // zero.
    if (!keepsAspect || r.width() == 0 || r.height() == 0)
        return spanned(anchor, point);
    const QPointF current = handlePoint(handle, r);
    const double dx = point.x() - anchor.x(), dy = point.y() - anchor.y();
    // The larger ratio wins, so the box reaches the pointer along the axis dragged further. A 100
    // by 50 box with its corner dragged 150 across and 60 down has ratios 1.5 and 1.2 and becomes
    // 150 by 75.
    const double s = std::max(std::abs(dx) / r.width(), std::abs(dy) / r.height());
    // The box opens towards the pointer's side of the anchor. When the pointer is exactly level
    // with the anchor, the side where the corner stood before decides.
    const double sx = dx > 0 ? 1 : dx < 0 ? -1 : (anchor.x() > current.x() ? -1 : 1);
    const double sy = dy > 0 ? 1 : dy < 0 ? -1 : (anchor.y() > current.y() ? -1 : 1);
    const QPointF corner(anchor.x() + s * r.width() * sx, anchor.y() + s * r.height() * sy);
    return spanned(anchor, corner);
}

QList<QPointF> scaledPoints(const QList<QPointF>& points, const QRectF& from, const QRectF& to)
{
    // A perfectly upright or level stroke has a side of zero. A factor of 1 avoids the division,
    // and since the offsets along that axis are zero too, the points simply land on the new box's
    // edge.
    const double sx = from.width() > 0 ? to.width() / from.width() : 1;
    const double sy = from.height() > 0 ? to.height() / from.height() : 1;
    QList<QPointF> result;
    result.reserve(points.size());
    for (const QPointF& p : points)
        result.append(QPointF(to.left() + (p.x() - from.left()) * sx, to.top() + (p.y() - from.top()) * sy));
    return result;
}

QPointF snappedTo45Degrees(QPointF anchor, QPointF point)
{
    const QPointF d = point - anchor;
    const double length = std::hypot(d.x(), d.y());
    const double step = std::numbers::pi / 4;
    // Counts whole 45° steps. An offset of (10, 3) lies at about 16.7°, or 0.37 steps, so it snaps
    // to 0 and ends level with the anchor, about 10.44 away.
    const double k = roundAway(std::atan2(d.y(), d.x()) / step);
    // Sine and cosine leave tiny remainders at right angles; rounding removes them, so level and
    // upright arrows come out straight.
    return QPointF(roundToThousandths(anchor.x() + length * std::cos(k * step)),
                   roundToThousandths(anchor.y() + length * std::sin(k * step)));
}

Annotation Annotation::resized(AnnotationHandle handle, bool shift, QPointF p) const
{
    Annotation mark = *this;
    AnnotationShape& s = mark.shape;
    switch (s.kind) {
    case AnnotationShape::Kind::rectangle:
        s.rect = resizedRect(s.rect, handle, p, shift);
        break;
    case AnnotationShape::Kind::freehand:
    case AnnotationShape::Kind::highlight: {
        // Strokes have no box of their own: their bounds are resized like a rectangle and the
        // points carried along.
        const QRectF from = strokePointsBounds(s.points);
        const QRectF to = resizedRect(from, handle, p, shift);
        s.points = scaledPoints(s.points, from, to);
        break;
    }
    case AnnotationShape::Kind::arrow: {
        // Any handle other than start moves the head's end. The end that stays is the centre for
        // snapping.
        const bool movesStart = handle == AnnotationHandle::start;
        const QPointF anchor = movesStart ? s.end : s.start;
        const QPointF moved = shift ? snappedTo45Degrees(anchor, p) : p;
        (movesStart ? s.start : s.end) = moved;
        break;
    }
    case AnnotationShape::Kind::text: {
        const QRectF frame = textFrame();
        if (isCornerHandle(handle)) {
            // Corners of a text mark scale the font, so proportions are kept whether or not Shift
            // is held.
            const QRectF scaled = resizedRect(frame, handle, p, true);
            const double oldSize = fontSize;
            // The font follows the box's width: 36 in a box drawn from 100 to 150 wide becomes 54.
            // The result stays between 8 and 240.
            const double newSize =
                std::clamp(frame.width() > 0 ? oldSize * scaled.width() / frame.width() : oldSize, 8.0, 240.0);
            mark.fontSize = newSize;
            // A fixed width scales by the font's clamped ratio, not the box's, so that wrapping
            // stays in proportion to the letters.
            if (textWidth)
                mark.textWidth = *textWidth * newSize / oldSize;
            s.origin = scaled.topLeft();
        } else if (handle == AnnotationHandle::left) {
            // Side handles change the wrapping width, not the font, and give a width to a mark
            // that had none. The right edge stays put: at 100, with a font of 36 and the pointer
            // at 130, the distance of 30 is raised to 36 and the origin moves to 64. Top and
            // bottom handles change nothing.
            const double w = std::abs(frame.right() - p.x());
            mark.textWidth = std::max(w, fontSize);
            s.origin = QPointF(frame.right() - *mark.textWidth, frame.top());
        } else if (handle == AnnotationHandle::right) {
            const double w = std::abs(p.x() - frame.left());
            mark.textWidth = std::max(w, fontSize);
            s.origin = QPointF(frame.left(), frame.top());
        }
        break;
    }
    }
    return mark;
}

QSizeF annotationTextSize(const QString& text, std::optional<double> textWidth, double fontSize)
{
    // Hit tests and painting measure the same few marks over and over; a
    // long pasted text takes a while to lay out, so the answers are kept.
    struct Key
    {
        QString text;
        double width;
        double fontSize;
        bool operator==(const Key&) const = default;
    };
    struct Entry
    {
        Key key;
        QSizeF size;
    };
    // One per thread: the editor draws large areas in bands side by side.
    static thread_local std::array<Entry, 64> cache;
    static thread_local std::size_t next = 0;
    // A width of -1 stands for no fixed width.
    const Key key{text, textWidth.value_or(-1), fontSize};
    for (const Entry& entry : cache) {
        // Unused slots hold a default QSizeF, which is invalid, so they can never pass as an
        // answer.
        if (entry.key == key && entry.size.isValid())
            return entry.size;
    }
    const QSizeF size = measureAnnotationText(text, textWidth, fontSize);
    cache[next] = Entry{key, size};
    // The slots are refilled in turn: once all 64 are taken, the oldest entry goes, however
    // recently it was read.
    next = (next + 1) % cache.size();
    return size;
}

namespace {

QSizeF measureAnnotationText(const QString& text, std::optional<double> textWidth, double fontSize)
{
    // Empty text is measured as a space so that its box is still a line high. A space after a
    // final line break likewise makes the new, still empty line count.
    QString measured = text;
    if (measured.isEmpty())
        measured = QStringLiteral(" ");
    else if (measured.endsWith(QLatin1Char('\n')))
        measured += QLatin1Char(' ');
    // The layout gets 2 less than the box, matching the 2 added to free text below; at least 1
    // remains for very narrow boxes.
    std::optional<double> lineWidth;
    if (textWidth)
        lineWidth = std::max(1.0, *textWidth - 2);
    const auto layout = annotationTextLayout(measured, lineWidth, fontSize);
    const QSizeF size = annotationLayoutSize(*layout);
    // Free text measuring 97.3 by 40.2 gets a box of 100 by 41. A fixed width is returned
    // unrounded.
    const double height = std::ceil(size.height());
    const double width = textWidth ? *textWidth : std::ceil(size.width()) + 2;
    return QSizeF(width, height);
}

} // namespace

} // namespace pindle
