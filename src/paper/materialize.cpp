#include "paper/materialize.h"

#include "paper/continuous_shapes.h"
#include "paper/gaussian_blur.h"
#include "paper/kept_picture_memory.h"
#include "paper/motion_curves.h"
#include "paper/paper_painter.h"

#include <QImage>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pindle {

namespace {

// The blur's deviation in offscreen pixels below which a lower resolution
// would show its pixels through the blur.
constexpr qreal finestDeviation = 1.5;

// One picture serves every frame of a materialisation: a grow repaints the
// same size many times a second. Content materialising inside materialising
// content gets a picture of its own.
thread_local QImage keptPicture;
thread_local bool keptInUse = false;

qreal fraction(qreal elapsed, qreal duration)
{
    if (!(duration > 0))
        return elapsed >= 0 ? 1 : 0;
    return std::clamp(elapsed / duration, 0.0, 1.0);
}

} // namespace

Materialized MaterializeTransition::at(qreal progress) const
{
    const qreal p = std::clamp(std::isfinite(progress) ? progress : 1.0, 0.0, 1.0);
    if (reduceMotion)
        return {0, 1, p};
    const qreal k = 1 - p;
    return {blur * k, 1 - (1 - scale) * k, p};
}

Materialized MaterializeTransition::insertion(qreal elapsed) const
{
    if (reduceMotion)
        return at(fraction(elapsed, fadeDuration));
    const qreal x = fraction(elapsed - outDuration, inDuration);
    return at(MotionCurves::bezier(0, 0.58, x)); // ease-out
}

Materialized MaterializeTransition::removal(qreal elapsed) const
{
    if (reduceMotion)
        return at(1 - fraction(elapsed, fadeDuration));
    const qreal x = fraction(elapsed, outDuration);
    return at(1 - MotionCurves::bezier(0.42, 1, x)); // ease-in
}

qreal MaterializeTransition::duration() const
{
    return reduceMotion ? fadeDuration : outDuration + inDuration;
}

void paintMaterialized(QPainter& painter, const QRectF& rect, const Materialized& look, const QPointF& anchor,
                       const std::function<void(QPainter&)>& content)
{
    if (!content || !ContinuousShapes::isDrawable(rect) || !(look.opacity > 0) || !(look.scale > 0))
        return;
    const qreal opacity = std::min<qreal>(1, look.opacity);
    const qreal ratio = PaperPainter::pixelsPerPoint(painter);
    const bool blurred = look.blur > 0 && GaussianBlur::isVisible(look.blur, ratio / 2);
    // A scale that moves no point of the content by a quarter of a pixel
    // (the last steps of a grow come within a thousandth of 1) does not
    // show, but drawn scaled, a kept picture is resampled throughout, which
    // at 2x costs four times as much as drawing it in place.
    const auto farthest = [&](const QPointF& corner) { return std::hypot(corner.x() - anchor.x(), corner.y() - anchor.y()); };
    const qreal reach = std::max({farthest(rect.topLeft()), farthest(rect.topRight()), farthest(rect.bottomLeft()),
                                  farthest(rect.bottomRight())});
    const bool scaled = look.scale != 1 && !(std::abs(1 - look.scale) * reach * ratio < 0.25);
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (scaled) {
        painter.translate(anchor);
        painter.scale(look.scale, look.scale);
        painter.translate(-anchor);
    }
    if (!blurred) {
        content(painter);
        painter.restore();
        return;
    }
    // The blur spreads beyond the content; give it room on every side.
    const qreal margin = std::ceil(look.blur * 1.5);
    const QRectF area = rect.adjusted(-margin, -margin, margin, margin);
    // Half resolution at most: the blur hides the lost detail, and it costs
    // a quarter. A strong blur needs no more than a few pixels of deviation
    // to look the same once scaled up, so on a dense screen it goes lower.
    const qreal sigma = GaussianBlur::sigmaForRadius(look.blur);
    const qreal low = std::clamp<qreal>(finestDeviation / sigma, 0.25, std::max<qreal>(0.25, ratio / 2));
    const QSize pixels(std::max(1, int(std::ceil(area.width() * low))), std::max(1, int(std::ceil(area.height() * low))));
    const bool usesKept = !std::exchange(keptInUse, true);
    const auto release = qScopeGuard([usesKept] {
        if (usesKept)
            keptInUse = false;
    });
    QImage image;
    if (usesKept) {
        // The kept picture is made once for the most a step of this
        // materialisation may need (the blur fades, so the density climbs to
        // its cap as the margin shrinks) and each step uses as many of its
        // pixels as it needs: a picture made afresh at each step's size is
        // fresh memory on every frame, which the system hands over page by
        // page. This way each page is handed over once.
        const qreal most = std::max<qreal>(0.25, ratio / 2);
        const QSize largest(int(std::ceil(area.width() * most)), int(std::ceil(area.height() * most)));
        image = pictureInKeptMemory(keptPicture, pixels, pixels.expandedTo(largest));
    } else {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    if (image.isNull()) {
        painter.restore();
        return;
    }
    image.fill(Qt::transparent);
    {
        // Scaled by hand: a painter does not honour a pixel ratio below 1.
        QPainter offscreen(&image);
        offscreen.setRenderHints(painter.renderHints());
        offscreen.scale(low, low);
        offscreen.translate(-area.topLeft());
        content(offscreen);
    }
    GaussianBlur::blur(image, look.blur, low);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, image, QRectF(image.rect()));
    painter.restore();
}

void releaseMaterializedPicture()
{
    if (!keptInUse)
        keptPicture = QImage();
}

qsizetype keptMaterializedBytes()
{
    return keptPicture.sizeInBytes();
}

} // namespace pindle
