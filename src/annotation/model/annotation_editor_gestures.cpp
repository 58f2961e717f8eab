// The pointer: a press picks what to do by tool, drag steps shape it, the
// release commits it. Selecting, moving and resizing marks and the crop live
// here; drawing new marks, strokes and text boxes in their own files.

#include "annotation/model/annotation_editor.h"
#include "annotation/model/rect_geometry.h"

namespace pindle {

using namespace geometry;

namespace {

// Turns pointer presses, drags and releases into edits of marks and of the pending crop.
// pointerDown picks the action by tool and stores it in gesture_ together with the starting state;
// pointerDragged works out each new position from that state, and pointerUp applies the last
// position, clears the gesture and commits. Moves and resizes change the mark live but record a
// single undo step at the release. hover follows the same order of tests as the press, so the two
// should be changed together.
constexpr double hitTolerancePoints = 4;
// Both distances are in view points and get multiplied by pixelsPerPoint_ before use, since the
// pointer arrives in image pixels. At 2 pixels per point a handle reaches 14 pixels, so it stays
// equally easy to grab at any zoom.
constexpr double handleRadiusPoints = 7;

} // namespace

QPointF AnnotationEditor::clampToCanvas(QPointF p) const
{
    const QRectF c = canvasRect();
    return QPointF(std::min(c.right(), std::max(c.left(), p.x())), std::min(c.bottom(), std::max(c.top(), p.y())));
}

// Returns the first handle within reach, not the nearest, so on a very small mark, where several
// overlap, the order of the handle list decides.
std::optional<AnnotationHandle> AnnotationEditor::handleAt(const Annotation& mark, QPointF p) const
{
    const double r = handleRadiusPoints * pixelsPerPoint_;
    const auto firstWithin = [&](const auto& handles, const QRectF& box) -> std::optional<AnnotationHandle> {
        for (AnnotationHandle h : handles) {
            if (distance(handlePoint(h, box), p) <= r)
                return h;
        }
        return std::nullopt;
    };
    switch (mark.shape.kind) {
    case AnnotationShape::Kind::arrow:
        // The end is tested before the start, so on an arrow shorter than the handle radius the
        // end is the one that gets dragged.
        if (distance(mark.shape.end, p) <= r)
            return AnnotationHandle::end;
        if (distance(mark.shape.start, p) <= r)
            return AnnotationHandle::start;
        return std::nullopt;
    case AnnotationShape::Kind::text:
        return firstWithin(textHandles, mark.textFrame());
    case AnnotationShape::Kind::rectangle:
        return firstWithin(boxHandles, mark.shape.rect);
    case AnnotationShape::Kind::freehand:
    case AnnotationShape::Kind::highlight:
        // The box spans the stroke's points alone; the line width is not part of it.
        return firstWithin(boxHandles, strokePointsBounds(mark.shape.points));
    }
    return std::nullopt;
}

// Searches from the back of the list, where the topmost marks are. The pointer leads into
// annotations_ and holds only until that list changes, which is why callers that go on to select
// or move take a copy first.
const Annotation* AnnotationEditor::topmostHit(QPointF p, double tolerance) const
{
    for (qsizetype i = annotations_.size() - 1; i >= 0; --i) {
        if (annotations_[i].hitTest(p, tolerance))
            return &annotations_[i];
    }
    return nullptr;
}

// Keeps both the mark as it was, from which each drag step is computed, and the whole state, which
// becomes the undo step if the move is committed.
void AnnotationEditor::startMoving(const Annotation& mark, QPointF p)
{
    Gesture g;
    g.kind = Gesture::Kind::moving;
    g.id = mark.id;
    g.start = p;
    g.original = mark;
    g.before = currentSnapshot();
    gesture_ = g;
}

void AnnotationEditor::pointerDown(QPointF p, int clickCount)
{
    cancelGesture();
    setCropProblem(std::nullopt);
    setNotice(std::nullopt);
    closeArmed_ = false;
    // Read before endTextEditing runs, so that pressWithText can still tell which text was open
    // when the press came.
    const QUuid wasEditing = editingTextID_;
    endTextEditing();
    const double t = hitTolerancePoints * pixelsPerPoint_;

    if (isHandActive()) {
        pressWithHand(p, t);
        return;
    }
    if (tool_ == AnnotationTool::crop) {
        pressWithCrop(p);
        return;
    }
    // Handles of the selected mark win over the tool, so with a drawing tool active a press on a
    // handle resizes instead of starting a new mark.
    if (const auto selected = selectedAnnotation()) {
        if (const auto handle = handleAt(*selected, p)) {
            Gesture g;
            g.kind = Gesture::Kind::resizing;
            g.id = selected->id;
            g.handle = *handle;
            g.original = *selected;
            g.before = currentSnapshot();
            gesture_ = g;
            return;
        }
    }
    switch (tool_) {
    case AnnotationTool::text:
        pressWithText(p, t, wasEditing);
        break;
    case AnnotationTool::select:
        pressWithSelect(p, t, clickCount);
        break;
    default:
        pressWithDrawingTool(p, t);
        break;
    }
}

void AnnotationEditor::pressWithHand(QPointF p, double t)
{
    if (const Annotation* hit = topmostHit(p, t)) {
        const Annotation mark = *hit;
        setSelectedID(mark.id);
        startMoving(mark, p);
        return;
    }
    // Panning changes nothing in the model; the gesture only marks that a pan is under way, and
    // drag and release pass over it.
    Gesture g;
    g.kind = Gesture::Kind::panning;
    gesture_ = g;
}

void AnnotationEditor::pressWithCrop(QPointF p)
{
    const QRectF r = cropFrame();
    const double radius = handleRadiusPoints * pixelsPerPoint_;
    Gesture g;
    g.originalRect = r;
    // Handles come before the inside test because their reach extends into the frame; otherwise a
    // press just inside a corner would move the crop instead of resizing it.
    for (AnnotationHandle h : boxHandles) {
        if (distance(handlePoint(h, r), p) <= radius) {
            g.kind = Gesture::Kind::cropResizing;
            g.handle = h;
            gesture_ = g;
            return;
        }
    }
    if (contains(r, p)) {
        g.kind = Gesture::Kind::cropMoving;
        g.start = p;
    } else {
        g.kind = Gesture::Kind::cropNew;
        // This start becomes a corner of the new crop, so it must lie on the canvas. The start of
        // a move is only used for differences and can stay as it is.
        g.start = clampToCanvas(p);
    }
    gesture_ = g;
}

void AnnotationEditor::pressWithSelect(QPointF p, double t, int clickCount)
{
    const Annotation* hit = topmostHit(p, t);
    if (!hit) {
        setSelectedID(QUuid());
        return;
    }
    const Annotation mark = *hit;
    setSelectedID(mark.id);
    // A double click on text opens it for editing and returns without a gesture, so the following
    // drag or release does nothing.
    if (clickCount >= 2 && mark.isText()) {
        beginEditingText(mark.id);
        return;
    }
    startMoving(mark, p);
}

void AnnotationEditor::pointerDragged(QPointF p, bool shift)
{
    if (!gesture_)
        return;
    const Gesture g = *gesture_;
    switch (g.kind) {
    case Gesture::Kind::drawing:
        dragDraft(p, shift);
        break;
    case Gesture::Kind::moving:
        if (markWithID(g.id))
            replaceAnnotation(g.id, g.original.offsetBy(p.x() - g.start.x(), p.y() - g.start.y()));
        break;
    case Gesture::Kind::resizing:
        if (markWithID(g.id))
            replaceAnnotation(g.id, g.original.resized(g.handle, shift, p));
        break;
    case Gesture::Kind::cropMoving:
    case Gesture::Kind::cropResizing:
    case Gesture::Kind::cropNew:
        dragCrop(g, p, shift);
        break;
    case Gesture::Kind::textBox:
        setDraftTextBox(spanned(g.start, clampToCanvas(p)));
        break;
    case Gesture::Kind::panning:
        break;
    }
}

void AnnotationEditor::dragCrop(const Gesture& g, QPointF p, bool shift)
{
    const double w = image_.width(), h = image_.height();
    switch (g.kind) {
    case Gesture::Kind::cropMoving: {
        const QRectF r = g.originalRect.translated(p.x() - g.start.x(), p.y() - g.start.y());
        // Keeps the crop's size and stops it at the image's edges: in an image 100 wide, a crop 40
        // wide dragged to x 80 is held at 60, and one dragged to -5 at 0.
        const double x = std::min(w - r.width(), std::max(r.left(), 0.0));
        const double y = std::min(h - r.height(), std::max(r.top(), 0.0));
        setPendingCrop(QRectF(x, y, r.width(), r.height()));
        break;
    }
    case Gesture::Kind::cropResizing: {
        const QPointF q = clampToCanvas(p);
        const QRectF resized = resizedRect(g.originalRect, g.handle, q, shift);
        // If the resized frame shares no area with the image, the crop becomes an empty rectangle
        // at the pointer rather than keeping its previous value.
        setPendingCrop(intersection(resized, wholeImage()).value_or(QRectF(q, QSizeF(0, 0))));
        break;
    }
    case Gesture::Kind::cropNew:
        setPendingCrop(spanned(g.start, clampToCanvas(p)));
        break;
    default:
        break;
    }
}

void AnnotationEditor::pointerUp(QPointF p, bool shift)
{
    // Runs one last drag step so the release point counts even when no drag event reported it.
    pointerDragged(p, shift);
    if (!gesture_)
        return;
    const Gesture g = *gesture_;
    // The gesture is cleared before the commit, which works from the copy in g.
    gesture_.reset();
    switch (g.kind) {
    case Gesture::Kind::drawing:
        commitDraft();
        break;
    case Gesture::Kind::moving:
    case Gesture::Kind::resizing:
        commitMoveOrResize(g);
        break;
    case Gesture::Kind::cropMoving:
    case Gesture::Kind::cropResizing:
    case Gesture::Kind::cropNew:
        if (pendingCrop_)
            setPendingCrop(standardized(*pendingCrop_));
        break;
    case Gesture::Kind::textBox:
        commitTextBox(g);
        break;
    case Gesture::Kind::panning:
        break;
    }
}

// The move and resize commit: one step with the state at the press, only
// when the mark ended up different.
void AnnotationEditor::commitMoveOrResize(const Gesture& g)
{
    const Annotation* current = markWithID(g.id);
    // A plain click, or a drag back to the starting point, leaves the mark equal to the original
    // and records nothing. A mark that is gone by now counts as changed.
    if (!current || !(*current == g.original))
        recordUndo(g.before);
}

AnnotationHover AnnotationEditor::hover(QPointF p) const
{
    using K = AnnotationHover::Kind;
    const double t = hitTolerancePoints * pixelsPerPoint_;
    if (isHandActive())
        return AnnotationHover::of(topmostHit(p, t) ? K::move : K::pan);
    if (tool_ == AnnotationTool::crop) {
        const QRectF r = cropFrame();
        const double radius = handleRadiusPoints * pixelsPerPoint_;
        for (AnnotationHandle h : boxHandles) {
            if (distance(handlePoint(h, r), p) <= radius)
                return AnnotationHover::on(h);
        }
        return AnnotationHover::of(contains(r, p) ? K::move : K::draw);
    }
    const auto selected = selectedAnnotation();
    if (selected) {
        if (const auto handle = handleAt(*selected, p))
            return AnnotationHover::on(*handle);
    }
    // With text and drawing tools only the selected mark can show the move pointer; other marks
    // under the pointer don't, unlike with the select tool.
    const bool onSelected = selected && selected->hitTest(p, t);
    switch (tool_) {
    case AnnotationTool::text:
        // Text under the pointer wins over moving, even when that text is the selected mark.
        if (topmostTextAt(p, t))
            return AnnotationHover::of(K::text);
        return AnnotationHover::of(onSelected ? K::move : K::text);
    case AnnotationTool::select:
        return AnnotationHover::of(topmostHit(p, t) ? K::move : K::none);
    default:
        return AnnotationHover::of(onSelected ? K::move : K::draw);
    }
}

} // namespace pindle
