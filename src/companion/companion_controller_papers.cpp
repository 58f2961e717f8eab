/*
 * Decides which paper the mascot holds, and when the notch workspace takes a request or a paper
 * over from it. Opening a paper from rest sets the mode and its session first and sends the state
 * event afterwards, so the transition finds both in place. Switching papers while one is open
 * sends no event: the mode changes directly, guarded by state_ and paperMode_. Back actions and
 * keys rely on the same two fields. Callbacks that may run later hold the controller by QPointer
 * and test it, and those that change papers check the state again too.
 */
#include "companion/companion_controller.h"

#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_history_model.h"
#include "commands/command_registry.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_service.h"
#include "quicknotes/quick_note.h"
#include "fileshelf/file_shelf_item.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"
#include "settings/shortcut_registry.h"

namespace pindle {

// ---- Routing to the notch ----

bool CompanionController::isAwayFromPointerDisplay() const
{
    // Other states, such as working or dragging, answer false even when the pointer is on another
    // display.
    if (state_ != CompanionState::idle && state_ != CompanionState::notepad)
        return false;
    // A missing stage or notch counts as not being away, so callers need no null checks of their
    // own.
    return stage_ && livingNotch_ && livingNotch_->otherPointerDisplay(stage_->displayID).has_value();
}

// The notch resolves the route itself and gets its display and reason handed back. When it
// resolves none, the workspace is left where it is.
void CompanionController::routeNotchWorkspace()
{
    if (!livingNotch_)
        return;
    if (const std::optional<NotchRoute> route = livingNotch_->resolveRoute())
        livingNotch_->routeWorkspace(route->displayID, route->reason);
}

// Same steps as routeNotchWorkspace(), but ending in moveWorkspace(). openCommandsInWorkspace()
// uses this one before it focuses a command.
void CompanionController::moveNotchWorkspace()
{
    if (!livingNotch_)
        return;
    if (const std::optional<NotchRoute> route = livingNotch_->resolveRoute())
        livingNotch_->moveWorkspace(route->displayID, route->reason);
}

// An active notch takes a workspace expansion in every mascot state. Other requests go there only
// while the mascot sleeps or is away from the pointer's display: an idle mascot on the same
// display as the pointer keeps them.
bool CompanionController::routesToNotch(NotchRequest request) const
{
    // Comes before the request is looked at, so an inactive notch turns down even an expansion.
    if (!isLivingNotchActive())
        return false;
    if (request == NotchRequest::workspaceExpansion)
        return true;
    return state_ == CompanionState::sleeping || isAwayFromPointerDisplay();
}

// The result tells the caller whether the workspace took the request. On false with a command
// given, nothing has been moved or focused here.
bool CompanionController::openCommandsInWorkspace(const std::optional<CommandID>& focus)
{
    // Without a command to point at, this is an ordinary opening of the commands tab, and its
    // result is passed on.
    if (!focus)
        return openInNotchWorkspace(NotchWorkspaceTab::commands);
    if (!isLivingNotchActive())
        return false;
    // The workspace is brought to its display before the command is focused in it.
    moveNotchWorkspace();
    notchWorkspace_.focusCommand(*focus);
    return true;
}

// ---- Waking for the command paper ----

void CompanionController::wakeForCommands(const std::optional<CommandID>& focus)
{
    // A mascot that is up gets the event at once. A sleeping one has to be shown first, and if
    // showCompanion() fails no wake is sent.
    if (state_ != CompanionState::sleeping)
        send(Event::wake);
    else if (showCompanion(false))
        send(Event::wake);
    // Read after the sends, because the event may have been refused or the mascot not shown. The
    // flag is set only when waking has really begun, so a failed attempt does not open the paper
    // at some later wake.
    opensCommandsAfterWake_ = state_ == CompanionState::waking;
    // Overwritten even when empty, so a command asked for in an earlier call is not focused by
    // this one.
    commandFocusAfterWake_ = focus;
}

// Second half of wakeForCommands(). It needs the mascot idle; if the state has moved on to
// something else, the paper is not opened.
void CompanionController::openCommandsAfterWake()
{
    if (state_ != CompanionState::idle)
        return;
    // The mode goes first because openNotepad itself carries no paper. The command is presented
    // after the event, once the opening has been started.
    setPaperMode(PaperMode::commands);
    send(Event::openNotepad);
    if (commandFocusAfterWake_)
        notepad_.presentCommand(*commandFocusAfterWake_);
}

// ---- Running commands ----

void CompanionController::runCommand(const CommandID& command)
{
    // Outcomes change the open paper, so a command that arrives after it was closed is not run at
    // all.
    if (state_ != CompanionState::notepad)
        return;
    // An empty outcome leaves the paper as it is, including any choices being shown.
    const std::optional<CommandOutcome> outcome = services_.commands.run(command, CommandInvocation::notepad);
    if (!outcome)
        return;
    // Handled ahead of the other outcomes, since leaveChoices() below would undo the choosing that
    // starts here.
    if (outcome->kind() == CommandOutcome::Kind::showChoices) {
        notepad_.setChoosing(services_.commands.descriptor(command));
        // The query that found the command would otherwise go on filtering its choices.
        notepad_.setQuery(QString());
        notepad_.setNote(std::nullopt);
        return;
    }
    // Back to the full list, with the command whose choices were shown.
    if (notepad_.choosing())
        notepad_.leaveChoices();

    switch (outcome->kind()) {
    case CommandOutcome::Kind::showNote:
        notepad_.setNote(outcome->note());
        break;
    case CommandOutcome::Kind::showPaper:
        switch (outcome->paper()) {
        case PaperMode::clipboard:
            // False picks the expandPaper steps over presentPaper, since the mascot already holds
            // a paper here.
            switchToClipboardPaper(false);
            break;
        case PaperMode::screenshot:
            switchToScreenshotPaper();
            break;
        case PaperMode::fileShelf:
            // Nothing has prepared the shelf on this path, so the switch has to do it.
            switchToShelfPaper(true);
            break;
        case PaperMode::quickNotes:
            switchToNotesPaper();
            break;
        // No switch is made for this paper.
        case PaperMode::commands:
            break;
        }
        break;
    case CommandOutcome::Kind::closeNotepad:
        send(Event::closeNotepad);
        break;
    // Already returned above; the case is here so that the switch names each kind.
    case CommandOutcome::Kind::showChoices:
        break;
    }
}

// ---- Switching papers ----

void CompanionController::switchToClipboardPaper(bool presenting)
{
    // The four switches share this guard: they start only from the open command paper. A second
    // call in a row does nothing, because the first has already changed paperMode_.
    if (state_ != CompanionState::notepad || paperMode_ != PaperMode::commands)
        return;
    ClipboardSession session;
    // Makes clipboardBack() return to the command paper instead of closing the notepad.
    session.openedFromCommands = true;
    // The target is asked for at the moment of opening and kept in the session. Without the action
    // service the session goes without one.
    if (services_.clipboardActions)
        session.pasteTarget = services_.clipboardActions->environment().frontmostTarget();
    setClipboardSession(session);
    setPaperMode(PaperMode::clipboard);
    placePapers();
    if (services_.clipboard)
        services_.clipboard->beginSession(true);
    const bool side = paperOpensToLeading(PaperMode::clipboard);
    const bool reduce = reduceMotion();
    // Goes through playClipboardDelivery() rather than playChoreography(), so that a clipboard
    // reaction queued during the delivery is played when it ends.
    playClipboardDelivery(presenting ? CharacterChoreography::presentPaper(services_.timing, reduce, side)
                                     : CharacterChoreography::expandPaper(services_.timing, reduce, side));
}

void CompanionController::switchToScreenshotPaper()
{
    if (state_ != CompanionState::notepad || paperMode_ != PaperMode::commands)
        return;
    ScreenshotSession session;
    session.openedFromCommands = true;
    setScreenshotSession(session);
    // A fresh visit starts from the default mode in the settings, whereas reopenPaper() keeps the
    // mode selected last. The session is set before this in both.
    screenshotPaper_.beginChoosing(services_.settings.screenshotDefaultMode(),
                                   services_.settings.screenshotDestination());
    // Unlike the other three switches, this one neither places the papers nor plays a choreography
    // itself.
    setPaperMode(PaperMode::screenshot);
}

// Pass false when the shelf has just received files, as showCatch() does after a drop;
// runCommand() passes true.
void CompanionController::switchToShelfPaper(bool prepare)
{
    if (state_ != CompanionState::notepad || paperMode_ != PaperMode::commands)
        return;
    setPaperMode(PaperMode::fileShelf);
    placePapers();
    if (prepare)
        prepareShelfPaper();
    playChoreography(CharacterChoreography::expandPaper(services_.timing, reduceMotion(),
                                                        paperOpensToLeading(PaperMode::fileShelf)),
                     AnimationPriority::notepad);
}

void CompanionController::switchToNotesPaper()
{
    if (state_ != CompanionState::notepad || paperMode_ != PaperMode::commands)
        return;
    setPaperMode(PaperMode::quickNotes);
    placePapers();
    // Comes before the choreography, so the notes are ready when the paper unfolds.
    if (services_.quickNotes)
        services_.quickNotes->prepareForShow();
    playChoreography(CharacterChoreography::expandPaper(services_.timing, reduceMotion(),
                                                        paperOpensToLeading(PaperMode::quickNotes)),
                     AnimationPriority::notepad);
}

// Has no guard of its own: clipboardBack(), shelfBack() and notesBack() check the state and the
// paper before calling. The notepad stays open throughout, so no event is sent.
void CompanionController::returnToCommandPaper()
{
    setPaperMode(PaperMode::commands);
    // Choices, query, selection and note are all reset, so the list comes back whole with its
    // first entry selected, whatever was left there before.
    notepad_.setChoosing(std::nullopt);
    notepad_.setQuery(QString());
    notepad_.setSelectedIndex(0);
    notepad_.setNote(std::nullopt);
    placePapers();
    playChoreography(CharacterChoreography::collapsePaper(services_.timing, reduceMotion(),
                                                          paperOpensToLeading(PaperMode::commands)),
                     AnimationPriority::notepad);
}

// Back has two meanings, told apart by the session: a clipboard reached from the commands goes
// back to them, one opened on its own closes.
void CompanionController::clipboardBack()
{
    if (state_ != CompanionState::notepad || paperMode_ != PaperMode::clipboard)
        return;
    if (clipboardSession_.openedFromCommands) {
        // The session ends here, so its paste target and flags do not reach the next clipboard
        // visit.
        setClipboardSession({});
        returnToCommandPaper();
    } else {
        send(Event::closeNotepad);
    }
}

void CompanionController::prepareShelfPaper()
{
    if (services_.fileShelf)
        services_.fileShelf->prepareToShow();
}

// Runs on a click on the idle mascot and brings back the paper held last, with a new session where
// that paper has one.
void CompanionController::reopenPaper()
{
    PaperMode mode = paperMode_;
    // An old result is not shown again: the command paper comes instead.
    if (mode == PaperMode::screenshot && screenshotPaper_.content().kind != ScreenshotPaperContent::Kind::choosing)
        mode = PaperMode::commands;
    // Stored again because the mode may just have been changed: a screenshot paper still showing a
    // shot is turned into the command paper.
    setPaperMode(mode);

    Event event = Event::openNotepad;
    switch (mode) {
    case PaperMode::screenshot: {
        ScreenshotSession session;
        session.openedFromCommands = true;
        setScreenshotSession(session);
        // The mode picked last time is kept, but the destination is read anew from the settings.
        screenshotPaper_.beginChoosing(screenshotPaper_.selectedMode(), services_.settings.screenshotDestination());
        break;
    }
    case PaperMode::commands:
        break;
    case PaperMode::fileShelf:
        prepareShelfPaper();
        break;
    case PaperMode::quickNotes:
        if (services_.quickNotes)
            services_.quickNotes->prepareForShow();
        break;
    case PaperMode::clipboard: {
        // Its back action leads to the command paper.
        ClipboardSession session;
        session.openedFromCommands = true;
        if (services_.clipboardActions)
            session.pasteTarget = services_.clipboardActions->environment().frontmostTarget();
        setClipboardSession(session);
        // The clipboard is opened by its own event; the other papers go through openNotepad.
        event = Event::openPaperDirectly;
        break;
    }
    }
    // Sent last, after the mode, session and contents have been set up.
    send(event);
}

// ---- The notch workspace ----

bool CompanionController::takeOverFromWorkspace()
{
    NotchWorkspaceModel& workspace = notchWorkspace_.model();
    // Returning false tells characterMouseUp() that the click still has its usual meaning, so
    // nothing may be changed before this point.
    if (workspace.state() != NotchWorkspaceState::expanded || state_ != CompanionState::idle)
        return false;
    // Tab and selection are read before the workspace collapses, so the choice of paper does not
    // depend on what collapsing leaves behind.
    const NotchWorkspaceTab tab = workspace.tab();
    QList<QUuid> captures;
    for (const CapturedScreenshot& shot : services_.recentCaptures.shots())
        captures.append(shot.id);
    // The selection is resolved against the captures that exist now, which is why their IDs are
    // gathered first.
    const std::optional<QUuid> selectedCapture = workspace.selectedItem(NotchWorkspaceTab::captures, captures);
    notchWorkspace_.collapseIfShowing();

    // The mascot opens the paper of the tab that was open.
    Event event = Event::openNotepad;
    PaperMode mode = PaperMode::commands;
    switch (tab) {
    case NotchWorkspaceTab::clipboard: {
        // openedFromCommands is left at its default here, while reopenPaper() sets it.
        ClipboardSession session;
        if (services_.clipboardActions)
            session.pasteTarget = services_.clipboardActions->environment().frontmostTarget();
        setClipboardSession(session);
        mode = PaperMode::clipboard;
        event = Event::openPaperDirectly;
        break;
    }
    case NotchWorkspaceTab::notes:
        if (services_.quickNotes)
            services_.quickNotes->prepareForShow();
        mode = PaperMode::quickNotes;
        break;
    case NotchWorkspaceTab::shelf:
        prepareShelfPaper();
        mode = PaperMode::fileShelf;
        break;
    case NotchWorkspaceTab::captures:
        // With no selected capture, or one that can no longer be found, the mode stays at commands
        // and that paper opens instead.
        if (const std::optional<CapturedScreenshot> shot =
                selectedCapture ? services_.recentCaptures.shotWithID(*selectedCapture) : std::nullopt) {
            setScreenshotSession({});
            screenshotPaper_.showShot(*shot, ScreenshotDelivery{}.message());
            mode = PaperMode::screenshot;
        }
        break;
    case NotchWorkspaceTab::commands:
    // The prompter and the agents have no paper of their own, so the mascot falls back to the
    // command paper.
    case NotchWorkspaceTab::prompter:
    case NotchWorkspaceTab::agents:
        break;
    }
    setPaperMode(mode);
    send(event);
    return true;
}

// The wish to go back to sleep is kept in three places: both sessions and
// directPaperReturnsToSleep_. All are cleared, since missing one could still send the mascot to
// sleep. The sessions are copied and changed, so their other fields survive.
void CompanionController::handPaperToWorkspace()
{
    ClipboardSession clipboard = clipboardSession_;
    clipboard.returnsToSleep = false;
    setClipboardSession(clipboard);
    ScreenshotSession screenshot = screenshotSession_;
    screenshot.returnsToSleep = false;
    screenshot.lingers = false;
    setScreenshotSession(screenshot);
    directPaperReturnsToSleep_ = false;
}

// From an open paper the workspace goes to the matching tab. The paper is not closed here: the
// onExpanded callback does that.
void CompanionController::expandNotchWorkspace()
{
    if (!routesToNotch(NotchRequest::workspaceExpansion))
        return;
    NotchWorkspaceModel& workspace = notchWorkspace_.model();
    if (state_ == CompanionState::notepad) {
        std::optional<QUuid> shot;
        // The shot on the paper is passed along so the captures tab can open on the same one. A
        // screenshot paper that is still choosing may have none.
        if (paperMode_ == PaperMode::screenshot && screenshotPaper_.shot())
            shot = screenshotPaper_.shot()->id;
        workspace.expandToTab(tabForPaper(paperMode_), shot);
        return;
    }
    const std::optional<NotchLiveActivity>& activity = workspace.liveActivity();
    const auto* agent = activity ? std::get_if<NotchLiveActivity::Agent>(&activity->value) : nullptr;
    // An agent waiting with a question comes before the tab used last. An agent activity that asks
    // nothing does not change the tab.
    workspace.expandToTab(agent && agent->asks ? NotchWorkspaceTab::agents : workspace.tab());
}

// The workspace keeps these callbacks, so they hold a QPointer rather than the bare controller and
// give empty answers once it is gone.
void CompanionController::installWorkspaceCallbacks()
{
    QPointer<CompanionController> self(this);
    notchWorkspace_.onExpanded = [self] {
        // The workspace takes over from the paper the mascot holds, which
        // is stowed without sending the mascot back to sleep.
        if (!self || self->state_ != CompanionState::notepad)
            return;
        // Must come before the event: closing reads the sessions, and the sleep flags have to be
        // off by then.
        self->handPaperToWorkspace();
        self->send(Event::closeNotepad);
    };
    notchWorkspace_.captureScreenshot = [self](CaptureMode mode) {
        if (self)
            self->captureFromWorkspace(mode);
    };
    notchWorkspace_.shortcutHints = [self] {
        // Without a shortcut registry the workspace gets an empty table, so it shows no hints.
        if (!self || !self->shortcuts)
            return QHash<CommandID, QString>();
        return self->shortcuts->shortcutTextsByCommandID();
    };
    notchWorkspace_.commandPaperShortcut = [self]() -> std::optional<QString> {
        if (!self || !self->shortcuts)
            return std::nullopt;
        return self->shortcuts->displayText(ShortcutAction::commandPaper);
    };
    notchWorkspace_.summonShortcut = [self]() -> std::optional<QString> {
        if (!self || !self->shortcuts)
            return std::nullopt;
        return self->shortcuts->displayText(ShortcutAction::summon);
    };
}

// ---- Reactions ----

void CompanionController::playClipboardDelivery(const CharacterChoreography::Steps& steps,
                                                std::optional<CharacterPose> startPose)
{
    // A reaction still waiting from an earlier delivery is dropped, or it would play at the end of
    // this one.
    pendingReaction_.reset();
    animator_.cancelTimeline();
    // Set after the running timeline has been cancelled, so that timeline cannot overwrite the new
    // starting pose.
    if (startPose)
        animator_.setBasePose(*startPose);
    QPointer<CompanionController> self(this);
    play(steps, AnimationPriority::notepad, [self](bool finished) {
        // An interrupted delivery plays no reaction.
        if (!finished || !self || !self->pendingReaction_)
            return;
        // Copied and cleared before the call, so a reaction queued while this one starts is not
        // wiped out.
        const CharacterChoreography::ClipboardReaction reaction = *self->pendingReaction_;
        self->pendingReaction_.reset();
        self->reactToClipboard(reaction, false);
    });
}

// ---- Keys ----

bool CompanionController::handleKeyCommand(const OverlayKeyCommand& command)
{
    // False means the key was not used here, so the caller may pass it on.
    if (state_ != CompanionState::notepad)
        return false;
    switch (paperMode_) {
    case PaperMode::commands:
        return handleCommandPaperKey(command);
    case PaperMode::clipboard:
        return handleClipboardPaperKey(command);
    case PaperMode::screenshot:
        return handleScreenshotPaperKey(command);
    case PaperMode::fileShelf:
        return handleShelfPaperKey(command);
    case PaperMode::quickNotes:
        return handleNotesPaperKey(command);
    }
    return false;
}

bool CompanionController::handleCommandPaperKey(const OverlayKeyCommand& command)
{
    switch (notepad_.handleKey(command)) {
    case NotepadModel::KeyOutcome::notHandled:
        return false;
    case NotepadModel::KeyOutcome::handled:
        return true;
    // The key counts as used even when no command is selected, as with an empty result list.
    case NotepadModel::KeyOutcome::runSelected:
        if (const std::optional<CommandDescriptor> selected = notepad_.selectedCommand())
            runCommand(selected->id);
        return true;
    case NotepadModel::KeyOutcome::closePaper:
        send(Event::closeNotepad);
        return true;
    }
    return false;
}

// Losing the keyboard closes an open paper; in the other states nothing happens.
void CompanionController::resignKey()
{
    // A paste into the app in front takes the keyboard away on purpose, and
    // the save panel of a save from the screenshot paper takes it for a while.
    if (state_ == CompanionState::notepad && !isPastingInPlace_ && !savingFromPaper_)
        send(Event::closeNotepad);
}

void CompanionController::unhandledKeyDown()
{
    if (state_ != CompanionState::notepad) {
        giveUpKeyFocus();
        return;
    }
    // A shot or other result is dismissed by any key that nobody handled. While the user is still
    // choosing, and on the other papers, such a key is ignored.
    if (paperMode_ == PaperMode::screenshot
        && screenshotPaper_.content().kind != ScreenshotPaperContent::Kind::choosing) {
        giveUpKeyFocus();
        send(Event::closeNotepad);
    }
}

// ---- Shelf and notes papers ----

void CompanionController::addShelfFiles()
{
    // Needs the shelf paper to be open, because the steps below close it and bring it back.
    FileShelfPaperModel* shelf = services_.fileShelf;
    if (!shelf || state_ != CompanionState::notepad || paperMode_ != PaperMode::fileShelf)
        return;
    if (!shelf->canAdd()) {
        // Not ready or full: the model only says so on the paper.
        shelf->chooseFilesToAdd();
        return;
    }
    // The paper goes away while the file picker is up and comes back with
    // the new files, unless the mascot was put to sleep or moved meanwhile.
    const bool returnsToSleep = directPaperReturnsToSleep_;
    // Cleared before closing, so the mascot stays awake behind the file picker. The old value
    // travels in the callback and is put back just before the paper reopens.
    directPaperReturnsToSleep_ = false;
    giveUpKeyFocus();
    send(Event::closeNotepad);
    QPointer<CompanionController> self(this);
    shelf->chooseFilesToAdd([self, returnsToSleep] {
        // The picker can stay up for long, so the state is checked anew: only an idle mascot gets
        // the paper back.
        if (!self || self->state_ != CompanionState::idle)
            return;
        self->setPaperMode(PaperMode::fileShelf);
        self->directPaperReturnsToSleep_ = returnsToSleep;
        self->send(Event::openNotepad);
    });
}

// The paper makes way only when the item was really revealed, and only if the shelf is still the
// open paper when the answer comes.
void CompanionController::revealShelfItem(const QUuid& id)
{
    if (!services_.fileShelf)
        return;
    QPointer<CompanionController> self(this);
    services_.fileShelf->revealItem(id, [self](bool revealed) {
        if (revealed && self && self->state_ == CompanionState::notepad
            && self->paperMode_ == PaperMode::fileShelf)
            self->send(Event::closeNotepad);
    });
}

void CompanionController::removeShelfItem(const QUuid& id)
{
    if (services_.fileShelf)
        services_.fileShelf->removeItem(id);
}

void CompanionController::clearShelf()
{
    if (services_.fileShelf)
        services_.fileShelf->clearShelf();
}

void CompanionController::shelfBack()
{
    if (state_ == CompanionState::notepad && paperMode_ == PaperMode::fileShelf)
        returnToCommandPaper();
}

void CompanionController::notesBack()
{
    if (state_ != CompanionState::notepad || paperMode_ != PaperMode::quickNotes)
        return;
    // The notes session is finished while the notes paper is still current, before the command
    // paper replaces it.
    notesCloseTask();
    returnToCommandPaper();
}

void CompanionController::notesCloseTask()
{
    // Saves what was written and drops new notes that were never touched.
    if (services_.quickNotes)
        services_.quickNotes->finishSession();
}

bool CompanionController::handleShelfPaperKey(const OverlayKeyCommand& command)
{
    FileShelfPaperModel* shelf = services_.fileShelf;
    using Kind = OverlayKeyCommand::Kind;
    switch (command.kind) {
    // Escape works in two steps: the first press withdraws the question about clearing the shelf,
    // the next leaves the paper.
    case Kind::escape:
        if (shelf && shelf->isConfirmingClear())
            shelf->setIsConfirmingClear(false);
        else
            shelfBack();
        return true;
    case Kind::moveUp:
    case Kind::moveDown:
        // Up moves the selection by -1 and down by 1. Without a shelf the key is still taken.
        if (shelf)
            shelf->moveSelection(command.kind == Kind::moveUp ? -1 : 1);
        return true;
    // Taken without effect, so the arrows do not reach whatever handles keys next.
    case Kind::moveLeft:
    case Kind::moveRight:
        return true;
    // Return reveals the selected item; with nothing selected it opens the picker to add files.
    case Kind::confirm:
        if (shelf) {
            if (const std::optional<FileShelfItem> item = shelf->selectedItem())
                revealShelfItem(item->id);
            else
                addShelfFiles();
        }
        return true;
    case Kind::deleteEntry:
        if (shelf) {
            if (const std::optional<FileShelfItem> item = shelf->selectedItem())
                removeShelfItem(item->id);
        }
        return true;
    // Listed by name instead of under a default, so a new kind of key stands out as missing here.
    case Kind::selectFilter:
    case Kind::confirmKeepingOpen:
    case Kind::copy:
    case Kind::togglePin:
    case Kind::toggleFavorite:
    case Kind::save:
    case Kind::edit:
    case Kind::previousTab:
    case Kind::nextTab:
    case Kind::newItem:
        return false;
    }
    return false;
}

bool CompanionController::handleNotesPaperKey(const OverlayKeyCommand& command)
{
    QuickNotesPaperModel* notes = services_.quickNotes;
    using Kind = OverlayKeyCommand::Kind;
    switch (command.kind) {
    // The notes get Escape first. Only when they have no use for it, or there is no model, does it
    // lead back to the commands.
    case Kind::escape:
        if (!notes || !notes->handleEscape())
            notesBack();
        return true;
    case Kind::save:
        if (notes)
            notes->service().saveNow();
        return true;
    case Kind::togglePin:
        if (notes) {
            if (const std::optional<QuickNote> note = notes->service().selectedNote())
                notes->togglePin(note->id);
        }
        return true;
    case Kind::newItem:
        // As the New button.
        if (notes)
            notes->createNote();
        return true;
    case Kind::deleteEntry:
        // Ctrl+Delete as the delete button: the first press arms the note,
        // the second deletes it. Ctrl+Backspace stays the text's own.
        if (!command.forward || !notes)
            return false;
        // With no note selected the key is passed on instead of being swallowed.
        if (const std::optional<QUuid>& selected = notes->service().selectedID()) {
            notes->requestDelete(*selected);
            return true;
        }
        return false;
    default:
        // Arrows, Return and copying belong to the notes list and editor.
        return false;
    }
}

} // namespace pindle
