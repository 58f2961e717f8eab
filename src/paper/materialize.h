#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>

class QPainter;

namespace pindle {

// How materialised content looks at one moment: blurred by `blur` points,
// scaled by `scale` about an anchor, at `opacity`.
struct Materialized
{
    qreal blur = 0;
    qreal scale = 1;
    qreal opacity = 1;

    bool isIdentity() const { return blur <= 0 && scale == 1 && opacity >= 1; }
    friend bool operator==(const Materialized&, const Materialized&) = default;
};

// Content that appears out of a blur and a shrink, and leaves into them. New
// content waits for the old to leave: it comes in with an ease-out over
// `inDuration` after a delay of `outDuration`; old content leaves with an
// ease-in over `outDuration`. With reduced motion both only fade, over
// `fadeDuration`. Times are seconds since the change.
struct MaterializeTransition
{
    qreal blur = 10;
    qreal scale = 0.94;
    qreal inDuration = 0.12;
    qreal outDuration = 0.1;
    bool reduceMotion = false;
    qreal fadeDuration = 0.2;

    Materialized insertion(qreal elapsed) const;
    Materialized removal(qreal elapsed) const;
    // How long after the change both have finished.
    qreal duration() const;
    // The look at progress p (0 just materialising … 1 in place).
    Materialized at(qreal progress) const;
};

// Paints what `content` paints into `rect` (in the painter's coordinates),
// materialized: scaled about `anchor`, blurred and faded. While blurred it
// is rendered offscreen at half the resolution and blurred there; with no
// blur and no scale it paints straight through with the opacity. Nothing
// for an invisible look or an empty or non-finite rectangle.
void paintMaterialized(QPainter& painter, const QRectF& rect, const Materialized& look, const QPointF& anchor,
                       const std::function<void(QPainter&)>& content);

// The offscreen picture kept between frames of a materialisation is let go
// of once nothing materialises any more: at 2× it is the size of the whole
// blurred content. The next blurred paint makes it again.
void releaseMaterializedPicture();
// Bytes that picture holds now, 0 when released.
qsizetype keptMaterializedBytes();

} // namespace pindle
