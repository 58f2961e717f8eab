/*
 * Turns pointer moves, presses and file drags into the mascot's gaze, position and state. A press
 * on the mascot starts a tracker, which ends as a click or, once it reports a drag, as a carry
 * that follows the pointer across displays; landing then saves the resting place. A file drag
 * keeps updating one drop target, and a drop hands its local files to the shelf and shows the
 * outcome on the shelf paper. Desktop points go through toStage() before they are compared with
 * the mascot or a paper.
 */
#include "companion/companion_controller.h"

#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_add_result.h"
#include "fileshelf/file_shelf_item.h"
#include "system/resting_position_store.h"

namespace pindle {

void CompanionController::pointerMoved(DesktopPoint point)
{
    updateClickThrough();
    updatePointerGaze(point);
}

void CompanionController::updateClickThrough()
{
    // While the mascot sleeps its panel's mouse shape is left alone.
    if (state_ == CompanionState::sleeping || !stage_ || !panel_)
        return;
    // The server keeps to this shape wherever the pointer is, so a click
    // lands right even when the pointer got there unseen (a program moving
    // it makes no motion this side hears of).
    const QPainterPath shape =
        CompanionPointer::mouseShape(state_, topInset(), displayedCharacterCenter(), visiblePaperFrame(),
                                     QSizeF(stage_->frame.width, stage_->frame.height));
    // This runs on every pointer move, so the panel is told only when the shape has changed.
    if (shape != mouseShape_) {
        mouseShape_ = shape;
        panel_->setMouseShape(shape);
    }
    // A press on the mascot holds on to the pointer until it is released.
    const bool takes = dragTracker_.has_value() || !shape.isEmpty();
    // The two flags are opposites, so being equal means the panel is set wrongly. With takes true
    // and ignoresMouse() true, the panel is switched to taking the mouse; with true and false
    // nothing is done.
    if (panel_->ignoresMouse() == takes)
        panel_->setIgnoresMouse(!takes);
}

void CompanionController::updatePointerGaze(DesktopPoint point)
{
    // A pose that does not follow the pointer needs no target, so the work is skipped.
    if (animator_.pose().pointerTracking <= 0 || !stage_)
        return;
    const QPointF target = CompanionPointer::gazeTarget(toStage(point), displayedCharacterCenter());
    animator_.setPointerTarget({target.x(), target.y()});
}

bool CompanionController::characterMouseDown(DesktopPoint point)
{
    if (!stage_)
        return false;
    if (state_ != CompanionState::idle && state_ != CompanionState::working && state_ != CompanionState::notepad
        && state_ != CompanionState::dragging)
        return false;
    const QPointF local = toStage(point);
    // The place where the mascot is drawn counts, which during an animation can differ from
    // characterCenter_.
    const QPointF shown = displayedCharacterCenter();
    if (!CompanionLayout::hitTest(local, shown))
        return false;
    // The offset keeps the grabbed spot under the pointer. A press at (110, 95) on a mascot shown
    // at (100, 100) stores (10, -5); dragging to (300, 200) then puts the centre at (290, 205).
    dragTracker_ = DragTracker{point, local - shown, false};
    return true;
}

void CompanionController::characterMouseDragged(DesktopPoint point)
{
    if (!dragTracker_)
        return;
    if (!dragTracker_->isDragging) {
        // Until the tracker calls it a drag, the press can still end as a click and the mascot
        // does not move.
        if (!dragTracker_->pointerMoved(point))
            return;
        send(Event::beginDrag);
        if (state_ != CompanionState::dragging) {
            // Refused (while working, say): the mascot stays put.
            dragTracker_.reset();
            return;
        }
    }
    // Checked again because the state may have left dragging, or the tracker been dropped, since
    // the press.
    if (state_ == CompanionState::dragging && dragTracker_)
        dragMascot(point, dragTracker_->grabOffset);
}

void CompanionController::characterMouseUp()
{
    // Copied and cleared first, so the events sent below run with no press held.
    const std::optional<DragTracker> tracker = dragTracker_;
    dragTracker_.reset();
    if (!tracker)
        return;
    if (tracker->isDragging) {
        // The drag may have been ended by something else already. Either way a release after a
        // drag is never taken for a click.
        if (state_ == CompanionState::dragging)
            send(Event::endDrag);
        return;
    }
    // A click.
    if (takeOverFromWorkspace())
        return;
    // An idle mascot opens its paper and one with a paper puts it away. In other states, such as
    // working, a click does nothing.
    if (state_ == CompanionState::idle)
        reopenPaper();
    else if (state_ == CompanionState::notepad)
        send(Event::closeNotepad);
}

void CompanionController::dragMascot(DesktopPoint point, QPointF grabOffset)
{
    recordDragSample(point);
    if (stage_ && !stage_->frame.containsPointer(point)) {
        // Carried onto another display: the panel follows.
        const DisplayLayout layout = displays();
        // Between displays no screen contains the point; the mascot then keeps following on the
        // stage it has.
        if (const auto index = layout.screenContaining(point)) {
            const DisplayStage next = layout.stage(*index);
            // The stage changes before toStage() is called below, so the point is converted for
            // the new display.
            setStage(next);
            if (panel_)
                panel_->setDisplayFrame(next.frame, true);
        }
    }
    setCharacterCenter(toStage(point) - grabOffset);
}

void CompanionController::recordDragSample(DesktopPoint point)
{
    const std::optional<DragSample> next = CompanionPointer::nextDragSample(lastDragSample_, point, mediaTime());
    if (!next)
        return;
    // The sample is kept even with reduced motion; only the swing it would cause is left out.
    lastDragSample_ = next;
    if (reduceMotion())
        return;
    animator_.setCarryVelocity({next->velocity.x(), next->velocity.y()});
    animator_.wakeClock();
}

void CompanionController::landAfterDrag()
{
    lastDragSample_.reset();
    // The carry is over, so its velocity is zeroed, or the mascot would go on leaning as if still
    // moved.
    animator_.setCarryVelocity({});
    animator_.wakeClock();
    if (!stage_)
        return;
    // Yields two results: what is saved as the resting place, and the point on this stage where
    // the mascot comes to rest.
    const CompanionPointer::Landing landing = CompanionPointer::landing(*stage_, characterCenter_);
    services_.restingStore.save(landing.saved);
    const QPointF previous = characterCenter_;
    setCharacterCenter(landing.point);
    // Drawn where it was; the landing steps bring it to rest.
    CharacterPose base = animator_.basePose();
    // The centre jumps to the landing point, and the offset cancels the jump. Let go at (400, 300)
    // with a landing at (400, 500), the offset is (0, -200), so the drawing starts at 300 and
    // settles from there.
    base.offset = {previous.x() - landing.point.x(), previous.y() - landing.point.y()};
    base.blink = 0;
    animator_.setBasePose(base);
    play(CharacterChoreography::land(services_.timing, reduceMotion(), base.offset), AnimationPriority::utility, {});
}

void CompanionController::travel(QPointF rest, std::function<void()> completion)
{
    // Read before the centre is changed, since it is the starting point of the journey. Taking the
    // drawn position lets a new trip begin in the middle of an animation without a jump.
    const QPointF shown = displayedCharacterCenter();
    setCharacterCenter(rest);
    CharacterPose base = animator_.basePose();
    base.offset = {shown.x() - rest.x(), shown.y() - rest.y()};
    base.blink = 0;
    animator_.setBasePose(base);
    QPointer<CompanionController> self(this);
    play(CharacterChoreography::travel(services_.timing, reduceMotion(), base.offset), AnimationPriority::utility,
         [self, completion = std::move(completion)](bool finished) {
             // The completion is skipped when the trip is interrupted or the controller is gone,
             // so callers must not count on it running.
             if (finished && self && completion)
                 completion();
         });
}

std::optional<CompanionController::FileDropTarget> CompanionController::dropTarget(DesktopPoint point) const
{
    if (!stage_)
        return std::nullopt;
    std::optional<QRectF> shelfFrame;
    // Only an open shelf paper offers its frame as a place to drop; otherwise no frame is passed.
    if (state_ == CompanionState::notepad && paperMode_ == PaperMode::fileShelf)
        shelfFrame = visiblePaperFrame();
    return CompanionPointer::dropTarget(state_, paperMode_, topInset(), toStage(point), displayedCharacterCenter(),
                                        shelfFrame);
}

std::optional<Qt::DropAction> CompanionController::fileDragUpdated(Qt::DropActions allowed, DesktopPoint point)
{
    updateClickThrough();
    const std::optional<FileDropTarget> target = dropTarget(point);
    // The direction is stored before setFileDropTarget(), which uses it to brace towards the file.
    if (stage_)
        setFileDragDirection(toStage(point) - displayedCharacterCenter());
    const std::optional<Qt::DropAction> action = CompanionPointer::dropAction(allowed);
    // A drag that allows no usable action counts as having no target, so the mascot does not brace
    // for a file it cannot take.
    setFileDropTarget(action ? target : std::nullopt);
    if (!target || !action)
        return std::nullopt;
    return action;
}

void CompanionController::fileDragEnded()
{
    setFileDropTarget(std::nullopt);
}

bool CompanionController::fileDrop(const QList<QUrl>& urls, DesktopPoint point)
{
    // Only files on this machine: web addresses and trash: entries are not
    // files the shelf can keep.
    const QList<QUrl> files = CompanionPointer::localFiles(urls);
    const std::optional<FileDropTarget> target = dropTarget(point);
    const bool caught = target == FileDropTarget::character && !files.isEmpty();
    // Must be set before the target is cleared: setFileDropTarget() would otherwise take the drop
    // for a file that went elsewhere and play the cancelled reaction.
    setCatchingDrop(caught);
    setFileDropTarget(std::nullopt);
    if (!target || files.isEmpty() || !services_.fileShelf) {
        setCatchingDrop(false);
        return false;
    }
    QPointer<CompanionController> self(this);
    FileShelfPaperModel* shelf = services_.fileShelf;
    // The result may come after this function has returned true, so true means the drop was
    // accepted, not that the files were added.
    shelf->addFiles(files, [self, caught, shelf](FileShelfAddResult result) {
        if (!self)
            return;
        self->setCatchingDrop(false);
        // Stays empty for files dropped on the shelf paper, because the mascot caught nothing
        // then.
        std::optional<FileCatchOutcome> outcome;
        if (caught)
            outcome = fileCatchOutcomeFromAddResult(result);
        self->showCatch(outcome);
        shelf->refreshAvailability();
    });
    return true;
}

void CompanionController::showCatch(std::optional<FileCatchOutcome> outcome)
{
    if (state_ == CompanionState::notepad && paperMode_ == PaperMode::commands) {
        // The files are already on the shelf, so it is not prepared again.
        switchToShelfPaper(false);
    } else if (state_ == CompanionState::idle) {
        setPaperMode(PaperMode::fileShelf);
        // Set only around the send, so this opening can show the catch and later ones do not
        // repeat it.
        setPendingCatch(outcome);
        send(Event::openNotepad);
        setPendingCatch(std::nullopt);
    }
}

void CompanionController::setFileDropTarget(const std::optional<FileDropTarget>& target)
{
    // The signal is sent only on a change, but the bracing below is looked at on every update. A
    // mascot too busy to brace at first can still do so while the file hovers.
    if (target != fileDropTarget_) {
        fileDropTarget_ = target;
        Q_EMIT fileDropTargetChanged();
    }
    const Vector2 direction{fileDragDirection_.x(), fileDragDirection_.y()};
    if (target == FileDropTarget::character) {
        // Bracing is recorded only if the animation was really started, so there is no relaxing
        // from a pose never taken.
        if (!isBracingForFile_ && state_ == CompanionState::idle
            && playIfIdle(CharacterChoreography::braceForCatch(direction, choreographyContext())))
            setBracingForFile(true);
    } else if (isBracingForFile_) {
        setBracingForFile(false);
        // The file went elsewhere: the mascot relaxes, unless it is catching.
        if (!isCatchingDrop_ && state_ == CompanionState::idle)
            playIfIdle(CharacterChoreography::catchReaction(FileCatchOutcome::cancelled, false, direction,
                                                            choreographyContext()));
    }
}

} // namespace pindle
