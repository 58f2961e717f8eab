#include "workspace/notch_housing_view.h"

#include "paper/continuous_shapes.h"
#include "paper/materialize.h"
#include "paper/notch_palette.h"
#include "paper/paper_painter.h"
#include "workspace/notch_workspace_model.h"

#include <QCache>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

constexpr qreal shadowRadius = 16;
constexpr QPointF shadowOffset{0, 8};
constexpr qreal rimWidth = 0.8;
constexpr qreal shadowMargin = shadowRadius * 1.5 + 2;

bool finite(qreal value)
{
    return std::isfinite(value);
}

bool drawableFrame(const NotchWorkspaceFrame& frame)
{
    return finite(frame.size.width()) && finite(frame.size.height()) && frame.size.width() > 0
           && frame.size.height() > 0;
}

// The housing's soft shadow: the outline's coverage blurred at a quarter of
// a pixel per point (a 16-point blur hides the difference at any density).
// A housing is a plain band between its corners and flares, so its shadow
// is too: one blurred housing just large enough to hold the corners, the
// flares and a middle the blur cannot see past, scaled up to the screen's
// pixels once, is cut in nine and stretched to every larger size (its
// middle is under the opaque fill and is not drawn). A housing smaller
// than that draws the small blurred picture of its own size scaled up;
// a size drawn again is scaled up once and kept.
QCache<QString, QImage>& keptShadows()
{
    static QCache<QString, QImage> cache(6);
    return cache;
}

// The one small size whose shadow is kept at the screen's pixels.
QString& scaledShadowKey()
{
    static QString key;
    return key;
}

// The shadows cut in nine, by corner, shoulder and density: a grow passes
// through a few before its corners and flares reach their full size.
QCache<QString, QImage>& keptNinePatches()
{
    static QCache<QString, QImage> cache(4);
    return cache;
}

// The blur reaches no further than the margin: a middle this much clear of
// the corners and flares is the same all along.
constexpr qreal ninePatchReach = shadowMargin;
// The stretched middle, wide enough that the scale-up from a quarter of a
// pixel per point reads only the plain band there.
constexpr qreal ninePatchMiddle = 16;

QImage blurredHousing(const QPainterPath& outline, qreal ratio)
{
    const qreal resolution = 0.25 / std::max<qreal>(1, ratio);
    return PaperPainter::blurredShape(outline, Qt::black, shadowRadius, ratio, shadowMargin, resolution);
}

// `small` drawn at `ratio` pixels per point, its own size.
QImage scaledUp(const QImage& small, const QSizeF& size, qreal ratio)
{
    QImage full((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    full.setDevicePixelRatio(ratio);
    full.fill(Qt::transparent);
    QPainter scaler(&full);
    scaler.setRenderHint(QPainter::SmoothPixmapTransform);
    scaler.drawImage(QRectF(QPointF(), full.deviceIndependentSize()), small);
    scaler.end();
    return full;
}

QImage shadowImage(const QPainterPath& outline, qreal ratio)
{
    QCache<QString, QImage>& cache = keptShadows();
    const QRectF bounds = outline.boundingRect();
    const QString key = QString::number(bounds.width(), 'f', 2) + QLatin1Char('x') + QString::number(bounds.height(), 'f', 2)
                        + QLatin1Char('@') + QString::number(ratio);
    if (QImage* known = cache.object(key)) {
        if (known->devicePixelRatio() != ratio) {
            *known = scaledUp(*known, bounds.size() + QSizeF(2 * shadowMargin, 2 * shadowMargin), ratio);
            // Another size scaled up earlier is let go of.
            QString& scaled = scaledShadowKey();
            if (scaled != key) {
                cache.remove(scaled);
                scaled = key;
            }
        }
        return *known;
    }
    QImage tinted = blurredHousing(outline, ratio);
    cache.insert(key, new QImage(tinted));
    return tinted;
}

// The smallest housing the nine-patch serves, for a corner and a shoulder.
QSizeF ninePatchHousing(qreal corner, qreal shoulder)
{
    return {2 * (corner + ninePatchReach) + ninePatchMiddle,
            shoulder + corner + 2 * ninePatchReach + ninePatchMiddle};
}

// The shadow of the smallest such housing at the screen's pixels, from its
// flares' top left less the margin.
const QImage* ninePatch(qreal corner, qreal shoulder, qreal ratio)
{
    QCache<QString, QImage>& cache = keptNinePatches();
    const QString key = QString::number(corner, 'f', 3) + QLatin1Char('/') + QString::number(shoulder, 'f', 3)
                        + QLatin1Char('@') + QString::number(ratio);
    if (QImage* known = cache.object(key))
        return known;
    const QPainterPath outline =
        NotchHousingShape{corner, shoulder, false}.path(QRectF(QPointF(), ninePatchHousing(corner, shoulder)));
    const QImage small = blurredHousing(outline, ratio);
    if (small.isNull())
        return nullptr;
    const QSizeF size = outline.boundingRect().size() + QSizeF(2 * shadowMargin, 2 * shadowMargin);
    auto* full = new QImage(scaledUp(small, size, ratio));
    if (full->isNull()) {
        delete full;
        return nullptr;
    }
    cache.insert(key, full);
    return cache.object(key);
}

// The nine-patch stretched over `place` (the outline's bounds with the
// margin, moved by the offset), on whole device pixels so that its pieces
// meet without seams. False when the housing is too small for it or the
// painter is turned.
bool paintNinePatch(QPainter& painter, const QRectF& place, const QRectF& housing, qreal corner, qreal shoulder,
                    qreal opacity)
{
    const qreal ratio = PaperPainter::pixelsPerPoint(painter);
    const QSizeF smallest = ninePatchHousing(corner, shoulder);
    if (housing.width() < smallest.width() || housing.height() < smallest.height()
        || painter.deviceTransform().type() > QTransform::TxScale)
        return false;
    const QImage* patch = ninePatch(corner, shoulder, ratio);
    if (!patch)
        return false;
    // The cuts, in the patch's pixels: the corners and flares with the
    // blur's reach on one side, the plain middle on the other.
    const int width = patch->width();
    const int height = patch->height();
    const int left = int(std::lround((shadowMargin + shoulder + corner + ninePatchReach) * ratio));
    const int right = left;
    const int top = int(std::lround((shadowMargin + shoulder + ninePatchReach) * ratio));
    const int bottom = int(std::lround((shadowMargin + corner + ninePatchReach) * ratio));
    if (left + right >= width || top + bottom >= height)
        return false;
    const QRect middle(width / 2, height / 2, 1, 1);
    // The place on whole pixels of the painter's device.
    const QTransform toDevice = painter.deviceTransform();
    const QPointF origin = toDevice.map(place.topLeft());
    const QPointF end = toDevice.map(place.bottomRight());
    const int x0 = int(std::lround(origin.x()));
    const int y0 = int(std::lround(origin.y()));
    const int x3 = int(std::lround(end.x()));
    const int y3 = int(std::lround(end.y()));
    const int x1 = x0 + left;
    const int x2 = x3 - right;
    const int y1 = y0 + top;
    const int y2 = y3 - bottom;
    if (x2 <= x1 || y2 <= y1)
        return false;
    const int columns[2][3] = {{x0, x1, x2}, {x1, x2, x3}};
    const int sourceColumns[2][3] = {{0, middle.x(), width - right}, {left, middle.x() + 1, width}};
    const int rows[2][3] = {{y0, y1, y2}, {y1, y2, y3}};
    const int sourceRows[2][3] = {{0, middle.y(), height - bottom}, {top, middle.y() + 1, height}};
    // Each piece goes to whole device pixels, named in the painter's points.
    const QTransform fromDevice = toDevice.inverted();
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Whole device pixels inside the opaque fill, a pixel clear of its
    // antialiased edge: the stretched sides are not drawn there, nor the
    // top's middle (above the housing's top is outside what it paints).
    const QRectF housingOnDevice = toDevice.mapRect(housing);
    const int hiddenLeft = int(std::ceil(housingOnDevice.left())) + 1;
    const int hiddenRight = int(std::floor(housingOnDevice.right())) - 1;
    const int hiddenBottom = int(std::floor(housingOnDevice.bottom())) - 1;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (column == 1 && row < 2)
                continue; // under the fill, or above the top
            QRect target(QPoint(columns[0][column], rows[0][row]), QPoint(columns[1][column] - 1, rows[1][row] - 1));
            QRect source(QPoint(sourceColumns[0][column], sourceRows[0][row]),
                         QPoint(sourceColumns[1][column] - 1, sourceRows[1][row] - 1));
            // The sides' and the bottom's stretched pieces stop at the fill
            // (their other direction is drawn pixel for pixel).
            if (row == 1 && column == 0 && target.right() >= hiddenLeft) {
                const int cut = target.right() - std::max(target.left() - 1, hiddenLeft - 1);
                target.setRight(target.right() - cut);
                source.setRight(source.right() - cut);
            } else if (row == 1 && column == 2 && target.left() <= hiddenRight) {
                const int cut = std::min(target.right() + 1, hiddenRight + 1) - target.left();
                target.setLeft(target.left() + cut);
                source.setLeft(source.left() + cut);
            } else if (row == 2 && column == 1 && target.top() <= hiddenBottom) {
                const int cut = std::min(target.bottom() + 1, hiddenBottom + 1) - target.top();
                target.setTop(target.top() + cut);
                source.setTop(source.top() + cut);
            }
            if (!target.isEmpty() && !source.isEmpty())
                painter.drawImage(fromDevice.mapRect(QRectF(target)), *patch, QRectF(source));
        }
    }
    painter.restore();
    return true;
}

// The shadow scaled up to its place. The housing's fill is opaque, so the
// part of the shadow under it (all but the corners' reach at the sides and
// the bottom) is not drawn at all.
void paintShadow(QPainter& painter, const QImage& shadow, const QRectF& place, const QRectF& housing, qreal corner,
                 qreal opacity)
{
    // Whole points inside the fill, so its antialiased edge keeps the shadow under it.
    const QPoint hiddenFrom(int(std::ceil(housing.left() + corner)), int(std::ceil(housing.top())));
    const QPoint hiddenTo(int(std::floor(housing.right() - corner)), int(std::floor(housing.bottom() - corner)));
    const bool hides = hiddenTo.x() > hiddenFrom.x() && hiddenTo.y() > hiddenFrom.y();
    const qreal ratio = shadow.devicePixelRatio();
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (ratio == PaperPainter::pixelsPerPoint(painter)) {
        // Copied in three plain strips around the hidden part: a clip
        // would send the copy down the painter's slow path.
        if (!hides) {
            painter.drawImage(place.topLeft(), shadow);
        } else {
            const int left = std::clamp(int(std::lround((hiddenFrom.x() - place.left()) * ratio)), 0, shadow.width());
            const int right = std::clamp(int(std::lround((hiddenTo.x() - place.left()) * ratio)), left, shadow.width());
            const int bottom = std::clamp(int(std::lround((hiddenTo.y() - place.top()) * ratio)), 0, shadow.height());
            for (const QRect source : {QRect(0, 0, left, shadow.height()),
                                       QRect(right, 0, shadow.width() - right, shadow.height()),
                                       QRect(left, bottom, right - left, shadow.height() - bottom)}) {
                if (!source.isEmpty())
                    painter.drawImage(QRectF(place.topLeft() + QPointF(source.topLeft()) / ratio,
                                             QSizeF(source.size()) / ratio),
                                      shadow, source);
            }
        }
        painter.restore();
        return;
    }
    if (hides)
        painter.setClipRegion(QRegion(place.toAlignedRect()) - QRegion(QRect(hiddenFrom, hiddenTo - QPoint(1, 1))),
                              Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, shadow);
    painter.restore();
}

} // namespace

void NotchHousingView::releaseKeptShadows()
{
    keptShadows().clear();
    scaledShadowKey().clear();
    keptNinePatches().clear();
}

qsizetype NotchHousingView::keptShadowBytes()
{
    qsizetype bytes = 0;
    const QCache<QString, QImage>& cache = keptShadows();
    for (const QString& key : cache.keys())
        bytes += cache.object(key)->sizeInBytes();
    const QCache<QString, QImage>& patches = keptNinePatches();
    for (const QString& key : patches.keys())
        bytes += patches.object(key)->sizeInBytes();
    return bytes;
}

NotchHousingView::Input NotchHousingView::Input::of(const NotchWorkspaceModel& model, qreal restingShoulder)
{
    Input input;
    input.frame = model.animator().frame();
    input.notchHeight = model.layout().notchSize.height();
    input.restingSize = model.restingSize();
    input.restsOpen = model.restsOpen();
    input.restingShoulder = restingShoulder;
    input.expanded = model.state() == NotchWorkspaceState::expanded;
    input.reduceMotion = model.reduceMotion();
    input.timing = model.timing();
    input.contentSize = model.frameSize(input.frame.shows);
    return input;
}

NotchHousingView::Measures NotchHousingView::measure(const Input& input)
{
    Measures m;
    const qreal height = finite(input.frame.size.height()) ? input.frame.size.height() : 0;
    const qreal extra = height - input.notchHeight;
    m.corner = std::min<qreal>(22, extra <= 0 ? 9 : 9 + 0.25 * extra);
    m.ownShoulder = input.restsOpen ? 8 : (extra <= 0 ? 0 : std::min<qreal>(8, 0.4 * extra));
    const qreal resting = finite(input.restingShoulder) ? std::max<qreal>(0, input.restingShoulder) : 0;
    m.shoulder = std::max(m.ownShoulder, resting);
    m.inset = std::max<qreal>(0, resting - m.ownShoulder);
    const qreal growth = height - input.restingSize.height();
    m.depth = growth <= 0 ? 0 : std::min<qreal>(1, growth / 80);
    m.blackStop = std::clamp(input.notchHeight / std::max<qreal>(1, height), 0.0, 1.0);
    m.bottomGrey = 0.075 * m.depth;
    m.rimOpacity = 0.28 * m.depth;
    m.shadowOpacity = 0.45 * m.depth;
    const qreal content = finite(input.frame.content) ? input.frame.content : 0;
    m.content = input.contentSize;
    // A housing coming back from below its height shows the content at
    // whole points: a layout for every fraction of a point of the spring's
    // last wobble would be painted anew on each of its frames. A dip of less
    // than a point keeps the content as laid out (the housing's clip takes
    // that sliver of its bottom margin): the settling spring dips a hair
    // below and comes back, which would lay it out and paint it twice more.
    if (input.expanded && content >= 0.999 && height <= input.contentSize.height() - 1)
        m.content.setHeight(std::floor(height));
    m.progress = std::clamp(content, 0.0, 1.0);
    const qreal k = input.reduceMotion ? 0 : 1 - m.progress;
    m.scale = 1 - (1 - input.timing.materializeScale) * k;
    m.blur = input.timing.materializeBlur * k;
    return m;
}

QRectF NotchHousingView::housingRect(const Input& input, const Measures& m, const QRectF& bounds)
{
    const QSizeF size = input.frame.size;
    const qreal shake = finite(input.frame.shake) ? input.frame.shake : 0;
    const qreal left = bounds.center().x() - size.width() / 2 + shake + m.inset;
    return QRectF(left, bounds.top(), std::max<qreal>(0, size.width() - 2 * m.inset), size.height());
}

QPainterPath NotchHousingView::outline(const Input& input, const Measures& m, const QRectF& bounds)
{
    return NotchHousingShape{m.corner, m.shoulder, false}.path(housingRect(input, m, bounds));
}

QRectF NotchHousingView::contentRect(const Input& input, const Measures& m, const QRectF& bounds)
{
    const qreal shake = finite(input.frame.shake) ? input.frame.shake : 0;
    return QRectF(bounds.center().x() + shake - m.content.width() / 2, bounds.top(), m.content.width(),
                  m.content.height());
}

QRectF NotchHousingView::paintedRect(const Input& input, const QRectF& bounds)
{
    if (!drawableFrame(input.frame))
        return {};
    const Measures m = measure(input);
    const QRectF housing = housingRect(input, m, bounds).adjusted(-m.shoulder, 0, m.shoulder, 0);
    const qreal reach = shadowMargin;
    return housing.adjusted(-reach, 0, reach, reach + shadowOffset.y()).toAlignedRect();
}

QRegion NotchHousingView::changedRegion(const Input& before, const Input& after, const QRectF& bounds)
{
    const QRegion both = QRegion(paintedRect(before, bounds).toAlignedRect()) + paintedRect(after, bounds).toAlignedRect();
    if (!drawableFrame(before.frame) || !drawableFrame(after.frame) || !(before.frame.shows == after.frame.shows)
        || before.frame.content < 1 || after.frame.content < 1 // springing past 1 shows it whole
        || before.frame.arrival != after.frame.arrival || before.frame.shake != 0 || after.frame.shake != 0)
        return both;
    const Measures a = measure(before);
    const Measures b = measure(after);
    const bool sameLook = a.corner == b.corner && a.shoulder == b.shoulder && a.inset == b.inset
                          && a.bottomGrey == b.bottomGrey && a.rimOpacity == b.rimOpacity
                          && a.shadowOpacity == b.shadowOpacity && a.content == b.content && a.scale == b.scale
                          && a.blur == b.blur && a.progress == b.progress;
    if (!sameLook)
        return both;
    // Inside both housings, clear of the flares, the rounded corners (of the
    // outline and of the content's clip), the rim and their antialiasing.
    const qreal edge = std::max(a.corner, a.shoulder) + 2;
    const QRectF shared = housingRect(before, a, bounds) & housingRect(after, b, bounds);
    const QRectF inside = shared.adjusted(edge, 0, -edge, -edge);
    const QPoint from(int(std::ceil(inside.left())), int(std::ceil(inside.top())));
    const QPoint to(int(std::floor(inside.right())), int(std::floor(inside.bottom())));
    if (to.x() <= from.x() || to.y() <= from.y())
        return both;
    return both - QRegion(QRect(from, to - QPoint(1, 1)));
}

void NotchHousingView::paint(QPainter& painter, const Input& input, const QRectF& bounds, const Content& content)
{
    if (!drawableFrame(input.frame) || !finite(bounds.width()) || !finite(bounds.x()))
        return;
    const Measures m = measure(input);
    const QRectF housing = housingRect(input, m, bounds);
    const QPainterPath shape = NotchHousingShape{m.corner, m.shoulder, false}.path(housing);
    if (shape.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (m.shadowOpacity > 0) {
        const qreal margin = shadowMargin;
        const QRectF place = shape.boundingRect().adjusted(-margin, -margin, margin, margin).translated(shadowOffset);
        const auto shadow = [&] {
            if (!paintNinePatch(painter, place, housing, m.corner, m.shoulder, m.shadowOpacity)) {
                const QImage image = shadowImage(shape, PaperPainter::pixelsPerPoint(painter));
                if (!image.isNull())
                    paintShadow(painter, image, place, housing, m.corner, m.shadowOpacity);
            }
        };
        // The shadow shows only around the opaque fill: a repaint inside it,
        // clear of the rounded corners (a tool's own change), has none to draw.
        const QRectF fillInside = housing.adjusted(m.corner + 1, 0, -m.corner - 1, -m.corner - 1);
        const QRect hidesShadow(QPoint(int(std::ceil(fillInside.left())), int(std::ceil(fillInside.top()))),
                                QPoint(int(std::floor(fillInside.right())) - 1, int(std::floor(fillInside.bottom())) - 1));
        const auto showsShadow = [&](const QRegion& area) {
            return place.intersects(area.boundingRect()) && !(area - hidesShadow).isEmpty();
        };
        const int pieces = input.repainted.rectCount();
        if (pieces > 0 && !showsShadow(input.repainted)) {
            // nothing of the shadow is repainted
        } else if (pieces > 1 && pieces <= 4) {
            for (const QRect& piece : input.repainted) {
                if (!showsShadow(QRegion(piece)))
                    continue;
                painter.save();
                painter.setClipRect(piece, Qt::IntersectClip);
                shadow();
                painter.restore();
            }
        } else {
            shadow();
        }
    }
    QLinearGradient fill(housing.topLeft(), housing.bottomLeft());
    fill.setColorAt(0, Qt::black);
    fill.setColorAt(m.blackStop, Qt::black);
    fill.setColorAt(1, QColor::fromRgbF(float(m.bottomGrey), float(m.bottomGrey), float(m.bottomGrey)));
    painter.fillPath(shape, fill);
    if (m.rimOpacity > 0) {
        QLinearGradient rim(housing.topLeft(), housing.bottomLeft());
        rim.setColorAt(0, Qt::transparent);
        rim.setColorAt(1, NotchPalette::withOpacity(NotchPalette::rim(), m.rimOpacity));
        QPen pen(QBrush(rim), rimWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(shape, pen);
    }
    if (content && m.progress > 0 && m.content.width() > 0 && m.content.height() > 0) {
        // The content shows inside the frame's own rectangle, its bottom
        // corners rounded like the housing's.
        const qreal shake = finite(input.frame.shake) ? input.frame.shake : 0;
        const QRectF frame(bounds.center().x() - input.frame.size.width() / 2 + shake, bounds.top(),
                           input.frame.size.width(), input.frame.size.height());
        painter.setClipPath(ContinuousShapes::roundedRect(frame, {0, 0, m.corner, m.corner}), Qt::IntersectClip);
        const QRectF area = contentRect(input, m, bounds);
        paintMaterialized(painter, area, {m.blur, m.scale, m.progress}, QPointF(area.center().x(), area.top()),
                          [&](QPainter& p) { content(p, area); });
    }
    painter.restore();
}

} // namespace pindle
