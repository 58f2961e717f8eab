/*
 * Paints marks with QPainter and flattens an image, its crop and its marks into a new picture.
 * renderAnnotatedImage copies the cropped pixels, then passes a shifted painter to
 * drawAnnotations, which hands the marks one by one to drawAnnotation. The overload that takes an
 * area cuts long strokes into stretches and repeats the pen, stroker and opacity settings of the
 * whole-stroke branches, so both places have to change together. The remaining functions are
 * geometry without a painter: arrow heads, smoothed paths, changed areas and valid crops.
 */
#include "annotation/model/annotation_drawing.h"

#include "annotation/model/annotation_text.h"
#include "annotation/model/rect_geometry.h"

#include <QColorSpace>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace pindle {

using namespace geometry;

namespace {

// An empty list gives true because the loop never runs, so callers that go on to take the first
// point rule out an empty list beforehand.
bool allSamePoint(const QList<QPointF>& points)
{
    for (const QPointF& p : points) {
        if (!same(p, points.first()))
            return false;
    }
    return true;
}

// A round dot where a stroke never moved: a zero-length line draws nothing.
QPainterPath dot(QPointF centre, double width)
{
    QPainterPath path;
    path.addEllipse(centre, width / 2, width / 2);
    return path;
}

void drawText(const Annotation& mark, QPainter& painter)
{
    if (mark.shape.text.isEmpty())
        return;
    const QSizeF box = annotationTextSize(mark.shape.text, mark.textWidth, mark.fontSize);
    // The wrap width is 2 less than the measured box and at least 1: a box 102 wide wraps at 100.
    // It is used only when the mark has a text width; otherwise the layout gets no wrap width at
    // all.
    const double wrap = std::max(1.0, box.width() - 2);
    const QTextLayout& layout = cachedAnnotationTextLayout(
        mark.shape.text, mark.textWidth ? std::optional<double>(wrap) : std::nullopt, mark.fontSize);
    painter.setPen(mark.color.toQColor());
    layout.draw(&painter, mark.shape.origin);
}

} // namespace

// Worked example: from (0, 0) to (100, 0) with line width 4, h is min(max(12, 14), 60) = 14. The
// wings lie about 25.7 degrees either side of the shaft, near (87.4, ±6.1), and the shaft ends
// near (89.9, 0).
ArrowHead arrowHead(QPointF start, QPointF end, double lineWidth)
{
    const QPointF d = end - start;
    // The floor keeps the division by length below defined when start and end coincide.
    const double length = std::max(std::hypot(d.x(), d.y()), 0.0001);
    // The head grows with the line width but takes at most 0.6 of the arrow: an arrow 10 long gets
    // a head side of 6 rather than 12.
    const double h = std::min(std::max(12.0, 3.5 * lineWidth), 0.6 * length);
    const double theta = std::atan2(d.y(), d.x());
    const double spread = std::numbers::pi / 7;
    ArrowHead head;
    head.points[0] = end;
    head.points[1] = end - h * QPointF(std::cos(theta - spread), std::sin(theta - spread));
    head.points[2] = end - h * QPointF(std::cos(theta + spread), std::sin(theta + spread));
    // The shaft stops at 0.8 of the head's depth behind the tip, so its round cap does not poke
    // out past the point, while it still overlaps the base of the head and leaves no gap.
    head.shaftEnd = end - d * (std::cos(spread) * h * 0.8) / length;
    return head;
}

QPainterPath smoothedStrokePath(const QList<QPointF>& p)
{
    QPainterPath path;
    if (p.isEmpty())
        return path;
    path.moveTo(p[0]);
    if (p.size() == 1) {
        // This zero-length line draws nothing visible by itself; drawAnnotation paints a dot for
        // such strokes instead of coming here.
        path.lineTo(p[0]);
        return path;
    }
    if (p.size() == 2) {
        path.lineTo(p[1]);
        return path;
    }
    // Each inner point serves as the control point of a curve that ends halfway to the next point,
    // so neighbouring curves meet without a corner. For (0, 0), (10, 0), (10, 10) there is one
    // curve, bent towards (10, 0) and ending at (10, 5).
    for (qsizetype i = 1; i + 1 < p.size(); ++i)
        path.quadTo(p[i], (p[i] + p[i + 1]) / 2);
    // The last curve ends halfway between the last two points, so a straight line covers the
    // remaining half.
    path.lineTo(p.last());
    return path;
}

void drawAnnotation(const Annotation& mark, QPainter& painter)
{
    // The branches change pen, brush, render hints and composition mode. The restore at the end
    // keeps these from leaking into the next mark drawn with the same painter.
    painter.save();
    const QColor color = mark.color.toQColor();
    QPen pen(color, mark.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const AnnotationShape& s = mark.shape;
    switch (s.kind) {
    case AnnotationShape::Kind::rectangle:
        if (mark.isFilled) {
            // A redaction: opaque whatever the colour's alpha, on whole
            // pixels and without smoothing, so nothing under it survives.
            painter.setRenderHint(QPainter::Antialiasing, false);
            // Source mode writes the colour in place of the pixel instead of blending with it.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(integral(s.rect), mark.color.opaque());
        } else {
            // The shared pen has round joins, which would round the corners of the frame. The
            // painter holds its own copy of the pen, so a changed pen has to be set again.
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.drawRect(s.rect);
        }
        break;
    case AnnotationShape::Kind::arrow: {
        const ArrowHead head = arrowHead(s.start, s.end, mark.lineWidth);
        painter.drawLine(s.start, head.shaftEnd);
        // The head is filled and also outlined, with half the line width but at least 1; the pen's
        // round joins soften its three corners.
        pen.setWidthF(std::max(1.0, mark.lineWidth / 2));
        painter.setPen(pen);
        painter.setBrush(color);
        painter.drawPolygon(head.points.data(), 3);
        break;
    }
    case AnnotationShape::Kind::freehand:
        if (s.points.isEmpty())
            break;
        if (allSamePoint(s.points))
            painter.fillPath(dot(s.points.first(), mark.lineWidth), color);
        else
            painter.drawPath(smoothedStrokePath(s.points));
        break;
    case AnnotationShape::Kind::highlight: {
        if (s.points.isEmpty())
            break;
        QPainterPath outline;
        if (allSamePoint(s.points)) {
            outline = dot(s.points.first(), mark.lineWidth);
        } else {
            QPainterPathStroker stroker;
            stroker.setWidth(mark.lineWidth);
            stroker.setCapStyle(Qt::RoundCap);
            stroker.setJoinStyle(Qt::RoundJoin);
            stroker.setMiterLimit(10);
            outline = stroker.createStroke(smoothedStrokePath(s.points));
        }
        // Filled as one outline with the winding rule, the stroke stays
        // evenly translucent where it crosses itself.
        outline.setFillRule(Qt::WindingFill);
        QColor translucent = mark.color.opaque();
        // The highlight's opacity is fixed here, whatever alpha the mark's colour carries.
        translucent.setAlphaF(0.38f);
        painter.fillPath(outline, translucent);
        break;
    }
    case AnnotationShape::Kind::text:
        drawText(mark, painter);
        break;
    }
    painter.restore();
}

QList<std::pair<qsizetype, qsizetype>> strokeStretchesWithin(const QList<QPointF>& p, double reach,
                                                              const QRectF& within)
{
    // The smoothed path runs from midpoint to midpoint, each piece bent
    // towards one point: the piece around point i lies within the bounds of
    // points i − 1, i and i + 1. A stretch drawn from two points before the
    // first piece needed to two points after the last one matches the whole
    // path on every needed piece; its own ends bend differently, but only
    // inside pieces that cannot reach `within`.
    QList<std::pair<qsizetype, qsizetype>> stretches;
    const qsizetype n = p.size();
    // Growing the area by the reach lets the test below work on the bare centre line and still
    // catch strokes whose edge alone enters the area.
    const QRectF area = within.adjusted(-reach, -reach, reach, reach);
    qsizetype first = -1;
    // Ends the open run at `last`. If points 40 to 45 of 100 are needed, the range is 38 to 47.
    // The cut path bends differently only around point 39; from the midpoint of 39 and 40 on it
    // equals the whole path.
    const auto close = [&](qsizetype last) {
        const qsizetype from = std::max<qsizetype>(0, first - 2);
        const qsizetype to = std::min<qsizetype>(n - 1, last + 2);
        // Ranges that overlap or share a point are joined, which keeps the list ascending and free
        // of overlaps: after 38 to 47, a run of 49 to 50 would start at 47, so the result is 38 to
        // 52.
        if (!stretches.isEmpty() && from <= stretches.last().second)
            stretches.last().second = to;
        else
            stretches.append({from, to});
        first = -1;
    };
    for (qsizetype i = 0; i < n; ++i) {
        // At either end the missing neighbour is replaced by the point itself.
        const QPointF& a = p[std::max<qsizetype>(0, i - 1)];
        const QPointF& b = p[i];
        const QPointF& c = p[std::min<qsizetype>(n - 1, i + 1)];
        const double left = std::min({a.x(), b.x(), c.x()});
        const double right = std::max({a.x(), b.x(), c.x()});
        const double top = std::min({a.y(), b.y(), c.y()});
        const double bottom = std::max({a.y(), b.y(), c.y()});
        // Compared by hand with touching edges included, because QRectF::intersects reports false
        // for bounds without width or height, as a straight horizontal or vertical stroke has.
        const bool needed =
            right >= area.left() && left <= area.right() && bottom >= area.top() && top <= area.bottom();
        if (needed && first < 0)
            first = i;
        else if (!needed && first >= 0)
            close(i - 1);
    }
    // A run that lasts to the final point has not been closed by the loop.
    if (first >= 0)
        close(n - 1);
    return stretches;
}

void drawAnnotation(const Annotation& mark, QPainter& painter, const QRectF& within)
{
    const AnnotationShape& s = mark.shape;
    const bool stroke = s.kind == AnnotationShape::Kind::freehand || s.kind == AnnotationShape::Kind::highlight;
    // Short strokes cost little whole; a dot has no stretches.
    if (!stroke || s.points.size() < 32 || allSamePoint(s.points)) {
        drawAnnotation(mark, painter);
        return;
    }
    const auto stretches = strokeStretchesWithin(s.points, mark.lineWidth / 2 + 2, within);
    if (stretches.isEmpty())
        return;
    // One stretch over all points is the whole stroke, so the plain path serves.
    if (stretches.size() == 1 && stretches.first().first == 0 && stretches.first().second == s.points.size() - 1) {
        drawAnnotation(mark, painter);
        return;
    }
    painter.save();
    if (s.kind == AnnotationShape::Kind::freehand) {
        painter.setPen(QPen(mark.color.toQColor(), mark.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // One path, so where stretches overlap the stroke is laid down once.
        QPainterPath path;
        for (const auto& [from, to] : stretches)
            path.addPath(smoothedStrokePath(s.points.mid(from, to - from + 1)));
        painter.drawPath(path);
    } else {
        // Each stretch is outlined separately. The round caps at the cut ends lie around points
        // out of reach of `within`, so they do not show there.
        QPainterPathStroker stroker;
        stroker.setWidth(mark.lineWidth);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setMiterLimit(10);
        QPainterPath outline;
        for (const auto& [from, to] : stretches)
            outline.addPath(stroker.createStroke(smoothedStrokePath(s.points.mid(from, to - from + 1))));
        // One winding fill over all stretches: evenly translucent, as the
        // whole stroke is.
        outline.setFillRule(Qt::WindingFill);
        QColor translucent = mark.color.opaque();
        translucent.setAlphaF(0.38f);
        painter.fillPath(outline, translucent);
    }
    painter.restore();
}

void drawAnnotations(const QList<Annotation>& marks, QPainter& painter, const QUuid& skipping)
{
    for (const Annotation& mark : marks) {
        // A null id skips nothing, not even a mark whose own id is null.
        if (!skipping.isNull() && mark.id == skipping)
            continue;
        drawAnnotation(mark, painter);
    }
}

// Strips the common beginning, then the common end, and unites the frames of what is left in both
// lists. From [A, B] to [A, C, B] the head is 1 and the tail 1, so only C counts.
QRectF marksChangedArea(const QList<Annotation>& before, const QList<Annotation>& after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    // The limit keeps a mark from being counted in both head and tail. From [A] to [A, A] the tail
    // has to stay 0; with 1, both remaining ranges would be empty and the added mark would be
    // missed.
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    QRectF area;
    const auto add = [&area](const QList<Annotation>& marks, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            // A text's glyphs and every stroke's smoothing can reach a
            // little past the frame that selects it.
            const QRectF frame = outset(marks[i].selectionFrame(), 2);
            area = area.isNull() ? frame : area.united(frame);
        }
    };
    add(before, head, before.size() - tail);
    add(after, head, after.size() - tail);
    return area;
}

std::optional<QRectF> clampedCropRect(const QRectF& rect, double imageWidth, double imageHeight)
{
    // NaN compares false with everything, so the `<= 0` test below would let it through.
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()))
        return std::nullopt;
    const auto cut = intersection(standardized(rect), QRectF(0, 0, imageWidth, imageHeight));
    if (!cut || cut->width() <= 0 || cut->height() <= 0)
        return std::nullopt;
    const double left = roundAway(cut->left()), top = roundAway(cut->top());
    const double right = std::min(roundAway(cut->right()), imageWidth);
    const double bottom = std::min(roundAway(cut->bottom()), imageHeight);
    const QRectF result(left, top, right - left, bottom - top);
    // The size is tested after rounding, on the edges actually returned: edges at 10 and 14 pass,
    // 10 and 13 do not.
    if (result.width() >= 4 && result.height() >= 4)
        return result;
    return std::nullopt;
}

namespace {

// A format the painter draws into that holds every pixel of the source as it
// is: 16-bit stays 16-bit, alpha stays unpremultiplied.
QImage::Format exactFormat(const QImage& image)
{
    const bool deep = image.depth() > 32;
    if (image.hasAlphaChannel())
        return deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32;
    return deep ? QImage::Format_RGBX64 : QImage::Format_RGB32;
}

} // namespace

QImage renderAnnotatedImage(const QImage& image, const QList<Annotation>& marks, const QRectF& crop)
{
    if (image.isNull())
        return {};
    const auto cut = intersection(integral(standardized(crop)), QRectF(0, 0, image.width(), image.height()));
    if (!cut || cut->width() < 1 || cut->height() < 1)
        return {};
    const QRect area = cut->toRect();
    const QImage::Format format = exactFormat(image);
    // When the format already fits, the image is shared uncopied and `from` points at the crop
    // inside it. Otherwise only the crop is copied and converted, so reading starts at (0, 0). The
    // two lines must agree.
    const QImage source = image.format() == format ? image : image.copy(area).convertToFormat(format);
    const QPoint from = image.format() == format ? area.topLeft() : QPoint(0, 0);
    if (source.isNull())
        return {};

    // A fresh picture, so that nothing of the source's metadata (its text
    // chunks) travels into the export; only the pixels and colour space do.
    QImage out(area.size(), format);
    if (out.isNull())
        return {};
    const qsizetype bytesPerPixel = source.depth() / 8;
    const qsizetype rowBytes = qsizetype(area.width()) * bytesPerPixel;
    for (int y = 0; y < area.height(); ++y) {
        const uchar* in = source.constScanLine(from.y() + y) + qsizetype(from.x()) * bytesPerPixel;
        std::memcpy(out.scanLine(y), in, size_t(rowBytes));
    }
    // This only tags the picture with the colour space; the pixel values stay as copied.
    out.setColorSpace(image.colorSpace());

    if (!marks.isEmpty()) {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Marks are in image pixels, so a point at (110, 70) with a crop starting at (100, 50)
        // lands on (10, 20). The painter ends with this block, before the picture is returned.
        painter.translate(-area.left(), -area.top());
        drawAnnotations(marks, painter);
    }
    return out;
}

} // namespace pindle
