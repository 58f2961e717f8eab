#pragma once

#include "annotation/model/annotation.h"

#include <QImage>
#include <QPainterPath>

#include <optional>
#include <utility>

class QPainter;

// Drawing marks, and flattening an image with its marks and crop into one
// picture. The painter must map image pixels to its device (origin top-left,
// y downwards): the flattener sets that up itself, the canvas for its zoom.
namespace pindle {

void drawAnnotation(const Annotation& mark, QPainter& painter);
// The same, for a painter clipped to `within` (image pixels): a long pen or
// highlighter stroke is drawn only along the stretches that can reach it,
// which look there exactly as the whole stroke does. A repaint of a small
// area then costs what lies in it, not the length of the stroke.
void drawAnnotation(const Annotation& mark, QPainter& painter, const QRectF& within);
// The index ranges (first, last) of a stroke's points to draw so that the
// smoothed stroke, `reach` wide on either side, is whole inside `within`.
QList<std::pair<qsizetype, qsizetype>> strokeStretchesWithin(const QList<QPointF>& points, double reach,
                                                              const QRectF& within);
// In list order, later marks over earlier ones, leaving out `skipping`.
void drawAnnotations(const QList<Annotation>& marks, QPainter& painter, const QUuid& skipping = {});
// Where two lists of marks, drawn in list order, can look different (image
// pixels; null when the lists are equal): the bounds of the marks between
// the part the lists begin with alike and the part they end with alike.
// Outside it the same marks lie over every pixel in the same order.
QRectF marksChangedArea(const QList<Annotation>& before, const QList<Annotation>& after);

struct ArrowHead
{
    std::array<QPointF, 3> points; // the tip, then the two wings
    QPointF shaftEnd;
};
ArrowHead arrowHead(QPointF start, QPointF end, double lineWidth);

// Through the midpoints of the points, from the first to the last exactly.
QPainterPath smoothedStrokePath(const QList<QPointF>& points);

// A crop made valid for an image: standardised, cut to the image, edges
// rounded to whole pixels; nothing when it is smaller than 4 × 4 pixels or
// not finite.
std::optional<QRectF> clampedCropRect(const QRectF& rect, double imageWidth, double imageHeight);

// The image cut to the crop with the marks drawn on it. Outside the marks
// every pixel is the image's own, bit for bit, in the image's format and
// colour space. A null image when the crop misses the image or memory for
// the picture cannot be had.
QImage renderAnnotatedImage(const QImage& image, const QList<Annotation>& marks, const QRectF& crop);

} // namespace pindle
