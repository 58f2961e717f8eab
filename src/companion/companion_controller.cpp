/*
 * Drives the mascot, its papers and the notch workspace around one state machine. A request first
 * prepares what the new state needs (stage, centre, paper mode, session) and then calls send(),
 * which moves the machine, publishes the state and applies it. Setters signal only real changes,
 * and the signals the panel depends on end in pushScene(), which hands it a full snapshot. With
 * the living notch active, some requests and notices go to its workspace instead. Waking from
 * sleep needs a successful showCompanion() first, since that sets the stage, the centre and the
 * hidden pose.
 */
#include "companion/companion_controller.h"

#include "annotation/inplace/quick_annotate_coordinator.h"
#include "character/display_link_clock.h"
#include "character/frame_clock_relay.h"
#include "clipboard/clip_payload.h"
#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_history_model.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "livingnotch/living_notch_controller.h"
#include "platform/reduce_motion.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "settings/app_settings.h"
#include "system/resting_position_store.h"
#include "system/screen_change_monitor.h"

namespace pindle {

namespace {

// The mascot lying asleep out of sight, before anything woke it.
CharacterPose outOfSightPose()
{
    CharacterPose pose;
    // A fixed offset that serves until a stage is known; showCompanion() then works one out from
    // the display and keeps the rotation, scale and face used here.
    pose.offset = {0, -150};
    pose.rotation = -90;
    pose.scale = CompanionLayout::sleepScale;
    pose.eyeOpenness = 0;
    pose.browRaise = -0.2;
    pose.pointerTracking = 0;
    return pose;
}

} // namespace

// The display's refresh, relayed so that a living notch can move the
// workspace onto its screen's one shared clock.
struct CompanionController::OwnWorkspaceClock
{
    // Must stay ahead of the relay, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    DisplayLinkClock link;
    FrameClockRelay relay{link};
};

// The initialisers read the member services_, not the parameter, which has been moved from.
// ownWorkspaceClock_ has to exist before notchWorkspace_ takes its relay, so the order of the
// members matters. When the caller supplies a workspace clock, no own clock is made.
CompanionController::CompanionController(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      animator_(outOfSightPose(), services_.frameClock, services_.scheduler),
      notepad_(services_.commands),
      ownWorkspaceClock_(services_.workspaceClock ? nullptr : std::make_unique<OwnWorkspaceClock>()),
      notchWorkspace_(NotchWorkspaceController::Services{
          .settings = services_.settings,
          .commands = services_.commands,
          .captures = services_.recentCaptures,
          .scheduler = services_.scheduler,
          .clock = services_.workspaceClock ? *services_.workspaceClock : ownWorkspaceClock_->relay,
          .clipboard = services_.clipboard,
          .clipboardActions = services_.clipboardActions,
          .screenshots = services_.screenshots,
          .fileShelf = services_.fileShelf,
          .quickNotes = services_.quickNotes,
      }),
      // The monitor only compares positions, so it is handed desktop points
      // as they are and gives them back the same way. The system's pointer
      // is looked at only when the display tells it moved.
      pointerMonitor_(
          services_.scheduler,
          [this] {
              const DesktopPoint point = pointerLocation();
              return QPointF(point.x, point.y);
          },
          services_.pointerLocation ? nullptr : PointerMonitor::systemMotion())
{
    // These three functions may come in empty, and calling an empty one throws. The position
    // lambda handed to the pointer monitor above goes through services_.pointerLocation, so it
    // must not run before the default is in place.
    if (!services_.displays)
        services_.displays = [] { return DisplayLayout::current(); };
    // The namespace is spelled out because the bare name would find the member function, which
    // itself calls services_.pointerLocation.
    if (!services_.pointerLocation)
        services_.pointerLocation = [] { return pindle::pointerLocation(); };
    if (!services_.reduceMotion)
        services_.reduceMotion = [] { return ReduceMotion::shared().isOn(); };

    screenObserver_ = new ScreenChangeMonitor(this);
    connect(screenObserver_, &ScreenChangeMonitor::screensChanged, this, &CompanionController::handleScreenChange);

    // A QPointer turns null once the controller is destroyed, so a callback that arrives after
    // that does nothing.
    QPointer<CompanionController> self(this);
    installWorkspaceCallbacks();
    if (services_.clipboard) {
        services_.clipboard->onReaction = [self](CharacterChoreography::ClipboardReaction reaction) {
            if (self)
                self->reactToClipboard(reaction, false);
        };
    }

    // Where the mascot stands changes when a movement ends: the panel takes
    // clicks where it is now, also with the pointer at rest.
    connect(&animator_, &CharacterAnimator::priorityChanged, this, [this] {
        if (state_ != CompanionState::sleeping)
            updateClickThrough();
    });

    // The panel draws what these say.
    for (auto signal : {&CompanionController::stateChanged, &CompanionController::stageChanged,
                        &CompanionController::characterCenterChanged, &CompanionController::paperPlacementChanged,
                        &CompanionController::expandedPaperPlacementChanged, &CompanionController::paperModeChanged,
                        &CompanionController::fileDropTargetChanged})
        connect(this, signal, this, &CompanionController::pushScene);
}

CompanionController::~CompanionController()
{
    // The animator goes after the panel: its last signals find nothing here.
    disconnect(&animator_, nullptr, this, nullptr);
    // Empties the slot filled in the constructor, so the history model isn't left holding a
    // callback for a controller that is gone.
    if (services_.clipboard)
        services_.clipboard->onReaction = nullptr;
    pointerMonitor_.stop();
}

// ---- Observed values ----

void CompanionController::setState(CompanionState state)
{
    // An equal value signals nothing, which also ends the loop if a slot sets the same value
    // again. The field is written before the signal, so a slot that reads it back, as pushScene()
    // does, sees the new value. The setters below keep both rules.
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

void CompanionController::setStage(const std::optional<DisplayStage>& stage)
{
    if (stage == stage_)
        return;
    stage_ = stage;
    Q_EMIT stageChanged();
}

void CompanionController::setCharacterCenter(QPointF centre)
{
    // Exact comparison: QPointF's own is fuzzy.
    if (centre.x() == characterCenter_.x() && centre.y() == characterCenter_.y())
        return;
    characterCenter_ = centre;
    Q_EMIT characterCenterChanged();
}

void CompanionController::setPaperPlacement(const std::optional<CompanionLayout::PaperPlacement>& placement)
{
    if (placement == paperPlacement_)
        return;
    paperPlacement_ = placement;
    Q_EMIT paperPlacementChanged();
}

void CompanionController::setExpandedPaperPlacement(const std::optional<CompanionLayout::PaperPlacement>& placement)
{
    if (placement == expandedPaperPlacement_)
        return;
    expandedPaperPlacement_ = placement;
    Q_EMIT expandedPaperPlacementChanged();
}

void CompanionController::setPaperMode(PaperMode mode)
{
    if (mode == paperMode_)
        return;
    paperMode_ = mode;
    Q_EMIT paperModeChanged();
}

void CompanionController::setClipboardSession(const ClipboardSession& session)
{
    if (session == clipboardSession_)
        return;
    clipboardSession_ = session;
    Q_EMIT clipboardSessionChanged();
}

void CompanionController::setPastingInPlace(bool pasting)
{
    if (pasting == isPastingInPlace_)
        return;
    isPastingInPlace_ = pasting;
    Q_EMIT isPastingInPlaceChanged();
}

void CompanionController::setScreenshotSession(const ScreenshotSession& session)
{
    if (session == screenshotSession_)
        return;
    screenshotSession_ = session;
    Q_EMIT screenshotSessionChanged();
}

void CompanionController::setFileDragDirection(QPointF direction)
{
    // Compared exactly, as the centre is, so that even a tiny turn of the direction is reported.
    if (direction.x() == fileDragDirection_.x() && direction.y() == fileDragDirection_.y())
        return;
    fileDragDirection_ = direction;
    Q_EMIT fileDragDirectionChanged();
}

void CompanionController::setBracingForFile(bool bracing)
{
    if (bracing == isBracingForFile_)
        return;
    isBracingForFile_ = bracing;
    Q_EMIT isBracingForFileChanged();
}

void CompanionController::setCatchingDrop(bool catching)
{
    if (catching == isCatchingDrop_)
        return;
    isCatchingDrop_ = catching;
    Q_EMIT isCatchingDropChanged();
}

void CompanionController::setPendingCatch(const std::optional<FileCatchOutcome>& outcome)
{
    if (outcome == pendingCatch_)
        return;
    pendingCatch_ = outcome;
    Q_EMIT pendingCatchChanged();
}

// ---- Panel ----

CompanionPanel* CompanionController::ensurePanel()
{
    // The panel is made on first need. If the factory is empty or returns null, nothing is stored:
    // the caller gets null and must test for it, and the next call tries again.
    if (!panel_ && services_.panelFactory) {
        panel_ = services_.panelFactory(animator_);
        if (panel_) {
            installPanelEvents(*panel_);
            // Changes signalled before the panel existed were not drawn. showCompanion(), for one,
            // sets the stage and the centre before it asks for the panel, so the current scene is
            // pushed here.
            pushScene();
        }
    }
    return panel_.get();
}

void CompanionController::installPanelEvents(CompanionPanel& panel)
{
    // Handlers that owe an answer give false, or no drop action, once the controller is gone; the
    // others just return.
    QPointer<CompanionController> self(this);
    CompanionPanelEvents events;
    events.onKeyCommand = [self](const OverlayKeyCommand& command) {
        return self && self->handleKeyCommand(command);
    };
    events.onResignKey = [self] {
        if (self)
            self->resignKey();
    };
    events.onUnhandledKeyDown = [self] {
        if (self)
            self->unhandledKeyDown();
    };
    events.onCharacterMouseDown = [self](DesktopPoint point) { return self && self->characterMouseDown(point); };
    events.onCharacterMouseDragged = [self](DesktopPoint point) {
        if (self)
            self->characterMouseDragged(point);
    };
    events.onCharacterMouseUp = [self](DesktopPoint) {
        if (self)
            self->characterMouseUp();
    };
    events.onFileDragUpdated = [self](Qt::DropActions allowed, DesktopPoint point) -> std::optional<Qt::DropAction> {
        if (!self)
            return std::nullopt;
        return self->fileDragUpdated(allowed, point);
    };
    events.onFileDragEnded = [self] {
        if (self)
            self->fileDragEnded();
    };
    events.onFileDrop = [self](const QList<QUrl>& urls, DesktopPoint point) {
        return self && self->fileDrop(urls, point);
    };
    events.onAccessibilityPress = [self] {
        if (!self)
            return;
        // The same as a click on the mascot.
        if (self->takeOverFromWorkspace())
            return;
        // Reached only when the workspace had nothing to hand over. Idle opens the paper and
        // notepad closes it; in other states, such as a transition or a drag, the press does
        // nothing.
        if (self->state_ == CompanionState::idle)
            self->reopenPaper();
        else if (self->state_ == CompanionState::notepad)
            self->send(Event::closeNotepad);
    };
    events.onPointerCrossed = [self] {
        if (self)
            self->pointerMonitor_.pointerMayHaveMoved();
    };
    panel.setEvents(std::move(events));
}

void CompanionController::pushScene()
{
    if (!panel_)
        return;
    // The scene is sent whole each time, not as a difference. Setters called in a row therefore
    // push scenes from in between, such as the new centre with the old stage in
    // handleScreenChange(), and the panel has to put up with them.
    CompanionScene scene;
    scene.state = state_;
    scene.stage = stage_;
    scene.characterCenter = characterCenter_;
    scene.paperPlacement = paperPlacement_;
    scene.expandedPaperPlacement = expandedPaperPlacement_;
    scene.paperMode = paperMode_;
    scene.fileDropTarget = fileDropTarget_;
    panel_->setScene(scene);
}

void CompanionController::giveUpKeyFocus()
{
    if (panel_ && panel_->isKey())
        panel_->giveUpKeyFocus();
}

// ---- Helpers ----

bool CompanionController::reduceMotion() const
{
    return services_.reduceMotion();
}

DisplayLayout CompanionController::displays() const
{
    return services_.displays();
}

DesktopPoint CompanionController::pointerLocation() const
{
    return services_.pointerLocation();
}

QPointF CompanionController::toStage(DesktopPoint point) const
{
    // Without a stage there is nothing to convert to, and the desktop point comes back with the
    // same numbers.
    return stage_ ? CompanionPointer::toStage(*stage_, point) : QPointF(point.x, point.y);
}

double CompanionController::topInset() const
{
    return stage_ ? CompanionLayout::topInset(*stage_) : 0;
}

double CompanionController::mediaTime() const
{
    // Seconds with a fraction, read from the scheduler's clock: 1500 ms after its epoch gives 1.5.
    // Compare it only with times taken from the same scheduler.
    return std::chrono::duration<double>(services_.scheduler.now().time_since_epoch()).count();
}

bool CompanionController::isLivingNotchActive() const
{
    // The setting is read at each call, so switching it off stops the routing to the notch at
    // once, even while livingNotchActive_ is still set.
    return services_.settings.livingNotchEnabled() && livingNotchActive_;
}

LivingNotchPresence CompanionController::notchPresence() const
{
    // Only the settled states show anything in the notch. A wake-up that passes from sleeping
    // through waking to idle is thus reported as asleep, hidden, awake.
    switch (state_) {
    case CompanionState::sleeping:
        return {LivingNotchMode::asleep, false};
    case CompanionState::idle:
    case CompanionState::notepad:
        return {LivingNotchMode::awake, true};
    case CompanionState::waking:
    case CompanionState::working:
    case CompanionState::dragging:
    case CompanionState::returningToSleep:
        break;
    }
    return {LivingNotchMode::hidden, false};
}

QMetaObject::Connection CompanionController::observePresence(QObject* context, std::function<void()> changed)
{
    // Queued, so the callback runs from the event loop and not inside setState(), where
    // applyState() has not begun yet. After several quick changes it may find a later state than
    // the one that caused the call, so it should ask notchPresence() afresh. The connection ends
    // when the context object is destroyed.
    return connect(this, &CompanionController::stateChanged, context, std::move(changed), Qt::QueuedConnection);
}

uint32_t CompanionController::companionWindowId() const
{
    // Zero stands for no panel yet.
    return panel_ ? panel_->windowNumber() : 0;
}

// ---- Entry points ----

void CompanionController::send(Event event)
{
    // An event that has no move from the present state is dropped silently, so callers can send
    // without checking the state first.
    const std::optional<CompanionState> next = machine_.next(event);
    if (!next)
        return;
    const CompanionState previous = machine_.state;
    // The machine and the published state are both moved on before applyState(), so an event sent
    // from in there starts from the new state. Slots connected directly to stateChanged run before
    // applyState() too; if one of them called send(), its state would be applied ahead of this
    // one.
    machine_.state = *next;
    setState(*next);
    applyState(*next, previous);
}

void CompanionController::summon()
{
    Q_EMIT summoned();
    std::optional<QString> pointerDisplay;
    // The pointer's display is looked up under this preference alone. Otherwise pointerDisplay
    // stays empty, the block below is skipped and the summons is a plain toggle.
    if (services_.settings.displayPreference() == DisplayPreference::pointerDisplay) {
        const DisplayLayout layout = displays();
        if (const auto index = layout.screenContaining(pointerLocation()))
            pointerDisplay = layout.identifier(*index);
    }
    // With the stage on display A and the pointer on display B, an awake mascot is to move over
    // instead of going to sleep. Asleep, it falls through to toggleAwake(), where showCompanion()
    // picks the place anew; a drag falls through as well and ends in sleep.
    if (stage_ && pointerDisplay && *pointerDisplay != stage_->displayID) {
        switch (state_) {
        case CompanionState::sleeping:
        case CompanionState::dragging:
            break;
        // It is already leaving, so the wish to come back is only noted. toggleAwake() would turn
        // it round here, on the display the pointer has left.
        case CompanionState::returningToSleep:
            wakesAgainWhereThePointerIs_ = true;
            return;
        case CompanionState::waking:
        case CompanionState::idle:
        case CompanionState::working:
        case CompanionState::notepad:
            // Fade out here and come back where the user is.
            vanishesOnSleep_ = true;
            // Both flags must be set before the event goes out, because send() applies the new
            // state before it returns.
            wakesAgainWhereThePointerIs_ = true;
            send(Event::goToSleep);
            return;
        }
    }
    toggleAwake();
}

void CompanionController::toggleAwake()
{
    switch (state_) {
    case CompanionState::waking:
    case CompanionState::idle:
    case CompanionState::working:
    case CompanionState::notepad:
    case CompanionState::dragging:
        send(Event::goToSleep);
        break;
    // Turned round on its way out: the stage and the centre still hold, so showCompanion() isn't
    // needed and would snap the pose back to the hidden point.
    case CompanionState::returningToSleep:
        send(Event::wake);
        break;
    case CompanionState::sleeping:
        // The wake-up starts from the stage and the hidden pose prepared here. With no screen to
        // stand on the event isn't sent and the state stays sleeping.
        if (showCompanion(false))
            send(Event::wake);
        break;
    }
}

void CompanionController::openCommandPaper(std::optional<CommandID> focus)
{
    // Emitted for each request, also when the state below makes it do nothing.
    Q_EMIT commandPaperRequested(focus);
    // The workspace gets the first chance when the mascot is on another display than the pointer.
    // If it declines, the request goes on as if the pointer were here.
    if (isAwayFromPointerDisplay() && openCommandsInWorkspace(focus))
        return;
    switch (state_) {
    case CompanionState::sleeping:
        if (routesToNotch(NotchRequest::paper) && openCommandsInWorkspace(focus))
            return;
        wakeForCommands(focus);
        break;
    case CompanionState::waking:
    case CompanionState::returningToSleep:
        wakeForCommands(focus);
        break;
    case CompanionState::idle:
        // The mode goes in before the event, so the scene pushed for the open paper already
        // carries the right one.
        setPaperMode(PaperMode::commands);
        send(Event::openNotepad);
        if (focus)
            notepad_.presentCommand(*focus);
        break;
    // A focused command keeps the commands paper open only if presentCommand() accepts it; if it
    // returns false, the paper closes as it does without a focus. When another paper is up, it
    // stays as it is.
    case CompanionState::notepad:
        // The shortcut toggles the paper, unless it brings another command
        // forward.
        if (paperMode_ == PaperMode::commands && (!focus || !notepad_.presentCommand(*focus)))
            send(Event::closeNotepad);
        break;
    case CompanionState::working:
    case CompanionState::dragging:
        break;
    }
}

void CompanionController::openClipboardHistory()
{
    Q_EMIT clipboardHistoryRequested();
    if (isAwayFromPointerDisplay() && openInNotchWorkspace(NotchWorkspaceTab::clipboard))
        return;
    // Starts blank for each opening, so no paste target or return to sleep is carried over from
    // the session before.
    ClipboardSession session;
    switch (state_) {
    case CompanionState::sleeping:
        if (routesToNotch(NotchRequest::paper) && openInNotchWorkspace(NotchWorkspaceTab::clipboard))
            return;
        if (!showCompanion(true))
            return;
        session.returnsToSleep = true;
        break;
    case CompanionState::waking:
    case CompanionState::returningToSleep:
        // The paper opens while a movement is still under way, so the resting place meant for
        // later becomes the centre now. Clearing it keeps it from being applied a second time.
        if (pendingRest_) {
            setCharacterCenter(*pendingRest_);
            pendingRest_.reset();
        }
        // Caught on the way to sleep, the session notes that it should go back there; caught while
        // waking, it doesn't.
        session.returnsToSleep = state_ == CompanionState::returningToSleep;
        break;
    case CompanionState::idle:
        break;
    // An open paper is closed or switched without building a session here, hence the return
    // instead of a break. The screenshot, shelf and notes papers are left alone.
    case CompanionState::notepad:
        if (paperMode_ == PaperMode::clipboard)
            send(Event::closeNotepad);
        else if (paperMode_ == PaperMode::commands)
            switchToClipboardPaper(true);
        return;
    case CompanionState::working:
    case CompanionState::dragging:
        return;
    }
    // The app in front now, before the panel takes the keyboard.
    if (services_.clipboardActions)
        session.pasteTarget = services_.clipboardActions->environment().frontmostTarget();
    // Session and mode are both in place before the event, since applying the paper state happens
    // inside send().
    setClipboardSession(session);
    setPaperMode(PaperMode::clipboard);
    send(Event::openPaperDirectly);
}

void CompanionController::togglePaper(PaperMode mode)
{
    Q_EMIT paperToggled(mode);
    // Only the shelf and the notes open through here; the commands and the clipboard have entry
    // points of their own. The signal above has gone out for those modes as well.
    if (mode != PaperMode::fileShelf && mode != PaperMode::quickNotes)
        return;
    if (isAwayFromPointerDisplay() && openInNotchWorkspace(tabForPaper(mode)))
        return;
    switch (state_) {
    case CompanionState::sleeping:
    case CompanionState::waking:
    case CompanionState::idle:
    case CompanionState::returningToSleep: {
        const CompanionState was = state_;
        if (was == CompanionState::sleeping && routesToNotch(NotchRequest::paper)
            && openInNotchWorkspace(tabForPaper(mode)))
            return;
        // The content is made ready before the mascot appears. If showCompanion() then finds no
        // screen, the preparation has been done but no paper opens.
        if (mode == PaperMode::quickNotes) {
            if (services_.quickNotes)
                services_.quickNotes->prepareForShow();
        } else {
            prepareShelfPaper();
        }
        // From sleep, showCompanion() sets a fresh centre for a paper. In the other states the
        // stage is already set, and only a resting place still pending has to be taken over.
        // Either way nothing may stay pending once the paper is open.
        if (was == CompanionState::sleeping) {
            if (!showCompanion(true))
                return;
        } else if (pendingRest_) {
            setCharacterCenter(*pendingRest_);
        }
        pendingRest_.reset();
        directPaperReturnsToSleep_ =
            was == CompanionState::sleeping || was == CompanionState::returningToSleep;
        setPaperMode(mode);
        send(Event::openPaperDirectly);
        break;
    }
    case CompanionState::notepad:
        // Asking for the open paper closes it. The commands paper turns into the one asked for;
        // over any other paper the request does nothing, so a clipboard paper isn't replaced by
        // the shelf.
        if (paperMode_ == mode)
            send(Event::closeNotepad);
        else if (paperMode_ == PaperMode::commands && mode == PaperMode::quickNotes)
            switchToNotesPaper();
        else if (paperMode_ == PaperMode::commands)
            switchToShelfPaper(true);
        break;
    case CompanionState::working:
    case CompanionState::dragging:
        break;
    }
}

void CompanionController::startCapture(std::optional<CaptureMode> mode, std::optional<bool> quickAnnotate)
{
    CaptureMode chosen = mode.value_or(services_.settings.screenshotDefaultMode());
    // An empty optional doesn't equal true, so only an explicit yes forces an area capture, even
    // over a mode the caller named. An explicit no keeps the mode and turns annotation off; with
    // nothing given, the choice depends on the mode.
    if (quickAnnotate == true)
        chosen = CaptureMode::area;
    // value_or() evaluates its argument in any case, so quickAnnotateChoice() is called even when
    // the caller has already decided.
    const bool annotate = quickAnnotate.value_or(quickAnnotateChoice(chosen));
    runCapture(chosen, services_.settings.screenshotDestination(), false, false, annotate);
}

bool CompanionController::openInNotchWorkspace(NotchWorkspaceTab tab)
{
    // False means that the workspace has not been touched, and callers go on to open the mascot's
    // own paper.
    if (!isLivingNotchActive())
        return false;
    moveNotchWorkspace();
    notchWorkspace_.toggleTab(tab);
    return true;
}

void CompanionController::announceTimerEnd(int minutes)
{
    Q_EMIT noticePresented(NotchWorkspaceNotice::alarm(minutes));
    if (isLivingNotchActive()) {
        routeNotchWorkspace();
        notchWorkspace_.announceAlarm(minutes);
        return;
    }
    // Without a living notch, waking up is how the mascot answers a timer's end. In any state but
    // sleeping there is only the signal above.
    if (state_ == CompanionState::sleeping && showCompanion(false))
        send(Event::wake);
}

void CompanionController::announceNetwork(const NetworkNotice& notice)
{
    Q_EMIT noticePresented(NotchWorkspaceNotice::network(notice));
    // Unlike a timer's end, a network notice doesn't wake the mascot when there is no living
    // notch.
    if (isLivingNotchActive()) {
        routeNotchWorkspace();
        notchWorkspace_.announceNetwork(notice);
    }
}

void CompanionController::followUpNote(const QString& shown, const QString& next, const QString& details)
{
    // The old text serves as the check: the note is replaced only while it still reads as the
    // caller last saw it, so a late follow-up doesn't overwrite a newer note. The notch's copy is
    // checked separately, and both may change in one call.
    if (notepad_.note() == shown) {
        notepad_.setNote(next);
        notepad_.setNoteDetails(details);
    }
    // A command run from the notch's commands tab left its note there.
    if (notchWorkspace_.toolNotes().value(NotchWorkspaceTab::commands) == shown) {
        notchWorkspace_.setToolNote(NotchWorkspaceTab::commands, next);
        notchWorkspace_.setCommandNoteDetails(details);
    }
}

void CompanionController::showCopiedNotice(const ClipPayload& payload)
{
    if (!services_.settings.clipboardShowsCopied() || !isLivingNotchActive())
        return;
    // No notice appears while an annotation is under way. Both tests come before
    // routeNotchWorkspace(), so a notice held back here leaves the workspace untouched.
    if (quickAnnotate && quickAnnotate->isActive())
        return;
    routeNotchWorkspace();
    notchWorkspace_.model().showNotice(NotchWorkspaceNotice::copied(payload.kind(), payload.summary()));
}

void CompanionController::presentNotchNotice(const NotchWorkspaceNotice& notice)
{
    Q_EMIT noticePresented(notice);
    if (isLivingNotchActive()) {
        routeNotchWorkspace();
        notchWorkspace_.model().showNotice(notice);
    }
}

void CompanionController::showWelcome()
{
    if (isLivingNotchActive()) {
        routeNotchWorkspace();
        notchWorkspace_.model().showNotice(NotchWorkspaceNotice::welcome(NotchWelcomeStep{}));
        return;
    }
    // A mascot on its way to sleep is turned round as well, which announceTimerEnd() doesn't do.
    // One that is already up gets no further event.
    if (state_ == CompanionState::sleeping) {
        if (showCompanion(false))
            send(Event::wake);
    } else if (state_ == CompanionState::returningToSleep) {
        send(Event::wake);
    }
}

void CompanionController::announceKeepAwakeOff()
{
    Q_EMIT noticePresented(NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::keepAwakeOff));
    if (isLivingNotchActive()) {
        routeNotchWorkspace();
        notchWorkspace_.announceKeepAwakeOff();
    }
}

void CompanionController::reactToClipboard(CharacterChoreography::ClipboardReaction reaction, bool outsidePaper)
{
    const bool clipboardOpen = state_ == CompanionState::notepad && paperMode_ == PaperMode::clipboard;
    bool mirrored = false;
    // With the clipboard paper open the reaction may play, mirrored if the paper opens to the
    // leading side. Without it, only a call with outsidePaper in the idle state gets through; the
    // model's own callback passes false and so plays nothing then.
    if (clipboardOpen)
        mirrored = expandedPaperPlacement_ && expandedPaperPlacement_->opensToLeading;
    else if (!outsidePaper || state_ != CompanionState::idle)
        return;
    // Only an idle animation may be interrupted. There is one slot for a reaction held back, so a
    // newer one replaces it, and under any other running movement the reaction is dropped.
    const std::optional<AnimationPriority> running = animator_.priority();
    if (running && *running != AnimationPriority::idle) {
        // Held back while the clipboard paper comes out; played when it is up.
        if (*running == AnimationPriority::notepad && clipboardOpen)
            pendingReaction_ = reaction;
        return;
    }
    // Starts from the pose on screen to avoid a jump. The blink is cleared so that a reaction
    // beginning in the middle of one doesn't take the closed eyes as its starting point.
    CharacterPose from = animator_.pose();
    from.blink = 0;
    animator_.play(CharacterChoreography::clipboardReaction(reaction, reduceMotion(), mirrored, services_.timing),
                   AnimationPriority::idle, from);
}

NotchWorkspaceTab CompanionController::tabForPaper(PaperMode mode)
{
    switch (mode) {
    case PaperMode::commands:
        return NotchWorkspaceTab::commands;
    case PaperMode::clipboard:
        return NotchWorkspaceTab::clipboard;
    case PaperMode::screenshot:
        return NotchWorkspaceTab::captures;
    case PaperMode::fileShelf:
        return NotchWorkspaceTab::shelf;
    case PaperMode::quickNotes:
        return NotchWorkspaceTab::notes;
    }
    return NotchWorkspaceTab::commands;
}

// ---- Placement ----

QRectF CompanionController::paperArea() const
{
    return CompanionLayout::paperArea(stage_);
}

ChoreographyGeometry CompanionController::choreographyGeometry() const
{
    if (!stage_)
        return {};
    ChoreographyGeometry geometry;
    geometry.topInset = CompanionLayout::topInset(*stage_);
    geometry.hasNotch = stage_->isHardwareNotch;
    geometry.restDepth = CompanionLayout::restDepth(*stage_);
    const QPointF home = CompanionLayout::homePoint(*stage_);
    // The way home is given relative to the current centre: home at (700, 20) and a centre of
    // (900, 300) give (-200, -280). It goes out of date as soon as the centre moves.
    geometry.homeOffset = {home.x() - characterCenter_.x(), home.y() - characterCenter_.y()};
    geometry.sleepScale = CompanionLayout::sleepScale;
    return geometry;
}

ChoreographyContext CompanionController::choreographyContext() const
{
    // Put together at each call, because the stage, the centre and the reduce-motion setting can
    // change between movements. Don't keep one across a call to setCharacterCenter() or
    // setStage().
    ChoreographyContext context;
    context.geometry = choreographyGeometry();
    context.timing = services_.timing;
    context.reduceMotion = reduceMotion();
    context.paperSpan = 185;
    return context;
}

QPointF CompanionController::displayedCharacterCenter() const
{
    // Movements change the pose's offset while the centre stays the anchor. A centre of (400, 100)
    // with an offset of (0, -150) is seen at (400, -50), so tests against the visible mascot need
    // this sum.
    const Vector2 offset = animator_.pose().offset;
    return characterCenter_ + QPointF(offset.x, offset.y);
}

std::optional<PlacementResolver::Resolution> CompanionController::resolvePlacement() const
{
    const DisplayLayout layout = displays();
    const QList<DisplayStage> stages = layout.stages();
    // With no screens the result is empty, which showCompanion() turns into false. Past this point
    // the list has at least one entry, so first() below is valid.
    if (stages.isEmpty())
        return std::nullopt;
    std::optional<DisplayStage> preferred;
    if (const auto index = layout.preferredScreen(services_.settings.displayPreference(), pointerLocation())) {
        preferred = layout.stage(*index);
    } else {
        // Nothing to prefer: where the notch's workspace lives, else the
        // primary screen.
        const std::optional<QString> host = livingNotch_ ? livingNotch_->hostID() : std::nullopt;
        // An empty host equals no display's id, so the search runs to the end and the first stage
        // is taken. The same happens when the host's display is no longer in the list.
        const auto hosting = std::find_if(stages.cbegin(), stages.cend(),
                                          [&](const DisplayStage& stage) { return stage.displayID == host; });
        preferred = hosting != stages.cend() ? *hosting : stages.first();
    }
    return PlacementResolver::resolve(services_.restingStore.load(), services_.restingStore.positionsByDisplay(),
                                      stages, preferred);
}

bool CompanionController::showCompanion(bool withPaper)
{
    const std::optional<PlacementResolver::Resolution> resolution = resolvePlacement();
    // Nothing has been changed yet at this point, so a caller that gets false can simply stop.
    if (!resolution)
        return false;
    setStage(resolution->stage);
    const CompanionLayout::Arrival arrival = CompanionLayout::arrival(*resolution, reduceMotion(), withPaper);
    setCharacterCenter(arrival.centre);
    // Assigned even when empty, so that a resting place left over from an earlier arrival can't be
    // applied to this one.
    pendingRest_ = arrival.pendingRest;

    // Hidden above the display's top edge (or in its notch), ready to rise.
    const QPointF hidden = CompanionLayout::hiddenPoint(*stage_);
    CharacterPose pose;
    // The offset is the hidden point minus the centre, so that the two add up to the hidden point
    // again: a centre of (600, 200) and a hidden point of (600, -60) give (0, -260).
    pose.offset = {hidden.x() - arrival.centre.x(), hidden.y() - arrival.centre.y()};
    pose.rotation = -90;
    pose.scale = CompanionLayout::sleepScale;
    pose.eyeOpenness = 0;
    pose.browRaise = -0.2;
    pose.pointerTracking = 0;
    // Snapped before the panel comes to the front; otherwise the mascot could be seen for a moment
    // in the pose it had last.
    animator_.snapToPose(pose, CharacterPhase::sleeping, PaperStage::hidden);

    // A missing panel isn't a failure: the states run on without being drawn, and the function
    // still returns true.
    if (CompanionPanel* panel = ensurePanel()) {
        panel->setDisplayFrame(stage_->frame, false);
        panel->setIgnoresMouse(true);
        panel->orderFront();
    }
    startPointerMonitor();
    return true;
}

void CompanionController::startPointerMonitor()
{
    QPointer<CompanionController> self(this);
    // Stopped first, so that a repeated call starts from a monitor at rest instead of one still
    // running for the last appearance.
    pointerMonitor_.stop();
    pointerMonitor_.start([self](QPointF point) {
        if (self)
            self->pointerMoved(DesktopPoint{point.x(), point.y()});
    });
}

void CompanionController::handleScreenChange()
{
    // Asleep there is nothing to move, and the next showCompanion() reads the screens afresh
    // anyway.
    if (state_ == CompanionState::sleeping || !stage_)
        return;
    // Looked up by id, because the same display may come back with another frame. Empty means that
    // no stage with that id is left.
    const std::optional<DisplayStage> current =
        CompanionLayout::stageWithID(displays().stages(), stage_->displayID);
    const CompanionLayout::ScreenChange change =
        CompanionLayout::followScreenChange(state_, *stage_, characterCenter_, current);
    switch (change.kind) {
    case CompanionLayout::ScreenChange::Kind::none:
        return;
    case CompanionLayout::ScreenChange::Kind::sleepNow:
        // A drag under way is forgotten before the state changes, so its tracking doesn't carry on
        // into sleep.
        dragTracker_.reset();
        send(Event::sleepNow);
        return;
    case CompanionLayout::ScreenChange::Kind::restage:
        break;
    }
    setCharacterCenter(change.centre);
    setStage(current);
    // The display's new stage is read without a test here, so followScreenChange() must ask for a
    // restage only when it was given one.
    if (panel_)
        panel_->setDisplayFrame(current->frame, true);
    // Comes last because the placement is worked out from the centre and the stage set above. In
    // the other states no paper is up that would need to follow.
    if (state_ == CompanionState::notepad)
        placePapers();
}

bool CompanionController::isAsleepOrTransitioning() const
{
    return state_ == CompanionState::sleeping || state_ == CompanionState::waking
           || state_ == CompanionState::returningToSleep;
}

std::optional<QRectF> CompanionController::visiblePaperFrame() const
{
    // The placements can still hold values from an earlier paper, so the state has to be asked
    // before either of them is believed.
    if (state_ != CompanionState::notepad)
        return std::nullopt;
    const auto& placement =
        CompanionLayout::usesExpandedPaper(paperMode_) ? expandedPaperPlacement_ : paperPlacement_;
    if (!placement)
        return std::nullopt;
    return placement->frame;
}

void CompanionController::placePapers()
{
    // Both sizes are placed in one go, so a switch between a normal and an expanded paper finds
    // its frame ready. The results hold for the present centre and stage only; call this again
    // after changing either.
    const QRectF area = paperArea();
    setPaperPlacement(CompanionLayout::place(characterCenter_, area, CompanionLayout::normalPaperSize));
    setExpandedPaperPlacement(
        CompanionLayout::place(characterCenter_, area, CompanionLayout::expandedPaperSize(area)));
}

bool CompanionController::paperOpensToLeading(PaperMode mode) const
{
    // The mode is a parameter so that a paper other than the current one can be asked about.
    // Without a placement the answer is false.
    const auto& placement = CompanionLayout::usesExpandedPaper(mode) ? expandedPaperPlacement_ : paperPlacement_;
    return placement && placement->opensToLeading;
}

} // namespace pindle
