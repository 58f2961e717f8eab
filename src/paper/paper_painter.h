#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

class QPainter;

// The drawn pieces of the paper look, shared by every paper and card: the
// hand-cut sheet outline, the sheet with its ruled lines and margin, the
// ruled lines behind one list line, the folded note and soft shadows.
namespace pindle::PaperPainter {

// Device pixels per point as `painter` paints now: a widget rendered into
// an image, or through a turn and scale, may get another scale than its
// screen's pixel ratio.
qreal pixelsPerPoint(const QPainter& painter);

// The sheet's outline: a quadrilateral a point out of true whose edges wave
// by at most 1.6 points, vanishing at the corners. 48 straight segments.
QPainterPath wobblyPaperPath(const QRectF& rect);

// Where a sheet of height h draws its ruled lines (from 50, every 26 points,
// while less than h − 8, and only when h − 8 > 50), at most `limit` of them.
QList<qreal> sheetRuleYs(qreal height, std::optional<int> limit = std::nullopt);
// Where the ruled lines behind one list line go: 26k − 0.5 while
// h + 0.5 ≥ 26k.
QList<qreal> ruledLineYs(qreal height);

// The sheet in `rect`, back to front: paper, lines and margin, the light
// falling on it, its edge and its shadow (which spills outside `rect`).
void paintSheet(QPainter& painter, const QRectF& rect, std::optional<int> ruledLineLimit = std::nullopt);
// A highlighter pen's stroke filling `rect`, a little uneven at its ends:
// what marks the chosen line of a list.
QPainterPath highlighterSwash(const QRectF& rect);
// Ruled lines alone, in `rect`.
void paintRuledLines(QPainter& painter, const QRectF& rect);
// The ring around a control of a paper that has the keyboard, just inside
// `rect`, in the desktop's focus colour.
void paintFocusRing(QPainter& painter, const QRectF& rect);

// A small folded note: a sheet with its top-trailing corner folded over.
void paintFoldedPaper(QPainter& painter, const QRectF& rect);

// A blurred copy of `path` filled with `color`, moved by `offset`, as a soft
// shadow of the given radius.
void paintShadow(QPainter& painter, const QPainterPath& path, const QColor& color, qreal radius,
                 const QPointF& offset);

// `path` filled with `color` and blurred by `radius` points, covering its
// bounds grown by `margin` on every side, at `ratio` device pixels per
// point. The blur runs at `resolution` times that (a large soft blur hides
// the lost detail) and the image stays at that resolution, its device pixel
// ratio saying so: draw it into its rectangle in points, smoothly scaled.
QImage blurredShape(const QPainterPath& path, const QColor& color, qreal radius, qreal ratio, qreal margin,
                    qreal resolution = 1);

// How far the sheet's shadow reaches beyond its rectangle on each side, so a
// host leaves room for it.
inline constexpr qreal sheetShadowMargin = 16;

} // namespace pindle::PaperPainter
