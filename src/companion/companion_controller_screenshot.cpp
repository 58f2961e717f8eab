/*
 * Takes a screenshot from the request to the shown result. runCapture checks that a run may start,
 * moves an open paper out of the way and remembers where the result belongs; the answer comes back
 * through deliverCaptureOutcome, directly or by way of handleQuickAnnotateStart. That fills
 * screenshotPaper_ first and then calls presentCaptureResult, which goes by the state at that
 * moment, not the one at the request, to pick the notch, a paper or neither. The remaining methods
 * serve the open paper: its linger, its copy, save and edit, and its keys. Callbacks hold a
 * QPointer to the controller, so an answer that comes after its end does nothing.
 */
#include "companion/companion_controller.h"

#include "annotation/inplace/quick_annotate_coordinator.h"
#include "screenshots/own_windows.h"
#include "screenshots/recent_captures.h"
#include "screenshots/screenshot_saver.h"
#include "screenshots/screenshot_service.h"
#include "settings/app_settings.h"
#include "settings/shortcut_registry.h"

#include <algorithm>

namespace pindle {

// The companion's side of a screenshot: starting runs, presenting their
// outcome, the screenshot paper's linger, actions and keys.

bool CompanionController::showsScreenshotPaper() const
{
    // The mode alone is not enough: closePaper leaves paperMode_ as it was, so the state has to
    // say that a paper is open at all.
    return state_ == CompanionState::notepad && paperMode_ == PaperMode::screenshot;
}

// Copy and save answer later, when the paper may be closed or hold another picture. Comparing ids
// keeps their notes off the wrong one.
bool CompanionController::showsShot(const QUuid& id) const
{
    return showsScreenshotPaper() && screenshotPaper_.shot() && screenshotPaper_.shot()->id == id;
}

// The setting counts for area captures alone; any other mode takes the ordinary run.
bool CompanionController::quickAnnotateChoice(CaptureMode mode) const
{
    return mode == CaptureMode::area
           && services_.settings.screenshotAfterSelection() == ScreenshotAfterSelection::quickAnnotate;
}

bool CompanionController::isQuickAnnotateActive() const
{
    return quickAnnotate && quickAnnotate->isActive();
}

// Decides where the request itself does not, and again in presentCaptureResult when no location
// was remembered.
PresentationLocation CompanionController::resultLocation() const
{
    return routesToNotch(NotchRequest::capture) ? PresentationLocation::notch : PresentationLocation::desktop;
}

// False while there is no stage, which in runCapture leaves the choice to resultLocation.
bool CompanionController::pointerOnCompanionDisplay() const
{
    return stage_ && stage_->frame.containsPointer(pointerLocation());
}

// Passes fromPaper as false and fromNotch as true: the result may linger if it ends up on a paper,
// and it is meant for the notch it was asked from.
void CompanionController::captureFromWorkspace(CaptureMode mode)
{
    runCapture(mode, services_.settings.screenshotDestination(), false, true, quickAnnotateChoice(mode));
}

void CompanionController::runCapture(CaptureMode mode, ScreenshotDestination destination, bool fromPaper,
                                     bool fromNotch, bool annotate)
{
    // Sent before any check, so listeners also hear of requests that are then let go.
    Q_EMIT captureRequested(mode, annotate);
    ScreenshotService* screenshots = services_.screenshots;
    // One run at a time: a request while one is under way is let go.
    if (!screenshots || !screenshots->isIdle())
        return;
    // An in-place session under way is brought forward instead of starting a second run. Nothing
    // has been changed yet at this point, so the remembered destination stays as it is.
    if (isQuickAnnotateActive()) {
        quickAnnotate->bringPanelToFront();
        return;
    }

    // A request from the notch goes back to the notch. With a paper open and the pointer on the
    // mascot's display the result stays on the desktop; otherwise resultLocation decides.
    PresentationLocation location = PresentationLocation::desktop;
    if (fromNotch)
        location = PresentationLocation::notch;
    else if (!(state_ == CompanionState::notepad && pointerOnCompanionDisplay()))
        location = resultLocation();

    // Gets the mascot and its paper ready. Dragging is the one state that refuses the run, and it
    // does so before a destination is remembered; the states that only break let the run go ahead
    // without a reaction.
    switch (state_) {
    case CompanionState::idle:
        noticeCapture();
        break;
    case CompanionState::notepad:
        // The paper makes way for the selection, and the keyboard goes back
        // to the app in front while the user chooses.
        paperClosesForCapture_ = true;
        giveUpKeyFocus();
        // closePaper reads paperClosesForCapture_ to play the noticing look before the stow, so
        // the flag has to be set before this event goes out.
        send(Event::closeNotepad);
        if (services_.ownWindows)
            services_.ownWindows->noteHidden();
        break;
    case CompanionState::dragging:
        return;
    case CompanionState::sleeping:
    case CompanionState::waking:
    case CompanionState::working:
    case CompanionState::returningToSleep:
        break;
    }

    // Kept for presentCaptureResult, as the answer does not carry it. A wake in the meantime turns
    // notch into desktop, see applyState.
    captureDestination_ = location;
    // A route left from an earlier run must not steer this result to another display.
    captureRoute_.reset();
    if (location == PresentationLocation::notch && livingNotch_) {
        // From the notch, the result comes back to the display it was asked on.
        const std::optional<QString> host = fromNotch ? livingNotch_->hostID() : std::nullopt;
        captureRoute_ = livingNotch_->resolveRoute(host ? NotchRouteRequest::initiatingUI(*host)
                                                        : NotchRouteRequest::none());
    }

    QPointer<CompanionController> self(this);
    // Without a coordinator an annotate request falls through to the ordinary run below, in the
    // same mode.
    if (annotate && quickAnnotate) {
        quickAnnotate->start(destination, [self, destination, fromPaper](const QuickAnnotateStart& start) {
            if (self)
                self->handleQuickAnnotateStart(start, destination, fromPaper);
        });
        return;
    }
    screenshots->run(mode, destination, [self, fromPaper](const ScreenshotRunOutcome& outcome) {
        if (self)
            self->deliverCaptureOutcome(outcome, fromPaper);
    });
}

// Turns the coordinator's answer into an ordinary run outcome where there is one to show, so both
// ways of capturing share deliverCaptureOutcome and what follows it.
void CompanionController::handleQuickAnnotateStart(const QuickAnnotateStart& start,
                                                   ScreenshotDestination destination, bool fromPaper)
{
    switch (start.kind) {
    case QuickAnnotateStart::Kind::failed:
        deliverCaptureOutcome(ScreenshotRunOutcome::failed(start.error), fromPaper);
        break;
    case QuickAnnotateStart::Kind::standard:
        deliverCaptureOutcome(start.run, fromPaper);
        break;
    case QuickAnnotateStart::Kind::busy:
        break;
    case QuickAnnotateStart::Kind::cancelled:
        deliverCaptureOutcome(ScreenshotRunOutcome::cancelled(), fromPaper);
        break;
    case QuickAnnotateStart::Kind::window: {
        // The user chose a window: an ordinary window capture takes over.
        if (!services_.screenshots)
            break;
        QPointer<CompanionController> self(this);
        // captureDestination_ still stands from runCapture, so the window's picture goes where the
        // area capture would have gone.
        services_.screenshots->run(CaptureMode::window, destination,
                                   [self, fromPaper](const ScreenshotRunOutcome& outcome) {
                                       if (self)
                                           self->deliverCaptureOutcome(outcome, fromPaper);
                                   });
        break;
    }
    case QuickAnnotateStart::Kind::annotating:
        // The in-place session owns the screen now; nothing is presented.
        captureDestination_.reset();
        break;
    }
}

// Sorts an outcome into content for the paper. screenshotPaper_ is filled even when the notch will
// show the result, because presentInNotch reads it from there.
void CompanionController::deliverCaptureOutcome(const ScreenshotRunOutcome& outcome, bool fromPaper)
{
    Q_EMIT captureOutcomeDelivered(outcome);
    switch (outcome.kind()) {
    case ScreenshotRunOutcome::Kind::captured: {
        const ScreenshotDelivery& delivery = outcome.delivery();
        // Added before presenting: the picture then stays reachable when presentCaptureResult
        // drops it, and the notch is given only its id.
        services_.recentCaptures.add(outcome.shot());
        screenshotPaper_.showShot(outcome.shot(), delivery.message());
        // A failed copy or save stays up until the user has seen it; a save
        // cancelled in the save panel is no failure.
        const bool copyWorked = !delivery.copied || *delivery.copied;
        // An absent answer counts as worked: copied without a value gives true, copied holding
        // false gives false. The same goes for a missing save.
        const bool saveWorked = !delivery.save || delivery.save->kind != ScreenshotSaveResult::Kind::failed;
        // Lingers only if all three hold. A run from the notch with copied true and no save closes
        // its paper by itself; with copied false the paper stays, and so does one whose run was
        // asked for on a paper.
        presentCaptureResult(!fromPaper && copyWorked && saveWorked);
        break;
    }
    case ScreenshotRunOutcome::Kind::text:
        screenshotPaper_.setContent(ScreenshotPaperContent::readText(outcome.text()));
        // Without this the previous picture could still be copied, saved or edited from under the
        // new text.
        screenshotPaper_.setShot(std::nullopt);
        screenshotPaper_.setPreview(QImage());
        screenshotPaper_.setNote(QStringLiteral("Copied to the clipboard."));
        presentCaptureResult(!fromPaper);
        break;
    case ScreenshotRunOutcome::Kind::failed:
        screenshotPaper_.setContent(ScreenshotPaperContent::problem(outcome.error()));
        screenshotPaper_.setShot(std::nullopt);
        screenshotPaper_.setPreview(QImage());
        screenshotPaper_.setNote(std::nullopt);
        // A problem never lingers, whichever way the run was started.
        presentCaptureResult(false);
        break;
    case ScreenshotRunOutcome::Kind::busy:
        break;
    // Nothing is presented, so presentCaptureResult does not run to clear the destination. It is
    // cleared here, after the check that still needs it.
    case ScreenshotRunOutcome::Kind::cancelled:
        if (captureDestination_ == PresentationLocation::notch && isLivingNotchActive())
            notchWorkspace_.showCaptureCancelled();
        captureDestination_.reset();
        acknowledgeCapture();
        break;
    }
}

// Shows what screenshotPaper_ holds, so the caller fills that first. lingers matters only if a
// paper is opened for it; on a paper already open the result stays.
void CompanionController::presentCaptureResult(bool lingers)
{
    // Used once and cleared: a later call without a run of its own, such as a save problem from
    // tellPaperProblem, then falls back to resultLocation.
    const PresentationLocation location = captureDestination_.value_or(resultLocation());
    captureDestination_.reset();
    switch (state_) {
    case CompanionState::sleeping:
    case CompanionState::idle:
        // If the notch is not active or cannot show this content, presentInNotch returns false
        // with the picture still in place, and the desktop paper takes over.
        if (location == PresentationLocation::notch && presentInNotch())
            return;
        openScreenshotPaperOnCompanion(lingers);
        break;
    case CompanionState::waking:
    case CompanionState::returningToSleep:
        openScreenshotPaperOnCompanion(lingers);
        break;
    // No paper opens over work or a drag. Only the paper's copy of the picture is let go; a
    // captured shot was added to the recent captures before.
    case CompanionState::working:
    case CompanionState::dragging:
        screenshotPaper_.setShot(std::nullopt);
        screenshotPaper_.setPreview(QImage());
        break;
    case CompanionState::notepad:
        // Shown on the open paper, which then stays until the user closes
        // it: an earlier linger must not take the new result away.
        screenshotLingerTask_.cancel();
        // The fresh session replaces the earlier paper's, so its marks, such as returnsToSleep, do
        // not carry over to this result.
        setScreenshotSession({});
        // The state is notepad already and no event is sent, so openPaper does not run. Mode,
        // placement, keyboard and animation are therefore done here, in that order.
        setPaperMode(PaperMode::screenshot);
        placePapers();
        if (CompanionPanel* panel = ensurePanel())
            panel->makeKey();
        animateScreenshotPaper(std::nullopt);
        break;
    }
}

// Returns whether the notch took the result. On false the caller still has to show it, so the
// picture is cleared only on the way to true.
bool CompanionController::presentInNotch()
{
    if (!isLivingNotchActive())
        return false;
    const ScreenshotPaperContent& content = screenshotPaper_.content();
    // The route is used once, and before the announcement, so the workspace is already directed to
    // the right display when the result arrives.
    if (captureRoute_ && content.kind != ScreenshotPaperContent::Kind::choosing) {
        const NotchRoute route = *captureRoute_;
        captureRoute_.reset();
        if (livingNotch_)
            livingNotch_->routeWorkspace(route.displayID, route.reason);
    }
    switch (content.kind) {
    case ScreenshotPaperContent::Kind::problem:
        notchWorkspace_.showCaptureFailure(content.error);
        break;
    case ScreenshotPaperContent::Kind::text:
        notchWorkspace_.announceCopiedText(content.text);
        break;
    case ScreenshotPaperContent::Kind::result:
        if (!screenshotPaper_.shot())
            return false;
        notchWorkspace_.announceCapture(screenshotPaper_.shot()->id);
        break;
    case ScreenshotPaperContent::Kind::choosing:
        return false;
    }
    // The notch shows the result now: a paper opened later shows no stale picture.
    screenshotPaper_.setShot(std::nullopt);
    screenshotPaper_.setPreview(QImage());
    return true;
}

// Opens the paper for a result that finds none open. Session and mode are set before each event,
// because openPaper reads both when the state changes.
void CompanionController::openScreenshotPaperOnCompanion(bool lingers)
{
    ScreenshotSession session;
    session.lingers = lingers;
    switch (state_) {
    case CompanionState::sleeping:
        if (!showCompanion(true))
            return; // no display to show it on; the shot is still among the recent captures
        // Read by closePaper: the mascot came out only for this paper and goes back to sleep with
        // it.
        session.returnsToSleep = true;
        setScreenshotSession(session);
        setPaperMode(PaperMode::screenshot);
        send(Event::openPaperDirectly);
        break;
    case CompanionState::waking:
    case CompanionState::returningToSleep:
        // The walk to pendingRest_ is skipped: the mascot is put there at once, so that the paper
        // is placed beside its final spot and settleAfterWaking has no journey left to start.
        if (pendingRest_) {
            setCharacterCenter(*pendingRest_);
            pendingRest_.reset();
        }
        // A mascot caught on its way to sleep goes back there after the paper; one that was waking
        // stays up.
        session.returnsToSleep = state_ == CompanionState::returningToSleep;
        setScreenshotSession(session);
        setPaperMode(PaperMode::screenshot);
        send(Event::openPaperDirectly);
        break;
    case CompanionState::idle:
        setScreenshotSession(session);
        setPaperMode(PaperMode::screenshot);
        send(Event::openNotepad);
        break;
    case CompanionState::working:
    case CompanionState::notepad:
    case CompanionState::dragging:
        screenshotPaper_.setShot(std::nullopt);
        screenshotPaper_.setPreview(QImage());
        break;
    }
}

// Plays the hand-over of the paper, or a separate reaction if it shows a problem. basePose is
// where the movement starts; without one the mascot goes on from its present pose.
void CompanionController::animateScreenshotPaper(std::optional<CharacterPose> basePose)
{
    const bool side = paperOpensToLeading(PaperMode::screenshot);
    const CharacterChoreography::Steps steps =
        screenshotPaper_.content().kind == ScreenshotPaperContent::Kind::problem
            ? CharacterChoreography::presentCapture(services_.timing, reduceMotion(), side)
            : CharacterChoreography::deliverPaper(PaperMode::screenshot, side, choreographyContext());
    // The running timeline goes first, so it cannot keep moving the mascot away from the new base
    // pose. Being cancelled, it sends no follow-up event either.
    animator_.cancelTimeline();
    if (basePose)
        animator_.setBasePose(*basePose);
    playChoreography(steps, AnimationPriority::notepad);
}

// A short look up as a run starts, then back to normal. With reduced motion the offset stays 0 and
// the stretch 1.0, so only the face changes.
void CompanionController::noticeCapture()
{
    const bool reduce = reduceMotion();
    ChoreographyStep look;
    look.phase = CharacterPhase::noticingCapture;
    look.pose.offset = {0, reduce ? 0.0 : -2.0};
    look.pose.stretch = reduce ? 1.0 : 1.03;
    look.pose.eyeSize = 1.1;
    look.pose.gaze = {-0.3, -0.45};
    look.pose.browRaise = 0.55;
    // Pointer tracking is off so that the set gaze holds; the settling step turns it on again.
    look.pose.pointerTracking = 0;
    look.duration = services_.timing.screenshotNotice;
    look.curve = PoseCurve::easeOut();
    ChoreographyStep settle;
    settle.phase = CharacterPhase::settling;
    settle.pose.pointerTracking = 1;
    settle.duration = services_.timing.reactionRelease;
    settle.curve = PoseCurve::easeInOut();
    // Let go if anything above idle priority is playing: the look is never worth breaking off
    // another movement.
    playIfIdle({look, settle});
}

// A small reaction for a note or a cancelled run. It plays beside an open screenshot paper or on
// an idle mascot, and is skipped otherwise.
void CompanionController::acknowledgeCapture()
{
    const bool paperOpen = showsScreenshotPaper();
    if (!paperOpen && state_ != CompanionState::idle)
        return;
    const bool side = paperOpen && paperOpensToLeading(PaperMode::screenshot);
    playIfIdle(CharacterChoreography::acknowledgeCapture(services_.timing, reduceMotion(), paperOpen, side));
}

// Closes the paper after lingerTime unless the pointer rests on it. applyState cancels this task
// on each transition, so it has to be started after the state change, as openPaper does.
void CompanionController::scheduleScreenshotLinger()
{
    QPointer<CompanionController> self(this);
    screenshotLingerTask_ = services_.scheduler.after(lingerTime, [self] {
        if (!self || !self->showsScreenshotPaper())
            return;
        // Still being looked at: another while.
        const std::optional<QRectF> frame = self->visiblePaperFrame();
        // The paper's frame is in stage coordinates, so the pointer is converted first. Each check
        // that finds it there waits a whole lingerTime again, without limit; a pointer that leaves
        // just after a check can leave the paper up for nearly that long.
        if (frame && self->stage_ && frame->contains(self->toStage(self->pointerLocation()))) {
            self->scheduleScreenshotLinger();
            return;
        }
        self->giveUpKeyFocus();
        self->send(Event::closeNotepad);
    });
}

// ---- The screenshot paper's actions and keys ----

ScreenshotPaperActions CompanionController::screenshotPaperActions()
{
    // The paper's view may keep these actions, so each one checks the weak pointer before it acts.
    QPointer<CompanionController> self(this);
    ScreenshotPaperActions actions;
    actions.capture = [self](CaptureMode mode) {
        if (self)
            self->captureFromPaper(mode);
    };
    actions.setDestination = [self](ScreenshotDestination destination) {
        // For this paper only: the setting stays as it is.
        if (self)
            self->screenshotPaper_.setDestination(destination);
    };
    actions.copy = [self] {
        if (self)
            self->copyFromPaper();
    };
    actions.save = [self] {
        if (self)
            self->saveFromPaper();
    };
    actions.edit = [self] {
        if (self)
            self->editFromPaper();
    };
    actions.done = [self] {
        if (self)
            self->closeScreenshotPaper();
    };
    // No desktop settings to open for reading the screen on X11: the paper
    // shows no button for them.
    actions.canGoBack = screenshotSession_.openedFromCommands;
    actions.back = [self] {
        if (self)
            self->screenshotBack();
    };
    // Without a registry the shortcut text keeps its default.
    if (shortcuts)
        actions.shortcut = shortcuts->displayText(ShortcutAction::screenshot);
    return actions;
}

// Does nothing unless a paper is open, so callers such as editFromPaper need not check the state
// first.
void CompanionController::closeScreenshotPaper()
{
    if (state_ != CompanionState::notepad)
        return;
    giveUpKeyFocus();
    send(Event::closeNotepad);
}

void CompanionController::captureFromPaper(CaptureMode mode)
{
    if (!showsScreenshotPaper())
        return;
    const auto& modes = ScreenshotPaperModel::modes;
    // The index is the distance from the start of the list: the first mode gives 0, the second 1.
    // It keeps the selection in step when the mode did not come from the arrow keys.
    screenshotPaper_.setSelectedModeIndex(int(std::find(modes.begin(), modes.end(), mode) - modes.begin()));
    // Uses the paper's own destination, which may differ from the setting. fromPaper is true, so
    // the result will not linger.
    runCapture(mode, screenshotPaper_.destination(), true, false, quickAnnotateChoice(mode));
}

void CompanionController::copyFromPaper()
{
    // A copy of its own: the paper may drop its picture before the work is done.
    const std::optional<CapturedScreenshot> shot = screenshotPaper_.shot();
    if (!shot || !services_.screenshots)
        return;
    // Using the paper starts its linger over, so it does not close right under the user's click.
    screenshotLingerTask_.cancel();
    if (screenshotSession_.lingers)
        scheduleScreenshotLinger();
    QPointer<CompanionController> self(this);
    const QUuid id = shot->id;
    services_.screenshots->copyToClipboard(*shot, [self, id](bool copied) {
        if (!self || !self->showsShot(id))
            return;
        // On failure the hand-over close is not armed: the paper stays, or runs out its linger if
        // it had one.
        if (!copied) {
            self->screenshotPaper_.setNoteText(ScreenshotDelivery{false, std::nullopt}.message());
            self->acknowledgeCapture();
            return;
        }
        self->screenshotPaper_.setNoteText(copiedFromPaperText());
        // The hand-over close shares the linger's slot, so any transition
        // (or a new linger) calls it off.
        self->screenshotLingerTask_ = self->services_.scheduler.after(copyCloseDelay, [self, id] {
            if (!self || !self->showsShot(id))
                return;
            ScreenshotSession session = self->screenshotSession_;
            // Set just before closing, as closePaper reads it to choose the stow that hands the
            // paper over. On success this happens to a paper that does not linger, too.
            session.handsOver = true;
            self->setScreenshotSession(session);
            self->giveUpKeyFocus();
            self->send(Event::closeNotepad);
        });
    });
}

void CompanionController::saveFromPaper()
{
    const std::optional<CapturedScreenshot> shot = screenshotPaper_.shot();
    if (!shot) {
        sayNoPicture();
        return;
    }
    if (!services_.screenshots)
        return;
    // No linger runs while the save is under way, since a dialog can stay open for longer. The
    // answer starts it again.
    screenshotLingerTask_.cancel();
    savingFromPaper_ = true;
    // A save dialog may come: the paper must not cover it.
    if (panel_)
        panel_->setStaysOnTop(false);
    QPointer<CompanionController> self(this);
    const CapturedScreenshot saved = *shot;
    services_.screenshots->saver().save(
        saved.png, saved.capturedAt, services_.settings.screenshotSaveLocation(), QString(),
        [self, saved](const ScreenshotSaveResult& result) {
            if (!self)
                return;
            // Undone before the result is looked at, so a failed or cancelled save also puts the
            // panel back on top.
            self->savingFromPaper_ = false;
            if (self->panel_)
                self->panel_->setStaysOnTop(true);
            const QString message = ScreenshotDelivery{std::nullopt, result}.message();
            if (result.kind == ScreenshotSaveResult::Kind::failed) {
                self->tellPaperProblem(saved, message);
                return;
            }
            // Anything but a failure is told only if the same picture is still showing; the paper
            // is not brought back for it.
            if (self->showsShot(saved.id)) {
                self->screenshotPaper_.setNoteText(message);
                self->screenshotLingerTask_.cancel();
                if (self->screenshotSession_.lingers)
                    self->scheduleScreenshotLinger();
            }
        });
}

// Makes sure a problem is seen. If the picture is still up, only the note changes and a linger
// starts over; if not, the paper is filled again and presented without a linger.
void CompanionController::tellPaperProblem(const CapturedScreenshot& shot, const QString& message)
{
    if (showsShot(shot.id)) {
        screenshotPaper_.setNoteText(message);
        screenshotLingerTask_.cancel();
        if (screenshotSession_.lingers)
            scheduleScreenshotLinger();
        acknowledgeCapture();
        return;
    }
    // The paper went away meanwhile: it comes back so the problem is seen.
    screenshotPaper_.showShot(shot, message);
    presentCaptureResult(false);
}

void CompanionController::editFromPaper()
{
    const std::optional<CapturedScreenshot> shot = screenshotPaper_.shot();
    if (!shot) {
        sayNoPicture();
        return;
    }
    // Checked before the paper closes, so that the message still has a place to appear.
    if (!editScreenshot) {
        tellPaperProblem(*shot, editorMissingText());
        return;
    }
    screenshotLingerTask_.cancel();
    // The paper goes first: the keyboard it hands back must not take the
    // editor's window out of the user's hands.
    closeScreenshotPaper();
    QPointer<CompanionController> self(this);
    // The local copy goes to the editor, as closePaper clears the paper's own picture.
    editScreenshot(*shot, false, [self, edited = *shot](EditorAnswer answer) {
        // The user's own choice to keep the editor's work needs no word.
        if (self && answer == EditorAnswer::busy)
            self->tellPaperProblem(edited, editorBusyText());
    });
}

// Answers save and edit on a paper without a picture, such as one showing read text.
void CompanionController::sayNoPicture()
{
    if (!showsScreenshotPaper())
        return;
    screenshotPaper_.setNoteText(noPictureText());
    acknowledgeCapture();
}

void CompanionController::screenshotBack()
{
    if (!showsScreenshotPaper())
        return;
    // Only the choosing page goes back to the commands, and only if it was opened from there. In
    // all other cases, a result included, back closes the paper.
    if (screenshotSession_.openedFromCommands
        && screenshotPaper_.content().kind == ScreenshotPaperContent::Kind::choosing) {
        setScreenshotSession({});
        returnToCommandPaper();
        return;
    }
    closeScreenshotPaper();
}

// Returns whether the paper took the key. Arrows are taken even when there is nothing to choose,
// while copy, save and edit are passed up unless a result or text shows.
bool CompanionController::handleScreenshotPaperKey(const OverlayKeyCommand& command)
{
    using K = OverlayKeyCommand::Kind;
    const ScreenshotPaperContent& content = screenshotPaper_.content();
    const bool choosing = content.kind == ScreenshotPaperContent::Kind::choosing;
    // Text counts although it has no picture: save and edit then answer with the note from
    // sayNoPicture.
    const bool shows =
        content.kind == ScreenshotPaperContent::Kind::result || content.kind == ScreenshotPaperContent::Kind::text;
    switch (command.kind) {
    case K::escape:
        if (choosing)
            screenshotBack();
        else
            closeScreenshotPaper();
        return true;
    case K::moveUp:
    case K::moveDown:
        if (choosing)
            screenshotPaper_.stepMode(command.kind == K::moveUp ? -1 : 1);
        return true;
    case K::moveLeft:
    case K::moveRight:
        if (choosing)
            screenshotPaper_.stepDestination(command.kind == K::moveLeft ? -1 : 1);
        return true;
    case K::confirm:
        // On a permission problem there are no desktop settings to open: the
        // paper only closes, as on any other problem.
        if (choosing)
            captureFromPaper(screenshotPaper_.selectedMode());
        else
            closeScreenshotPaper();
        return true;
    case K::copy:
        if (!shows)
            return false;
        copyFromPaper();
        return true;
    case K::save:
        if (!shows)
            return false;
        saveFromPaper();
        return true;
    case K::edit:
        if (!shows)
            return false;
        editFromPaper();
        return true;
    // Listed by name without a default, so that a compiler with switch warnings points here when a
    // new kind is added.
    case K::selectFilter:
    case K::confirmKeepingOpen:
    case K::togglePin:
    case K::toggleFavorite:
    case K::deleteEntry:
    case K::previousTab:
    case K::nextTab:
    case K::newItem:
        return false;
    }
    return false;
}

} // namespace pindle
