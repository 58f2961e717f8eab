/*
 * Carries out on screen what a change of state means. applyState calls off what the old state had
 * armed, then passes to the method for the new state, often choosing by the previous one as well.
 * Movements go through playChoreography, whose follow-up event, such as wakeFinished or
 * sleepFinished, drives the next transition once the timeline has played to its end. Sessions and
 * flags are set by the sender before its event and read here; closePaper, grab and asleep clear
 * them so that nothing leaks into the next paper.
 */
#include "companion/companion_controller.h"

#include "clipboard/clipboard_history_model.h"
#include "companion/companion_panel.h"

namespace pindle {

namespace {

// The mascot looks up at the screen as a capture starts.
CharacterPose noticingPose(bool reduceMotion, bool gazeLeft)
{
    // With gazeLeft false these are the values of the look in noticeCapture; true mirrors only the
    // sideways gaze, from -0.3 to 0.3.
    CharacterPose pose;
    pose.offset = {0, reduceMotion ? 0.0 : -2.0};
    pose.stretch = reduceMotion ? 1 : 1.03;
    pose.eyeSize = 1.1;
    pose.gaze = {gazeLeft ? 0.3 : -0.3, -0.45};
    pose.browRaise = 0.55;
    pose.pointerTracking = 0;
    return pose;
}

} // namespace

// The cancelling at the top has to stay ahead of the switch: the new state's method may arm the
// same tasks again, as openPaper does with the linger.
void CompanionController::applyState(CompanionState newState, CompanionState previous)
{
    // A follow-up armed in one state never fires in another.
    phaseTask_.cancel();
    screenshotLingerTask_.cancel();
    setFileDropTarget(std::nullopt);
    // Only for leaving the notes altogether; a change that stays in notepad does not close the
    // task.
    if (previous == CompanionState::notepad && newState != CompanionState::notepad
        && paperMode_ == PaperMode::quickNotes)
        notesCloseTask();
    // The wish to open the commands has to last from waking into idle, where settleAfterWaking
    // uses it up. Any other state drops it.
    if (newState != CompanionState::waking && newState != CompanionState::idle)
        opensCommandsAfterWake_ = false;
    updateClickThrough();
    animator_.setBlinksWhenIdle(newState == CompanionState::idle || newState == CompanionState::notepad);
    const bool reduce = reduceMotion();

    switch (newState) {
    case CompanionState::waking: {
        wakesAgainWhereThePointerIs_ = false;
        // A result meant for the notch now belongs beside the mascot, which is up and about. An
        // unset destination stays unset.
        if (captureDestination_ == PresentationLocation::notch)
            captureDestination_ = PresentationLocation::desktop;
        // A mascot called back on its way to sleep starts from its present offset, so it does not
        // jump to the start of the full wake.
        const CharacterChoreography::Steps steps =
            previous == CompanionState::returningToSleep
                ? CharacterChoreography::wakeFromReturn(services_.timing, reduce, animator_.basePose().offset)
                : CharacterChoreography::wake(choreographyGeometry(), services_.timing, reduce);
        playChoreography(steps, AnimationPriority::lifecycle, Event::wakeFinished);
        break;
    }
    // Only these three ways into idle need a movement; coming from any other state nothing is
    // played.
    case CompanionState::idle:
        if (previous == CompanionState::waking)
            settleAfterWaking();
        else if (previous == CompanionState::dragging)
            landAfterDrag();
        else if (previous == CompanionState::notepad)
            closePaper();
        break;
    case CompanionState::working:
        // The work is timed only when it starts from idle. schedulePhase uses the slot that was
        // cancelled above.
        if (previous == CompanionState::idle)
            schedulePhase(Event::workFinished, workDuration);
        break;
    case CompanionState::notepad:
        openPaper(previous);
        break;
    case CompanionState::dragging:
        if (previous == CompanionState::idle || previous == CompanionState::notepad)
            grab(previous);
        break;
    case CompanionState::returningToSleep:
        fallAsleep();
        break;
    case CompanionState::sleeping:
        asleep();
        break;
    }
    // Again now that the paper and the mascot have their new places.
    updateClickThrough();
}

// The completion is told whether the timeline played to its end or was broken off.
void CompanionController::play(const CharacterChoreography::Steps& steps, AnimationPriority priority,
                               std::function<void(bool finished)> completion)
{
    animator_.play(steps, priority, std::nullopt, std::move(completion));
}

void CompanionController::playChoreography(const CharacterChoreography::Steps& steps, AnimationPriority priority,
                                           std::optional<Event> followUp)
{
    QPointer<CompanionController> self(this);
    play(steps, priority, [self, followUp](bool finished) {
        // A timeline that is cancelled or replaced sends nothing.
        if (finished && followUp && self)
            self->send(*followUp);
    });
}

// For small reactions that may be missed. With nothing running, or only something of idle
// priority, it plays and returns true; during a paper's delivery at notepad priority it returns
// false and leaves that alone.
bool CompanionController::playIfIdle(const CharacterChoreography::Steps& steps)
{
    const std::optional<AnimationPriority> running = animator_.priority();
    if (running && *running != AnimationPriority::idle)
        return false;
    play(steps, AnimationPriority::idle, {});
    return true;
}

// There is one slot for such events, and applyState cancels it on each transition.
void CompanionController::schedulePhase(Event event, Scheduler::Duration delay)
{
    QPointer<CompanionController> self(this);
    phaseTask_ = services_.scheduler.after(delay, [self, event] {
        if (self)
            self->send(event);
    });
}

// Runs when the wake is over: walks to the waiting place, if there is one, and opens the commands
// if that was asked for. Flag and place are both cleared before anything starts, so neither is
// used twice.
void CompanionController::settleAfterWaking()
{
    const bool opensCommands = opensCommandsAfterWake_;
    opensCommandsAfterWake_ = false;
    if (!pendingRest_) {
        if (opensCommands)
            openCommandsAfterWake();
        return;
    }
    const QPointF rest = *pendingRest_;
    pendingRest_.reset();
    // With a walk ahead the commands open only on arrival, so the paper is not placed beside a
    // mascot still on its way.
    std::function<void()> then;
    if (opensCommands) {
        QPointer<CompanionController> self(this);
        then = [self] {
            if (self)
                self->openCommandsAfterWake();
        };
    }
    travel(rest, std::move(then));
}

// Shows the paper that paperMode_ names; mode and session were set before the event. The papers
// are placed before the panel takes the keyboard and before the opening sides are read.
void CompanionController::openPaper(CompanionState previous)
{
    // The paper and the open workspace never show together.
    notchWorkspace_.collapseIfShowing();
    // The command paper always opens fresh.
    notepad_.setChoosing(std::nullopt);
    notepad_.setQuery(QString());
    notepad_.setSelectedIndex(0);
    notepad_.setNote(std::nullopt);
    placePapers();
    if (CompanionPanel* panel = ensurePanel())
        panel->makeKey();

    const bool reduce = reduceMotion();
    const bool fromIdle = previous == CompanionState::idle;
    // Clipboard, shelf and notes use the expanded paper's side, commands and screenshot the normal
    // one. A missing placement counts as not opening to leading.
    const bool expandedSide = expandedPaperPlacement_ && expandedPaperPlacement_->opensToLeading;
    const bool normalSide = paperPlacement_ && paperPlacement_->opensToLeading;
    const ChoreographyContext context = choreographyContext();

    switch (paperMode_) {
    case PaperMode::screenshot: {
        // An idle mascot moves on from the pose it has. From any other state it starts in the
        // reading pose, already beside the paper.
        std::optional<CharacterPose> start;
        if (!fromIdle)
            start = CharacterChoreography::readingPose(reduce, normalSide);
        animateScreenshotPaper(start);
        // Started here rather than by the sender of the event, since applyState has just cancelled
        // the slot.
        if (screenshotSession_.lingers)
            scheduleScreenshotLinger();
        break;
    }
    case PaperMode::fileShelf:
    case PaperMode::quickNotes: {
        std::optional<CharacterPose> start;
        if (!fromIdle)
            start = CharacterChoreography::readingPose(reduce, expandedSide);
        // A drop the idle mascot caught opens the shelf with the catch itself.
        const CharacterChoreography::Steps steps =
            (!pendingCatch_ || !fromIdle)
                ? CharacterChoreography::deliverPaper(paperMode_, expandedSide, context)
                : CharacterChoreography::catchReaction(*pendingCatch_, expandedSide,
                                                       {fileDragDirection_.x(), fileDragDirection_.y()}, context);
        // Cancelled before the base pose is set, so the old timeline cannot overwrite it.
        animator_.cancelTimeline();
        if (start)
            animator_.setBasePose(*start);
        playChoreography(steps, AnimationPriority::notepad);
        break;
    }
    case PaperMode::clipboard: {
        if (services_.clipboard)
            services_.clipboard->beginSession(true);
        std::optional<CharacterPose> start;
        if (!fromIdle)
            start = CharacterChoreography::readingPose(reduce, expandedSide);
        playClipboardDelivery(CharacterChoreography::deliverPaper(PaperMode::clipboard, expandedSide, context), start);
        break;
    }
    case PaperMode::commands:
        playChoreography(CharacterChoreography::deliverPaper(PaperMode::commands, normalSide, context),
                         AnimationPriority::notepad);
        break;
    }
}

void CompanionController::closePaper()
{
    // Copies, because the members are cleared below, before the movement is chosen and before
    // another event may go out.
    const PaperMode mode = paperMode_;
    const ClipboardSession clipboardSession = clipboardSession_;
    const ScreenshotSession screenshotSession = screenshotSession_;
    const bool forCapture = paperClosesForCapture_;
    const bool direct = directPaperReturnsToSleep_;
    // Without a paper the panel has no use for the keyboard: the window that
    // had it gets it back.
    giveUpKeyFocus();

    directPaperReturnsToSleep_ = false;
    setClipboardSession({});
    setScreenshotSession({});
    paperClosesForCapture_ = false;
    if (mode == PaperMode::screenshot) {
        screenshotPaper_.setShot(std::nullopt);
        screenshotPaper_.setPreview(QImage());
    }

    // A paper opened from sleep goes away with the mascot.
    if (direct || clipboardSession.returnsToSleep || screenshotSession.returnsToSleep) {
        // Set before the event: fallAsleep reads it to fade the mascot out where it stands. The
        // return skips the stow, which would otherwise compete with that fade.
        vanishesOnSleep_ = true;
        send(Event::goToSleep);
        return;
    }

    const bool reduce = reduceMotion();
    const bool side = paperOpensToLeading(mode);
    CharacterChoreography::Steps steps;
    // The paper leaves for a capture: the mascot first looks up, then stows it, without handing
    // anything over.
    if (forCapture) {
        ChoreographyStep notice;
        notice.phase = CharacterPhase::noticingCapture;
        notice.pose = noticingPose(reduce, side);
        notice.duration = services_.timing.screenshotNotice;
        notice.curve = PoseCurve::easeOut();
        steps.push_back(notice);
        const CharacterChoreography::Steps stow =
            CharacterChoreography::stowPaper(services_.timing, reduce, side, false);
        steps.insert(steps.end(), stow.begin(), stow.end());
    } else {
        // The screenshot session's mark counts only if the screenshot paper was the one closing.
        const bool handsOver = clipboardSession.handsOver
                               || (mode == PaperMode::screenshot && screenshotSession.handsOver);
        steps = CharacterChoreography::stowPaper(services_.timing, reduce, side, handsOver);
    }
    playChoreography(steps, AnimationPriority::notepad);
}

// Starts a drag from idle or from an open paper. Clearing the sessions also drops their
// returnsToSleep, so a mascot that came out just for a paper stays awake once it is picked up.
void CompanionController::grab(CompanionState previous)
{
    setClipboardSession({});
    setScreenshotSession({});
    directPaperReturnsToSleep_ = false;
    screenshotPaper_.setShot(std::nullopt);
    screenshotPaper_.setPreview(QImage());

    // The mascot is taken where it is drawn.
    setCharacterCenter(displayedCharacterCenter());
    // The centre now includes the drawn offset, which is why the base offset is zeroed below. With
    // a centre at 100 drawn 8 to the right, the centre becomes 108 and the offset 0, so nothing
    // jumps.
    const CharacterChoreography::Steps steps =
        CharacterChoreography::grab(services_.timing, reduceMotion(), previous == CompanionState::notepad);
    animator_.cancelTimeline();
    CharacterPose base = animator_.basePose();
    base.offset = {};
    // A grab in the middle of a blink would otherwise keep the eyes partly shut.
    base.blink = 0;
    animator_.setBasePose(base);
    play(steps, AnimationPriority::dragging, {});
}

// Plays the way to sleep; sleepFinished follows only if it is not interrupted. What is left of a
// drag or a planned walk is dropped first, so it cannot pull at the mascot on the way.
void CompanionController::fallAsleep()
{
    dragTracker_.reset();
    lastDragSample_.reset();
    animator_.setCarryVelocity({});
    animator_.wakeClock();
    pendingRest_.reset();
    giveUpKeyFocus();

    const bool reduce = reduceMotion();
    // Used up here, so that the next ordinary sleep takes the usual way back.
    if (vanishesOnSleep_) {
        vanishesOnSleep_ = false;
        // Fades out where it stands, paper and all.
        ChoreographyStep fade;
        fade.phase = CharacterPhase::fadingOut;
        fade.pose = CharacterChoreography::readingPose(reduce, paperOpensToLeading(paperMode_));
        // Reduced motion changes only how long the fade takes; the pose and the hidden paper at
        // the end are the same.
        fade.duration = reduce ? services_.timing.reducedMotionFade : services_.timing.clipboardVanish;
        fade.curve = PoseCurve::easeIn();
        fade.paper = PaperStage::hidden;
        playChoreography({fade}, AnimationPriority::lifecycle, Event::sleepFinished);
        return;
    }
    playChoreography(CharacterChoreography::returnToSleep(animator_.basePose().offset, choreographyContext()),
                     AnimationPriority::lifecycle, Event::sleepFinished);
}

// Clears what belongs to a paper, a drag or a walk once more, since sleep can be reached without
// closePaper, and then stops the pointer monitor and the animation.
void CompanionController::asleep()
{
    setClipboardSession({});
    setScreenshotSession({});
    screenshotPaper_.setShot(std::nullopt);
    screenshotPaper_.setPreview(QImage());
    paperClosesForCapture_ = false;
    directPaperReturnsToSleep_ = false;
    vanishesOnSleep_ = false;
    dragTracker_.reset();
    lastDragSample_.reset();
    pendingRest_.reset();

    pointerMonitor_.stop();
    animator_.stopAll();
    if (panel_) {
        // The panel stops taking the mouse before it is ordered out, and the empty shape below
        // leaves no area for it to hit.
        panel_->setIgnoresMouse(true);
        panel_->setTrackingCharacter(false);
        panel_->orderOut();
    }
    mouseShape_ = QPainterPath();

    if (wakesAgainWhereThePointerIs_) {
        wakesAgainWhereThePointerIs_ = false;
        // Back on the display where the pointer is now.
        QPointer<CompanionController> self(this);
        // The zero delay puts the wake after this transition instead of inside it, where
        // applyState would be entered again before it had finished.
        rewakeTask_ = services_.scheduler.after(Scheduler::Duration::zero(), [self] {
            if (!self)
                return;
            // If still asleep, the companion has to be shown first; when that fails, no wake is
            // sent and it stays asleep. In any other state the event goes out without showing it
            // again.
            if (self->state_ != CompanionState::sleeping || self->showCompanion(false))
                self->send(Event::wake);
        });
    }
}

} // namespace pindle
