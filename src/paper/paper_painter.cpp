/*
 * Draws the hand-made look with a QPainter: wavy sheets, soft shadows, ruled lines, folded
 * corners, focus rings and marker strokes. The sheet painters build one outline and use it for
 * both shadow and fill, so the two stay aligned. Shadows come from an off-screen mask that is
 * blurred and tinted, then kept in a cache shared by all callers. The outline has no randomness,
 * so a sheet repainted at the same size finds its shadow again.
 */
#include "paper/paper_painter.h"

#include "paper/gaussian_blur.h"
#include "paper/paper_colors.h"

#include <QCache>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace pindle::PaperPainter {

namespace {

QPainterPath triangle(const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

// Walks the four edges clockwise in 12 straight steps each, pushing every point along the edge's
// outward normal. The outline can reach up to 1.6 points outside or inside the straight edges.
QPainterPath wobblyPaperPath(const QRectF& rect)
{
    const QPointF corners[4] = {{rect.left(), rect.top()},
                                {rect.right(), rect.top() + 1},
                                {rect.right() - 1, rect.bottom()},
                                {rect.left() + 1, rect.bottom() - 1}};
    const QPointF normals[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    QPainterPath path;
    path.moveTo(corners[0]);
    for (int i = 0; i < 4; ++i) {
        const QPointF from = corners[i];
        const QPointF to = corners[(i + 1) % 4];
        const qreal phase = 1.3 * i;
        for (int j = 1; j <= 12; ++j) {
            const qreal t = j / 12.0;
            const qreal s = t * M_PI;
            // The sin(s) factor is zero at both ends of an edge, so neighbouring edges meet
            // exactly at the corners. Halfway along the top edge, s is π/2 and the wobble is -1.6,
            // which dips into the sheet.
            const qreal wobble = 1.6 * std::sin(3 * s + phase) * std::sin(s);
            path.lineTo(from + t * (to - from) + wobble * normals[i]);
        }
    }
    path.closeSubpath();
    return path;
}

// Offsets from the sheet's top, leaving the last 8 points free: a height of 100 gives 50 and 76. A
// limit of 0 gives no lines.
QList<qreal> sheetRuleYs(qreal height, std::optional<int> limit)
{
    QList<qreal> ys;
    if (height - 8 <= 50)
        return ys;
    for (qreal y = 50; y < height - 8; y += 26) {
        if (limit && ys.size() >= *limit)
            break;
        ys.append(y);
    }
    return ys;
}

// Each line sits half a point above the end of its 26-point row: a height of 52 gives 25.5 and
// 51.5.
QList<qreal> ruledLineYs(qreal height)
{
    QList<qreal> ys;
    for (int k = 1; height + 0.5 >= 26.0 * k; ++k)
        ys.append(26.0 * k - 0.5);
    return ys;
}

qreal pixelsPerPoint(const QPainter& painter)
{
    // The determinant is the area scale, so its root ignores rotation and mirroring; scales of 2
    // by 8 give 4.
    const qreal scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    if (scale > 0)
        return scale;
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

QImage blurredShape(const QPainterPath& path, const QColor& color, qreal radius, qreal ratio, qreal margin,
                    qreal resolution)
{
    const QRectF bounds = path.boundingRect();
    const QSizeF size = bounds.size() + QSizeF(2 * margin, 2 * margin);
    if ((size * ratio).toSize().isEmpty())
        return {};
    // A lower resolution means fewer pixels to blur. The ratio set on the result is this same
    // scale, so the image still covers the same size in points.
    const qreal scale = ratio * std::clamp<qreal>(resolution, 0.05, 1);
    const QSize pixels = (size * scale).toSize().expandedTo(QSize(1, 1));
    QImage mask(pixels, QImage::Format_Alpha8);
    if (mask.isNull())
        return {};
    mask.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur works on the mask's pixels.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        // Coming after the scale, this shift is in points: the path's top-left lands at (margin,
        // margin), leaving the blur room to spread.
        p.translate(margin - bounds.left(), margin - bounds.top());
        p.fillPath(path, Qt::black);
    }
    GaussianBlur::blur(mask, radius, scale);
    QImage shape = GaussianBlur::tinted(mask, color);
    shape.setDevicePixelRatio(scale);
    return shape;
}

void paintShadow(QPainter& painter, const QPainterPath& path, const QColor& color, qreal radius,
                 const QPointF& offset)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds = path.boundingRect();
    // A radius of 6 gives 14 points of room on each side.
    const qreal pad = radius * 2 + 2;
    const QSize pixels = ((bounds.size() + QSizeF(2 * pad, 2 * pad)) * ratio).toSize();
    if (pixels.isEmpty())
        return;

    // Shadows of the same shape, size and colour are drawn again on every
    // repaint (and on every frame of a moving paper): keep them blurred and
    // tinted. The cost is in KiB.
    static QCache<QString, QImage> cache(8 * 1024);
    // Points are taken relative to the bounds, so a shape that only moved finds its image again.
    // The offset is left out because it only affects where the image is drawn.
    QString shapeKey;
    {
        const int count = path.elementCount();
        shapeKey.reserve(count * 8 + 32);
        for (int i = 0; i < count; ++i) {
            const auto e = path.elementAt(i);
            shapeKey += QString::number(e.x - bounds.left(), 'f', 1) + QLatin1Char(',')
                        + QString::number(e.y - bounds.top(), 'f', 1) + QLatin1Char(';');
        }
        shapeKey += QString::number(radius) + QLatin1Char('@') + QString::number(ratio) + QLatin1Char('#')
                    + QString::number(color.rgba(), 16);
    }
    const QPointF topLeft = bounds.topLeft() - QPointF(pad, pad) + offset;
    if (const QImage* kept = cache.object(shapeKey)) {
        painter.drawImage(topLeft, *kept);
        return;
    }
    QImage shadow = blurredShape(path, color, radius, ratio, pad);
    painter.drawImage(topLeft, shadow);
    // At least 1, so that even tiny images count towards the cache's limit.
    const qsizetype cost = std::max<qsizetype>(1, shadow.sizeInBytes() / 1024);
    if (cost <= cache.maxCost())
        cache.insert(shapeKey, new QImage(std::move(shadow)), cost);
}

// Layers go from the bottom up: shadow, sheet, lines, light, edge. The light comes after the lines
// so that it tints them too.
void paintSheet(QPainter& painter, const QRectF& rect, std::optional<int> ruledLineLimit)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = wobblyPaperPath(rect);
    paintShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.22f), 6, {1, 4});
    painter.fillPath(shape, PaperColors::sheet());

    // The inner save confines the clip to the lines; if it lasted, it would cut off the outer half
    // of the edge stroke.
    painter.save();
    painter.setClipPath(shape);
    painter.setPen(QPen(PaperColors::rule(), 0.8));
    for (qreal y : sheetRuleYs(rect.height(), ruledLineLimit))
        painter.drawLine(QPointF(rect.left() + 6, rect.top() + y), QPointF(rect.right() - 6, rect.top() + y));
    painter.setPen(QPen(PaperColors::margin(), 1));
    painter.drawLine(QPointF(rect.left() + 26, rect.top() + 4), QPointF(rect.left() + 26, rect.bottom() - 4));
    painter.restore();

    QLinearGradient light(rect.topLeft(), rect.bottomRight());
    light.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.25f));
    light.setColorAt(0.5, QColor(0, 0, 0, 0));
    light.setColorAt(1, QColor::fromRgbF(0.6f, 0.4f, 0.2f, 0.08f));
    painter.fillPath(shape, light);

    QPen edge(QColor::fromRgbF(0.6f, 0.4f, 0.2f, 0.18f), 0.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    edge.setMiterLimit(10);
    painter.strokePath(shape, edge);
    painter.restore();
}

void paintFocusRing(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QPalette().color(QPalette::Highlight), 1.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width, so the stroke's outer side touches the rect without crossing
    // it. A rect of 80 by 24 gives a ring of 78.5 by 22.5 with radius 11.25, a capsule.
    const QRectF ring = rect.adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal radius = std::min(ring.width(), ring.height()) / 2;
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

void paintRuledLines(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(PaperColors::rule(), 0.8));
    for (qreal y : ruledLineYs(rect.height()))
        painter.drawLine(QPointF(rect.left() + 6, rect.top() + y), QPointF(rect.right() - 6, rect.top() + y));
    painter.restore();
}

void paintFoldedPaper(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = wobblyPaperPath(rect);
    paintShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.2f), 3, {1, 2});
    painter.fillPath(shape, PaperColors::sheet());
    const QRectF corner(rect.right() - 22, rect.top(), 22, 22);
    const QPainterPath fold = triangle(corner);
    // This shadow falls down and to the left, onto the sheet beside the flap, and must be drawn
    // before the flap covers its inner part.
    paintShadow(painter, fold, QColor::fromRgbF(0, 0, 0, 0.2f), 1, {-1, 1});
    painter.fillPath(fold, PaperColors::foldBack());
    painter.restore();
}

// Four curves whose control points lie just outside the rect, while the curves themselves only
// bend towards them: with r from 0 to 100 across, the right side peaks near 99.3 though its
// control point is at 102. The uneven corner insets give the hand-drawn look.
QPainterPath highlighterSwash(const QRectF& r)
{
    QPainterPath path;
    const qreal midX = r.center().x();
    const qreal midY = r.center().y();
    path.moveTo(r.left() + 2, r.top() + 3);
    path.quadTo(QPointF(midX, r.top() - 1), QPointF(r.right() - 6, r.top() + 1));
    path.quadTo(QPointF(r.right() + 2, midY), QPointF(r.right() - 2, r.bottom() - 3));
    path.quadTo(QPointF(midX, r.bottom() + 1), QPointF(r.left() + 4, r.bottom()));
    path.quadTo(QPointF(r.left() - 2, midY), QPointF(r.left() + 2, r.top() + 3));
    path.closeSubpath();
    return path;
}

} // namespace pindle::PaperPainter
