// Text marks: a click places a line that grows with its text, a drag a box
// that wraps; typing goes straight into the mark and becomes one undo step
// when it ends.

#include "annotation/model/annotation_editor.h"
#include "annotation/model/rect_geometry.h"

namespace pindle {

using namespace geometry;

namespace {

// A drag whose longer side stays below this many points counts as a click. With two pixels per
// point the limit is 12 pixels: a box of 10 by 4 is a click, one of 12 by 4 a text box.
constexpr double textClickLimitPoints = 6;

} // namespace

const Annotation* AnnotationEditor::topmostTextAt(QPointF p, double t) const
{
    // The later mark in the list wins where two frames overlap. The pointer returned leads into
    // annotations_, so it must not be kept across changes to that list.
    for (qsizetype i = annotations_.size() - 1; i >= 0; --i) {
        const Annotation& mark = annotations_[i];
        if (mark.isText() && contains(outset(mark.textFrame(), t), p))
            return &mark;
    }
    return nullptr;
}

void AnnotationEditor::pressWithText(QPointF p, double t, const QUuid& wasEditing)
{
    if (const Annotation* text = topmostTextAt(p, t)) {
        const QUuid id = text->id;
        setSelectedID(id);
        // A press on the text that was being typed until now only selects it; another text opens
        // for typing at once.
        if (wasEditing != id)
            beginEditingText(id);
        return;
    }
    if (const auto selected = selectedAnnotation(); selected && selected->hitTest(p, t)) {
        startMoving(*selected, p);
        return;
    }
    Gesture g;
    g.kind = Gesture::Kind::textBox;
    g.start = clampToCanvas(p);
    // Remembered for the commit, where a click that closed earlier typing must not also place a
    // new text.
    g.endsTyping = !wasEditing.isNull();
    gesture_ = g;
}

void AnnotationEditor::commitTextBox(const Gesture& g)
{
    const std::optional<QRectF> box = draftTextBox_;
    setDraftTextBox(std::nullopt);
    // No box at all gives 0 and so takes the click branch; box is dereferenced only in the other
    // one.
    const double size = box ? std::max(box->width(), box->height()) : 0;
    Annotation mark;
    mark.id = QUuid::createUuid();
    mark.color = style_.color;
    mark.lineWidth = style_.strokeWidth;
    mark.fontSize = style_.fontSize;
    if (size < textClickLimitPoints * pixelsPerPoint_) {
        // A click: it only ended the typing of the text before it.
        if (g.endsTyping)
            return;
        mark.shape = AnnotationShape::textAt(QString(), g.start);
    } else {
        mark.shape = AnnotationShape::textAt(QString(), box->topLeft());
        // A narrow, tall drag still gets a line at least one font size wide.
        mark.textWidth = std::max(box->width(), style_.fontSize);
    }
    // Taken before the empty mark is appended, so undoing goes back to a canvas without it. The
    // cleared original tells a new mark from a reopened one.
    textEditBefore_ = currentSnapshot();
    textEditOriginal_.reset();
    appendAnnotation(mark);
    setSelectedID(mark.id);
    setEditingTextID(mark.id);
}

void AnnotationEditor::beginEditingText(const QUuid& id)
{
    const Annotation* mark = markWithID(id);
    if (!mark || !mark->isText())
        return;
    // A copy, because mark points into the list and cancelling the gesture may change that list.
    const Annotation original = *mark;
    cancelGesture();
    textEditBefore_ = currentSnapshot();
    textEditOriginal_ = original;
    setSelectedID(id);
    setEditingTextID(id);
}

QString AnnotationEditor::editingText() const
{
    const Annotation* mark = markWithID(editingTextID_);
    return mark && mark->isText() ? mark->shape.text : QString();
}

void AnnotationEditor::setEditingText(const QString& text)
{
    const Annotation* mark = markWithID(editingTextID_);
    if (!mark || !mark->isText() || mark->shape.text == text)
        return;
    Annotation edited = *mark;
    edited.shape.text = text;
    replaceAnnotation(edited.id, edited);
}

} // namespace pindle
