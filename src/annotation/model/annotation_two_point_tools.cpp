// Drawing new marks with the rectangle, arrow and redaction tools (two
// points: where the drag began and where it is), and the press and commit
// every drawing tool shares.

#include "annotation/model/annotation_editor.h"
#include "annotation/model/rect_geometry.h"

namespace pindle {

using namespace geometry;

namespace {

// Both sides must reach this, so a rectangle of 10 by 1 is dropped.
constexpr double smallestRectangle = 2;
// Measured in a straight line from start to end: a drag of 2 across and 2 down is about 2.83 long
// and is dropped.
constexpr double shortestArrow = 3;
// New marks keep this size for text whatever the style: only text marks
// read it.
constexpr double draftFontSize = 36;

const AnnotationColor redactionColor{0.1, 0.1, 0.1, 1.0};

} // namespace

// The shape starts with no extent, all of it at p; dragDraft stretches it and keepsDraft later
// decides whether it grew enough. Colour and widths are read from the style at the press, so later
// style changes do not reach this draft through here.
Annotation AnnotationEditor::makeDraft(QPointF p) const
{
    Annotation mark;
    mark.id = QUuid::createUuid();
    mark.color = style_.color;
    mark.lineWidth = style_.strokeWidth;
    mark.fontSize = draftFontSize;
    switch (tool_) {
    case AnnotationTool::arrow:
        mark.shape = AnnotationShape::arrow(p, p);
        break;
    case AnnotationTool::freehand:
        mark.shape = AnnotationShape::freehand({p});
        break;
    case AnnotationTool::highlight:
        mark.shape = AnnotationShape::highlight({p});
        mark.lineWidth = style_.highlightWidth;
        break;
    case AnnotationTool::redact:
        mark.shape = AnnotationShape::rectangle(QRectF(p, QSizeF(0, 0)));
        mark.color = redactionColor;
        // A redaction is a plain rectangle with a fill and no outline. It ignores the style's
        // colour and width, so a see-through style colour cannot make it see-through.
        mark.lineWidth = 0;
        mark.isFilled = true;
        break;
    default:
        mark.shape = AnnotationShape::rectangle(QRectF(p, QSizeF(0, 0)));
        break;
    }
    return mark;
}

void AnnotationEditor::pressWithDrawingTool(QPointF p, double t)
{
    // The selected mark comes first: a press on it moves it, even with a drawing tool chosen.
    if (const auto selected = selectedAnnotation(); selected && selected->hitTest(p, t)) {
        startMoving(*selected, p);
        return;
    }
    const QPointF s = clampToCanvas(p);
    Gesture g;
    g.kind = Gesture::Kind::drawing;
    g.start = s;
    gesture_ = g;
    setDraft(makeDraft(s));
}

void AnnotationEditor::dragDraft(QPointF p, bool shift)
{
    if (!draft_)
        return;
    // Relies on a gesture being under way whenever a draft exists; pressWithDrawingTool sets both
    // together.
    const QPointF s = gesture_->start;
    QPointF q = clampToCanvas(p);
    Annotation mark = *draft_;
    switch (mark.shape.kind) {
    case AnnotationShape::Kind::rectangle:
        if (shift) {
            const QPointF d = q - s;
            // The longer side sets the square, and the signs keep the drag's direction. From (100,
            // 100) to (140, 90) the side is 40, so the corner goes to (140, 60), then is clamped
            // to the canvas.
            const double side = std::max(std::abs(d.x()), std::abs(d.y()));
            q = clampToCanvas(QPointF(s.x() + (d.x() < 0 ? -side : side), s.y() + (d.y() < 0 ? -side : side)));
        }
        // Dragging up or left past the start still gives a non-negative width and height, which
        // keepsDraft compares with its minimum.
        mark.shape.rect = spanned(s, q);
        break;
    case AnnotationShape::Kind::arrow:
        if (shift)
            q = clampToCanvas(snappedTo45Degrees(s, q));
        mark.shape.start = s;
        mark.shape.end = q;
        break;
    case AnnotationShape::Kind::freehand:
    case AnnotationShape::Kind::highlight:
        mark.shape.points = appendingSample(mark.shape.points, q);
        break;
    case AnnotationShape::Kind::text:
        break;
    }
    setDraft(mark);
}

bool AnnotationEditor::keepsDraft(const Annotation& draft)
{
    switch (draft.shape.kind) {
    case AnnotationShape::Kind::rectangle:
        return draft.shape.rect.width() >= smallestRectangle && draft.shape.rect.height() >= smallestRectangle;
    case AnnotationShape::Kind::arrow:
        return distance(draft.shape.start, draft.shape.end) >= shortestArrow;
    case AnnotationShape::Kind::freehand:
    case AnnotationShape::Kind::highlight:
        // Strokes have no minimum, so a single press leaves a dot of one point.
        return true;
    case AnnotationShape::Kind::text:
        return false;
    }
    return false;
}

// The add commit: a kept new mark is appended, selected and one step.
void AnnotationEditor::commitDraft()
{
    if (!draft_)
        return;
    const Annotation mark = *draft_;
    if (keepsDraft(mark)) {
        // The snapshot must come before the append, or undoing would bring back a list that
        // already holds the mark.
        const Snapshot before = currentSnapshot();
        appendAnnotation(mark);
        setSelectedID(mark.id);
        recordUndo(before);
    }
    // Cleared for rejected drafts too, so a drag that was too small leaves nothing behind and
    // makes no undo step.
    setDraft(std::nullopt);
}

} // namespace pindle
