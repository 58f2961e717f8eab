// Pen and highlighter strokes: the points a drag leaves behind.

#include "annotation/model/annotation_editor.h"
#include "annotation/model/rect_geometry.h"

namespace pindle {

namespace {

// A new point only after half a view point of travel, so a stroke gains at
// most two points per point of pointer movement at any zoom.
constexpr double samplingStepPoints = 0.5;

} // namespace

QList<QPointF> AnnotationEditor::appendingSample(const QList<QPointF>& points, QPointF p) const
{
    if (points.isEmpty())
        return {p};
    if (geometry::distance(points.last(), p) < samplingStepPoints * pixelsPerPoint_)
        return points;
    QList<QPointF> more = points;
    more.append(p);
    return more;
}

} // namespace pindle
