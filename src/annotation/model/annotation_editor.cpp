/*
 * Keeps the state of one annotation session and announces its changes, and runs undo history, crop
 * and zoom on top of it. An edit takes currentSnapshot, changes the state, then calls recordUndo
 * with the earlier snapshot, which drops edits that changed nothing and clears redo. Undo and redo
 * share swapHistory, which first settles any gesture and typing and then moves snapshots between
 * the two stacks. Switching tools settles both as well. Recording or restoring a step also resets
 * the coalescing key and the armed-close flag.
 */
#include "annotation/model/annotation_editor.h"

#include "annotation/model/annotation_drawing.h"
#include "annotation/model/rect_geometry.h"

namespace pindle {

using namespace geometry;

namespace {

bool sameOptionalRect(const std::optional<QRectF>& a, const std::optional<QRectF>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both are set or both are empty at this point, so testing one is enough before reading the
    // two.
    return !a || same(*a, *b);
}

} // namespace

// The selection counts here, unlike in recordUndo and hasUnexportedChanges, which compare only
// marks and crop.
bool operator==(const AnnotationEditor::Snapshot& a, const AnnotationEditor::Snapshot& b)
{
    return a.annotations == b.annotations && same(a.crop, b.crop) && a.selectedID == b.selectedID;
}

// With the id in the key, the same operation on two different marks gives two keys and so two undo
// steps.
QString coalescingKey(const QString& name, const QUuid& id)
{
    return name + QLatin1Char('-') + id.toString(QUuid::WithoutBraces).toUpper();
}

// Example: content of 4000 × 1000 in a view of 1048 × 848 at display scale 2 allows 0.5, 0.25 and
// 0.8; the smallest, 0.25, fits. Content of 100 × 100 would stop at 0.5.
double fitZoomFactor(double contentWidth, double contentHeight, double viewWidth, double viewHeight,
                     double displayScale)
{
    // Without content there is nothing to divide by, so the upper limit is returned.
    if (contentWidth <= 0 || contentHeight <= 0)
        return 1 / displayScale;
    // The 48 is the margin on both sides together. A view smaller than that counts as 1 point,
    // which keeps the zoom above zero.
    return std::min({1 / displayScale, std::max(1.0, viewWidth - 48) / contentWidth,
                     std::max(1.0, viewHeight - 48) / contentHeight});
}

AnnotationEditor::AnnotationEditor(QImage image, QList<Annotation> annotations, QObject* parent)
    : QObject(parent), image_(std::move(image)), annotations_(std::move(annotations))
{
    crop_ = wholeImage();
    // The starting state is the export baseline, so a new editor reports no unexported changes. It
    // is built from the members, since the constructor's list has been moved from, and after the
    // crop is set.
    exported_ = Snapshot{annotations_, crop_, QUuid()};
}

std::unique_ptr<AnnotationEditor> AnnotationEditor::fromDocument(const Document& document, QObject* parent)
{
    auto editor = std::make_unique<AnnotationEditor>(document.image, document.current.annotations, parent);
    // A crop that cannot be made valid falls back to the whole image.
    editor->setCrop(clampedCropRect(document.current.crop, document.image.width(), document.image.height())
                        .value_or(editor->wholeImage()));
    if (editor->markWithID(document.current.selectedID))
        editor->setSelectedID(document.current.selectedID);
    editor->setSnapshotStack(Stack::undo, document.undoStack);
    editor->setSnapshotStack(Stack::redo, document.redoStack);
    editor->setStyle(document.style);
    editor->setCustomColor(document.customColor);
    // Replaces the baseline the constructor set, so changes not exported in the old editor still
    // count as unexported in this one.
    editor->exported_ = document.exported;
    return editor;
}

AnnotationEditor::Document AnnotationEditor::makeDocument()
{
    // Both calls can change marks, crop state and history, so they have to run before the snapshot
    // and the stacks are copied.
    endTextEditing();
    cancelGesture();
    return Document{image_, currentSnapshot(), undoStack_, redoStack_, style_, customColor_, exported_};
}

// --- Setters

void AnnotationEditor::notify(void (AnnotationEditor::*signal)())
{
    // Callers store the new value first, so slots already read it. The specific signal precedes
    // the general one.
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

void AnnotationEditor::setAnnotations(const QList<Annotation>& value)
{
    if (annotations_ == value)
        return;
    annotations_ = value;
    notify(&AnnotationEditor::annotationsChanged);
}

void AnnotationEditor::setCrop(const QRectF& value)
{
    if (same(crop_, value))
        return;
    crop_ = value;
    notify(&AnnotationEditor::cropChanged);
}

void AnnotationEditor::setSelectedID(const QUuid& value)
{
    if (selectedID_ == value)
        return;
    selectedID_ = value;
    notify(&AnnotationEditor::selectedIDChanged);
}

void AnnotationEditor::setDraft(const std::optional<Annotation>& value)
{
    if (draft_ == value)
        return;
    draft_ = value;
    notify(&AnnotationEditor::draftChanged);
}

void AnnotationEditor::setDraftTextBox(const std::optional<QRectF>& value)
{
    if (sameOptionalRect(draftTextBox_, value))
        return;
    draftTextBox_ = value;
    notify(&AnnotationEditor::draftTextBoxChanged);
}

void AnnotationEditor::setPendingCrop(const std::optional<QRectF>& value)
{
    if (sameOptionalRect(pendingCrop_, value))
        return;
    pendingCrop_ = value;
    notify(&AnnotationEditor::pendingCropChanged);
}

void AnnotationEditor::setEditingTextID(const QUuid& value)
{
    if (editingTextID_ == value)
        return;
    editingTextID_ = value;
    notify(&AnnotationEditor::editingTextIDChanged);
}

void AnnotationEditor::setCropProblem(const std::optional<QString>& value)
{
    if (cropProblem_ == value)
        return;
    cropProblem_ = value;
    notify(&AnnotationEditor::cropProblemChanged);
}

void AnnotationEditor::setNotice(const std::optional<QString>& value)
{
    if (notice_ == value)
        return;
    notice_ = value;
    notify(&AnnotationEditor::noticeChanged);
}

void AnnotationEditor::setSnapshotStack(Stack stack, const QList<Snapshot>& value)
{
    QList<Snapshot>& target = stack == Stack::undo ? undoStack_ : redoStack_;
    // Thanks to this test, clearing a redo stack that is already empty emits nothing.
    if (target == value)
        return;
    target = value;
    notify(stack == Stack::undo ? &AnnotationEditor::undoStackChanged : &AnnotationEditor::redoStackChanged);
}

void AnnotationEditor::setCustomColor(const std::optional<AnnotationColor>& value)
{
    if (customColor_ == value)
        return;
    customColor_ = value;
    notify(&AnnotationEditor::customColorChanged);
}

void AnnotationEditor::setShowsShortcuts(bool value)
{
    if (showsShortcuts_ == value)
        return;
    showsShortcuts_ = value;
    notify(&AnnotationEditor::showsShortcutsChanged);
}

void AnnotationEditor::toggleShortcuts()
{
    showsShortcuts_ = !showsShortcuts_;
    notify(&AnnotationEditor::showsShortcutsChanged);
}

void AnnotationEditor::setTool(AnnotationTool value)
{
    const AnnotationTool old = tool_;
    if (old != value) {
        tool_ = value;
        notify(&AnnotationEditor::toolChanged);
    }
    // Runs after toolChanged has been emitted, so its slots still find the old gesture and typing
    // in place. Choosing the current tool again changes nothing and leaves both running.
    toolDidChange(old);
}

void AnnotationEditor::setTemporaryHand(bool value)
{
    const bool old = temporaryHand_;
    if (old != value) {
        temporaryHand_ = value;
        notify(&AnnotationEditor::temporaryHandChanged);
    }
    temporaryHandDidChange(old);
}

void AnnotationEditor::setStyle(const AnnotationStyle& value)
{
    if (style_ == value)
        return;
    style_ = value;
    notify(&AnnotationEditor::styleChanged);
}

void AnnotationEditor::storeStyle(const AnnotationStyle& value)
{
    style_ = value;
    notify(&AnnotationEditor::styleChanged);
}

// Stores the value as given; the limits and the anchor are handled in setZoom.
void AnnotationEditor::setZoomFactor(std::optional<double> value)
{
    if (zoomFactor_ == value)
        return;
    zoomFactor_ = value;
    notify(&AnnotationEditor::zoomFactorChanged);
}

void AnnotationEditor::setPixelsPerPoint(double value)
{
    if (pixelsPerPoint_ == value)
        return;
    pixelsPerPoint_ = value;
    notify(&AnnotationEditor::pixelsPerPointChanged);
}

void AnnotationEditor::setFitFactor(double value)
{
    if (fitFactor_ == value)
        return;
    fitFactor_ = value;
    notify(&AnnotationEditor::fitFactorChanged);
}

// --- Queries

const Annotation* AnnotationEditor::markWithID(const QUuid& id) const
{
    // A null id means no mark, so an empty selection finds nothing. The returned pointer leads
    // into the mark list and must not be used after that list changes.
    if (id.isNull())
        return nullptr;
    for (const Annotation& mark : annotations_) {
        if (mark.id == id)
            return &mark;
    }
    return nullptr;
}

std::optional<Annotation> AnnotationEditor::selectedAnnotation() const
{
    if (const Annotation* mark = markWithID(selectedID_))
        return *mark;
    return std::nullopt;
}

// A change of selection alone does not count as something to export.
bool AnnotationEditor::hasUnexportedChanges() const
{
    return annotations_ != exported_.annotations || !same(crop_, exported_.crop);
}

// --- Marks in place

void AnnotationEditor::replaceAnnotation(const QUuid& id, const Annotation& mark)
{
    // The mark keeps its place in the list, and with it its drawing order. An unknown id changes
    // nothing and emits nothing. No undo step is recorded here; that is left to the caller.
    for (qsizetype i = 0; i < annotations_.size(); ++i) {
        if (annotations_[i].id == id) {
            annotations_[i] = mark;
            notify(&AnnotationEditor::annotationsChanged);
            return;
        }
    }
}

void AnnotationEditor::appendAnnotation(const Annotation& mark)
{
    annotations_.append(mark);
    notify(&AnnotationEditor::annotationsChanged);
}

void AnnotationEditor::removeAnnotations(const QUuid& id)
{
    // Removes every mark with this id, and the signal follows even if there was none.
    annotations_.removeIf([&id](const Annotation& mark) { return mark.id == id; });
    notify(&AnnotationEditor::annotationsChanged);
}

// --- History

void AnnotationEditor::endTextEditing()
{
    if (editingTextID_.isNull())
        return;
    const QUuid id = editingTextID_;
    // Cleared before anything else changes, so a nested call from a slot returns at once instead
    // of committing the text twice.
    setEditingTextID(QUuid());
    // Has to be settled before the removal below, or the fallback would already lack the mark.
    const Snapshot before = textEditBefore_.value_or(currentSnapshot());
    textEditBefore_.reset();
    const Annotation* mark = markWithID(id);
    if (mark && mark->isText()) {
        // The text commit: one step for the whole typing, none when a new
        // box was left empty.
        if (mark->shape.text.trimmed().isEmpty()) {
            // Whitespace alone counts as empty. Removing an older text this way is a real change,
            // so it is recorded and undo brings the text back. From here on `mark` no longer
            // points at a valid entry.
            removeAnnotations(id);
            if (selectedID_ == id)
                setSelectedID(QUuid());
        }
        recordUndo(before);
    }
    textEditOriginal_.reset();
}

void AnnotationEditor::recordUndo(const Snapshot& before)
{
    // Called after the edit, so an unchanged state means there is nothing to undo. A new selection
    // alone makes no step.
    if (before.annotations == annotations_ && same(before.crop, crop_))
        return;
    undoStack_.append(before);
    // The oldest steps go first: the 201st entry pushes out the first.
    if (undoStack_.size() > undoLimit)
        undoStack_.remove(0, undoStack_.size() - undoLimit);
    notify(&AnnotationEditor::undoStackChanged);
    // The redo states followed from the state just left, so a new edit discards them.
    setSnapshotStack(Stack::redo, {});
    coalesceKey_.reset();
    closeArmed_ = false;
}

// With three edits under one key, the first records the state before it and the other two return
// early, so a single undo goes back to before the first.
void AnnotationEditor::recordCoalesced(const Snapshot& before, const QString& key)
{
    if (coalesceKey_ == key)
        return;
    recordUndo(before);
    // Set after recordUndo, which clears the key.
    coalesceKey_ = key;
}

void AnnotationEditor::cancelGesture()
{
    if (!gesture_)
        return;
    // Copied and cleared before the setters emit, so slots find no gesture in progress and the
    // values used below stay alive.
    const Gesture g = *gesture_;
    gesture_.reset();
    switch (g.kind) {
    case Gesture::Kind::drawing:
        setDraft(std::nullopt);
        break;
    case Gesture::Kind::moving:
    case Gesture::Kind::resizing:
        // The drag changed the mark in the list itself, so the mark saved in the gesture is put
        // back; no undo step is recorded for it.
        replaceAnnotation(g.id, g.original);
        break;
    case Gesture::Kind::cropMoving:
    case Gesture::Kind::cropResizing:
        setPendingCrop(g.originalRect);
        break;
    case Gesture::Kind::cropNew:
        // A newly dragged crop falls back to the applied crop, not to the pending one it replaced.
        setPendingCrop(crop_);
        break;
    case Gesture::Kind::textBox:
        setDraftTextBox(std::nullopt);
        break;
    case Gesture::Kind::panning:
        break;
    }
}

void AnnotationEditor::toolDidChange(AnnotationTool old)
{
    if (tool_ == old)
        return;
    cancelGesture();
    endTextEditing();
    setCropProblem(std::nullopt);
    // Comes last because cancelling a crop gesture sets a pending crop. The crop tool starts from
    // the applied crop; other tools have none.
    setPendingCrop(tool_ == AnnotationTool::crop ? std::optional<QRectF>(crop_) : std::nullopt);
}

void AnnotationEditor::temporaryHandDidChange(bool old)
{
    // Only letting go of the temporary hand matters: a pan still in progress ends with it, while
    // other gestures continue.
    if (old == temporaryHand_ || temporaryHand_)
        return;
    if (gesture_ && gesture_->kind == Gesture::Kind::panning)
        gesture_.reset();
}

// Example: with undo steps [S0, S1] and current state S2, undo leaves [S0], puts S2 on the redo
// stack and restores S1.
bool AnnotationEditor::swapHistory(Stack from, Stack to)
{
    cancelGesture();
    // Typing becomes a step of its own, so undo takes back the typing first. Recording it also
    // empties the redo stack, in which case redo finds nothing.
    endTextEditing();
    QList<Snapshot>& source = from == Stack::undo ? undoStack_ : redoStack_;
    if (source.isEmpty()) {
        notify(from == Stack::undo ? &AnnotationEditor::undoStackChanged : &AnnotationEditor::redoStackChanged);
        return false;
    }
    const Snapshot snapshot = source.takeLast();
    notify(from == Stack::undo ? &AnnotationEditor::undoStackChanged : &AnnotationEditor::redoStackChanged);
    QList<Snapshot>& destination = to == Stack::undo ? undoStack_ : redoStack_;
    // The current state has to be saved before restore overwrites it.
    destination.append(currentSnapshot());
    notify(to == Stack::undo ? &AnnotationEditor::undoStackChanged : &AnnotationEditor::redoStackChanged);
    restore(snapshot);
    return true;
}

bool AnnotationEditor::undo()
{
    return swapHistory(Stack::undo, Stack::redo);
}

bool AnnotationEditor::redo()
{
    return swapHistory(Stack::redo, Stack::undo);
}

void AnnotationEditor::restore(const Snapshot& snapshot)
{
    setAnnotations(snapshot.annotations);
    setCrop(snapshot.crop);
    // Looked up after the marks are restored, so the selection is kept only if its mark is in the
    // restored list.
    setSelectedID(markWithID(snapshot.selectedID) ? snapshot.selectedID : QUuid());
    if (tool_ == AnnotationTool::crop)
        setPendingCrop(snapshot.crop);
    // Otherwise the next edit with the same key would join the earlier run and get no undo step.
    coalesceKey_.reset();
    closeArmed_ = false;
}

// --- Crop

bool AnnotationEditor::applyCrop()
{
    if (!pendingCrop_)
        return false;
    const auto valid = clampedCropRect(*pendingCrop_, image_.width(), image_.height());
    if (!valid) {
        // The pending crop stays as it is, so it can still be adjusted.
        setCropProblem(QStringLiteral("That crop is too small. Drag a larger area."));
        return false;
    }
    const Snapshot before = currentSnapshot();
    setCrop(*valid);
    // Applying the crop already in force adds no step, as recordUndo finds no change.
    recordUndo(before);
    setPendingCrop(std::nullopt);
    setTool(AnnotationTool::select);
    return true;
}

void AnnotationEditor::cancelPendingCrop()
{
    // Comes first because it can set the pending crop again, which the next line then clears.
    cancelGesture();
    setPendingCrop(std::nullopt);
    setCropProblem(std::nullopt);
    if (tool_ == AnnotationTool::crop)
        setTool(AnnotationTool::select);
}

void AnnotationEditor::cropWholeImage()
{
    if (tool_ != AnnotationTool::crop)
        return;
    // Only the pending crop changes; it takes effect through applyCrop.
    setPendingCrop(wholeImage());
}

// --- Zoom

const std::array<double, 13>& AnnotationEditor::zoomLevels()
{
    // stepZoom relies on the ascending order.
    static const std::array<double, 13> levels{0.1, 0.125, 0.25, 0.33, 0.5, 0.67, 1, 1.5, 2, 3, 4, 6, 8};
    return levels;
}

void AnnotationEditor::stepZoom(int direction)
{
    // Without a zoom of its own the editor shows the fit factor, so stepping starts from there.
    const double c = zoomFactor_.value_or(fitFactor_);
    std::optional<double> next;
    if (direction >= 1) {
        // The small tolerance skips a level that is practically shown already: from 0.6695 the
        // step up goes to 1, not to 0.67.
        const double d = c + 0.001;
        for (double level : zoomLevels()) {
            if (level > d) {
                next = level;
                break;
            }
        }
    } else {
        // A direction below 1 steps down. The loop has no break, so the last level below the limit
        // wins: from 1 the result is 0.67.
        const double d = c - 0.001;
        for (double level : zoomLevels()) {
            if (level < d)
                next = level;
        }
    }
    // Beyond the last level in that direction (a pinch went further): the
    // zoom stays, rather than jumping back the other way.
    setZoom(next.value_or(std::clamp(c, 0.05, 16.0)));
}

void AnnotationEditor::setZoom(std::optional<double> factor)
{
    // No factor means following the fit factor, which is not limited here.
    if (factor)
        factor = std::clamp(*factor, 0.05, 16.0);
    // The canvas re-centres on the anchor when the zoom it shows changes; a
    // call that leaves the shown zoom as it is sets none, so no stale anchor
    // waits for a later zoom.
    const double shownNow = zoomFactor_.value_or(fitFactor_);
    // Example: with a fit factor of 0.5, asking for exactly 0.5 sets no anchor, yet the zoom is
    // stored and no longer follows later changes of the fit factor.
    const double shownNext = factor.value_or(fitFactor_);
    if (shownNow != shownNext)
        zoomAnchor_ = viewCenter_;
    // Comes after the anchor is set, so slots on the zoom signal can already read it.
    setZoomFactor(factor);
}

} // namespace pindle
