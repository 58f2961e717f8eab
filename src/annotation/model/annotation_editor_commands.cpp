// What the keys and the toolbar do to the model: tools, colours and sizes,
// nudging, deleting, duplicating and cancelling. Each edit records one undo
// step, or joins the run of the same edit to the same mark.

#include "annotation/model/annotation_editor.h"
#include "annotation/model/rect_geometry.h"

namespace pindle {

using geometry::roundAway;

namespace {

// Turns commands into changes of tool, style, zoom, selection and marks. perform is the entry
// point, and its result tells the caller whether the command was taken here. Colour and size
// changes go into the stored style first and then reach the selected mark through
// applyToSelection, which reads them back from style_. Edits to marks take a snapshot before
// touching anything and hand it to the undo record afterwards, so that order has to stay. Style
// changes and nudges are recorded under a key, while delete and duplicate are recorded as steps of
// their own.
struct SizeRange
{
    double smallest;
    double largest;
};

SizeRange rangeOf(AnnotationSizeKind kind)
{
    switch (kind) {
    case AnnotationSizeKind::stroke:
        return {1, 40};
    case AnnotationSizeKind::highlight:
        return {6, 120};
    case AnnotationSizeKind::font:
        return {8, 240};
    }
    return {1, 40};
}

} // namespace

bool AnnotationEditor::perform(const AnnotationCommand& command)
{
    using K = AnnotationCommand::Kind;
    // An open text box takes precedence: cancel closes it, and every other command is refused with
    // false, so a nudge or delete can't act on the mark while its text is being typed.
    if (isEditingText()) {
        if (command.kind != K::cancel)
            return false;
        endTextEditing();
        return true;
    }
    switch (command.kind) {
    case K::tool:
        setTool(command.tool);
        return true;
    case K::color:
        // The value indexes the presets directly, so the check must come first; 0 to 5 pass, while
        // -1 or 6 gives false and leaves the colour alone.
        if (command.value < 0 || command.value > 5)
            return false;
        setColor(AnnotationColor::presets()[std::size_t(command.value)]);
        return true;
    case K::adjustSize:
        adjustSize(command.value);
        return true;
    case K::nudge:
        return nudgeSelection(command.dx, command.dy);
    case K::undo:
        return undo();
    case K::redo:
        return redo();
    case K::deleteSelection:
        return deleteSelection();
    case K::duplicate:
        return duplicateSelection();
    case K::cancel:
        return cancelCurrent();
    // Applying a crop counts only while the crop tool is active; under another tool the command is
    // reported as not taken.
    case K::applyCrop:
        if (tool_ != AnnotationTool::crop)
            return false;
        applyCrop();
        return true;
    case K::zoomIn:
        stepZoom(1);
        return true;
    case K::zoomOut:
        stepZoom(-1);
        return true;
    case K::zoomToFit:
        setZoom(std::nullopt);
        return true;
    case K::actualSize:
        setZoom(1.0);
        return true;
    // These commands don't change the model. They are listed by name and answered with false, so
    // the caller knows they were not carried out here.
    case K::copy:
    case K::save:
    case K::copyAndClose:
    case K::close:
    case K::showShortcuts:
    case K::copyText:
    case K::openFullEditor:
        return false;
    }
    return false;
}

void AnnotationEditor::setColor(const AnnotationColor& color)
{
    AnnotationStyle style = style_;
    style.color = color;
    // The style must be stored before the selection is updated, because applyColorToSelection
    // takes no colour and reads style_.color.
    storeStyle(style);
    if (!color.presetIndex())
        setCustomColor(color);
    applyColorToSelection(QStringLiteral("color"));
}

// A selected mark decides before the tool does: with a text mark selected and the highlight tool
// active, the size commands change the font size. Without a selection the tool decides, and tools
// other than highlight and text fall back to stroke.
AnnotationSizeKind AnnotationEditor::activeSizeKind() const
{
    if (const auto selected = selectedAnnotation()) {
        if (selected->isText())
            return AnnotationSizeKind::font;
        if (selected->shape.kind == AnnotationShape::Kind::highlight)
            return AnnotationSizeKind::highlight;
        return AnnotationSizeKind::stroke;
    }
    if (tool_ == AnnotationTool::highlight)
        return AnnotationSizeKind::highlight;
    if (tool_ == AnnotationTool::text)
        return AnnotationSizeKind::font;
    return AnnotationSizeKind::stroke;
}

void AnnotationEditor::adjustSize(int step)
{
    const AnnotationSizeKind kind = activeSizeKind();
    AnnotationStyle style = style_;
    // A reference into the local copy, so the assignment below changes the one matching field and
    // storeStyle then receives the whole style.
    double& value = kind == AnnotationSizeKind::stroke      ? style.strokeWidth
                    : kind == AnnotationSizeKind::highlight ? style.highlightWidth
                                                            : style.fontSize;
    const double d = value;
    // Only the direction of step matters, not its amount, and anything below 1 shrinks. The plus
    // or minus 1 guarantees a change where 20 percent would be lost in rounding: a stroke of 2
    // gives 2.4 but goes to 3. A stroke of 1 stepped down gives 0, which the clamp brings back to
    // 1.
    const double v = step >= 1 ? std::max(roundAway(d * 1.2), d + 1) : std::min(roundAway(d / 1.2), d - 1);
    const SizeRange range = rangeOf(kind);
    value = std::clamp(v, range.smallest, range.largest);
    storeStyle(style);
    switch (kind) {
    case AnnotationSizeKind::stroke:
        applyStrokeWidthToSelection(QStringLiteral("stroke"));
        break;
    case AnnotationSizeKind::highlight:
        applyHighlightWidthToSelection(QStringLiteral("highlight"));
        break;
    case AnnotationSizeKind::font:
        applyFontSizeToSelection(QStringLiteral("font"));
        break;
    }
}

// The style edit: the mark takes the style's value; a run of such edits to
// one mark is one step.
void AnnotationEditor::applyToSelection(const QString& keyName,
                                        const std::function<Annotation(const Annotation&)>& update)
{
    const auto selected = selectedAnnotation();
    if (!selected)
        return;
    const Annotation updated = update(*selected);
    // An update that doesn't fit the mark returns it unchanged, such as a stroke width for a
    // filled rectangle; stopping here keeps empty steps out of the undo history.
    if (updated == *selected)
        return;
    const Snapshot before = currentSnapshot();
    replaceAnnotation(selected->id, updated);
    // During text editing the mark still takes the new style, but no step of its own is recorded.
    if (isEditingText())
        return;
    recordCoalesced(before, coalescingKey(keyName, selected->id));
}

void AnnotationEditor::applyColorToSelection(const QString& key)
{
    applyToSelection(key, [this](const Annotation& mark) {
        Annotation updated = mark;
        updated.color = style_.color;
        return updated;
    });
}

void AnnotationEditor::applyStrokeWidthToSelection(const QString& key)
{
    applyToSelection(key, [this](const Annotation& mark) {
        Annotation updated = mark;
        const auto kind = mark.shape.kind;
        // A filled rectangle keeps its line width, as do text and highlight marks; they come back
        // equal and applyToSelection drops the edit.
        if (kind == AnnotationShape::Kind::arrow || kind == AnnotationShape::Kind::freehand
            || (kind == AnnotationShape::Kind::rectangle && !mark.isFilled))
            updated.lineWidth = style_.strokeWidth;
        return updated;
    });
}

void AnnotationEditor::applyHighlightWidthToSelection(const QString& key)
{
    applyToSelection(key, [this](const Annotation& mark) {
        Annotation updated = mark;
        if (mark.shape.kind == AnnotationShape::Kind::highlight)
            updated.lineWidth = style_.highlightWidth;
        return updated;
    });
}

void AnnotationEditor::applyFontSizeToSelection(const QString& key)
{
    applyToSelection(key, [this](const Annotation& mark) {
        Annotation updated = mark;
        if (mark.isText())
            updated.fontSize = style_.fontSize;
        return updated;
    });
}

// The nudge edit: held arrow keys move one mark in one step.
bool AnnotationEditor::nudgeSelection(double dx, double dy)
{
    const auto selected = selectedAnnotation();
    if (!selected)
        return false;
    const Snapshot before = currentSnapshot();
    replaceAnnotation(selected->id, selected->offsetBy(dx, dy));
    recordCoalesced(before, coalescingKey(QStringLiteral("nudge"), selected->id));
    return true;
}

// The delete edit.
bool AnnotationEditor::deleteSelection()
{
    const auto selected = selectedAnnotation();
    if (!selected)
        return false;
    // The snapshot has to be taken while the mark is still in the list, or undo would have nothing
    // to bring back.
    const Snapshot before = currentSnapshot();
    removeAnnotations(selected->id);
    setSelectedID(QUuid());
    recordUndo(before);
    return true;
}

// The duplicate edit: a copy 10 view points down and right, on top.
bool AnnotationEditor::duplicateSelection()
{
    const auto selected = selectedAnnotation();
    if (!selected)
        return false;
    // The offset is scaled to image pixels: at 2 pixels per view point the copy lands 20 pixels
    // away, which looks the same at any zoom.
    Annotation copy = selected->offsetBy(10 * pixelsPerPoint_, 10 * pixelsPerPoint_);
    // Marks are found, replaced and removed by id, so the copy needs its own before it is added
    // and selected.
    copy.id = QUuid::createUuid();
    const Snapshot before = currentSnapshot();
    appendAnnotation(copy);
    setSelectedID(copy.id);
    recordUndo(before);
    return true;
}

// Each call backs out of one thing only, the most immediate first: a running gesture, then text
// editing, then the pending crop, then the selection. With a selected mark in mid-drag, the first
// cancel ends the drag and a later one deselects. False means there was nothing to cancel.
bool AnnotationEditor::cancelCurrent()
{
    if (gesture_) {
        cancelGesture();
        return true;
    }
    if (isEditingText()) {
        endTextEditing();
        return true;
    }
    if (tool_ == AnnotationTool::crop) {
        cancelPendingCrop();
        return true;
    }
    if (!selectedID_.isNull()) {
        setSelectedID(QUuid());
        return true;
    }
    return false;
}

} // namespace pindle
