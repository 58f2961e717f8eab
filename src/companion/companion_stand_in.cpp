/*
 * Runs captures and opens the companion's papers in one shared window that is built on first need.
 * A capture request passes through runCapture to the quick-annotate coordinator or the screenshot
 * service; the outcome comes back to deliverCaptureOutcome, which fills screenshotPaper_ and has
 * presentCaptureResult show it, with or without a closing timer. The host functions hand in
 * services that are kept as plain pointers, not owned, and until hostClipboardPaper has run no
 * paper window can open. Callbacks from captures, copies, saves and timers hold a QPointer to this
 * object, so one that arrives after its destruction does nothing.
 */
#include "companion/companion_stand_in.h"

#include "annotation/inplace/quick_annotate_coordinator.h"
#include "clipboard/clip_payload.h"
#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_service.h"
#include "companion/command_paper_menu.h"
#include "companion/paper_host_window.h"
#include "companion/system_clipboard_returning.h"
#include "screenshots/own_windows.h"
#include "screenshots/recent_captures.h"
#include "screenshots/screenshot_paper_view.h"
#include "screenshots/screenshot_saver.h"
#include "screenshots/screenshot_service.h"
#include "settings/app_settings.h"
#include "settings/shortcut_registry.h"

#include <QCursor>
#include <QPointer>

#include <QCoreApplication>

namespace pindle {

CompanionStandIn::CompanionStandIn(AppSettings& settings, CommandRegistry& commands,
                                         RecentCaptures& recentCaptures, QObject* parent)
    : QObject(parent), settings_(settings), commands_(commands), recentCaptures_(recentCaptures)
{
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// destroying them needs their full definitions.
CompanionStandIn::~CompanionStandIn() = default;

bool CompanionStandIn::isAwake() const
{
    return state_ != CompanionState::sleeping && state_ != CompanionState::returningToSleep;
}

void CompanionStandIn::setState(CompanionState state)
{
    // Setting the same state again is silent, so stateChanged() always means a real change.
    if (state_ == state)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

void CompanionStandIn::toggleAwake()
{
    // Jumps straight to the end state without passing through waking or returningToSleep. A
    // companion in returningToSleep counts as not awake, so it goes to idle.
    setState(isAwake() ? CompanionState::sleeping : CompanionState::idle);
}

void CompanionStandIn::summon()
{
    // The state flips first, so a listener to summoned() already reads the new state;
    // stateChanged() has gone out before it.
    toggleAwake();
    Q_EMIT summoned();
}

void CompanionStandIn::openCommandPaper(const std::optional<QString>& query)
{
    Q_EMIT commandPaperRequested(query.value_or(QString()));
    // The menu is made and connected once and then reused. Connecting on every call would handle
    // each outcome several times.
    if (!commandPaper_) {
        commandPaper_ = std::make_unique<CommandPaperMenu>(commands_);
        connect(commandPaper_.get(), &CommandPaperMenu::outcome, this, [this](const CommandOutcome& outcome) {
            switch (outcome.kind()) {
            case CommandOutcome::Kind::showNote:
                Q_EMIT noteShown(outcome.note());
                break;
            case CommandOutcome::Kind::showPaper:
                switch (outcome.paper()) {
                case PaperMode::clipboard:
                    openClipboardHistory();
                    break;
                case PaperMode::screenshot:
                    openScreenshotChooser();
                    break;
                case PaperMode::fileShelf:
                case PaperMode::quickNotes:
                    togglePaper(outcome.paper());
                    break;
                // The command paper is what the outcome came from, so there is no other paper to
                // open.
                case PaperMode::commands:
                    break;
                }
                break;
            case CommandOutcome::Kind::closeNotepad:
            case CommandOutcome::Kind::showChoices:
                break;
            }
        });
    }
    commandPaper_->popUp(query.value_or(QString()));
}

void CompanionStandIn::hostClipboardPaper(ClipboardHistoryModel& history, ClipboardActionService& actions,
                                             Scheduler& scheduler)
{
    // These three are set together, which lets paperHost() test only clipboardHistory_ before it
    // dereferences the other two. The scheduler given here replaces one set earlier by
    // hostScreenshots().
    clipboardHistory_ = &history;
    clipboardActions_ = &actions;
    scheduler_ = &scheduler;
    // There is no mascot yet to react to the history: its reactions are dropped.
    history.onReaction = nullptr;
}

void CompanionStandIn::hostQuickNotesPaper(QuickNotesPaperModel& model)
{
    quickNotesPaper_ = &model;
}

void CompanionStandIn::hostFileShelfPaper(FileShelfPaperModel& shelf)
{
    fileShelf_ = &shelf;
    // A window that exists already gets the shelf now; otherwise paperHost() passes it on when it
    // builds the window. Either order of calls works.
    if (clipboardPaper_)
        clipboardPaper_->hostFileShelf(shelf);
}

// Returns null until the clipboard history is hosted, so callers must check the result. The window
// is built once, from the services held at that moment.
PaperHostWindow* CompanionStandIn::paperHost()
{
    if (!clipboardHistory_)
        return nullptr;
    if (!clipboardPaper_) {
        // Made before the window, which is built with a reference to it. The header also declares
        // it before clipboardPaper_, so at destruction the window goes first.
        clipboardReturning_ =
            std::make_unique<SystemClipboardReturning>(*clipboardActions_, QCoreApplication::applicationPid());
        ClipboardService* service = &clipboardActions_->service();
        clipboardPaper_ = std::make_unique<PaperHostWindow>(PaperHostWindow::Services{
            *clipboardHistory_, settings_, *scheduler_, *clipboardReturning_, [service] { service->updateRecording(); }});
        QPointer<CompanionStandIn> self(this);
        clipboardPaper_->screenshotKeys = [self](const OverlayKeyCommand& command) {
            return self && self->handleScreenshotPaperKey(command);
        };
        // When the window reports that it closed, the pending timer is dropped too. Otherwise a
        // timer from the old result could close a screenshot paper opened later.
        clipboardPaper_->onClosed = [self] {
            if (!self)
                return;
            self->screenshotLingerTask_.cancel();
            self->screenshotLingers_ = false;
        };
        // The counterpart of the check in hostScreenshots(): whichever comes second, the window or
        // the own-windows list, does the registering.
        if (ownWindows_)
            ownWindows_->add(clipboardPaper_.get());
        if (fileShelf_)
            clipboardPaper_->hostFileShelf(*fileShelf_);
    }
    // Done on every call, not only on creation, so a quick-notes model hosted after the window was
    // built still reaches it.
    if (quickNotesPaper_)
        clipboardPaper_->hostQuickNotes(*quickNotesPaper_);
    return clipboardPaper_.get();
}

void CompanionStandIn::openClipboardHistory()
{
    Q_EMIT clipboardHistoryRequested();
    if (PaperHostWindow* host = paperHost())
        host->toggleClipboardHistory();
}

void CompanionStandIn::togglePaper(PaperMode mode)
{
    // The signal goes out for every mode, even when no model is hosted for it and no window opens.
    Q_EMIT paperToggled(mode);
    if (mode == PaperMode::quickNotes && quickNotesPaper_) {
        if (PaperHostWindow* window = paperHost())
            window->toggleQuickNotes();
    } else if (mode == PaperMode::fileShelf && fileShelf_) {
        if (PaperHostWindow* window = paperHost())
            window->toggleFileShelf();
    }
}

void CompanionStandIn::startCapture(std::optional<CaptureMode> mode, std::optional<bool> annotate)
{
    // Asking for annotation overrides the given mode: startCapture(window, true) becomes an area
    // capture.
    if (annotate.value_or(false))
        mode = CaptureMode::area;
    const CaptureMode resolved = mode.value_or(settings_.screenshotDefaultMode());
    // An explicit choice wins over the settings. With annotate false, an area capture stays plain
    // even if the setting says quickAnnotate; with annotate missing, a window capture is never
    // annotated.
    const bool quickAnnotate =
        annotate.value_or(resolved == CaptureMode::area
                          && settings_.screenshotAfterSelection() == ScreenshotAfterSelection::quickAnnotate);
    runCapture(resolved, settings_.screenshotDestination(), false, false, quickAnnotate);
}

void CompanionStandIn::hostScreenshots(ScreenshotService& screenshots, OwnWindows& ownWindows, Scheduler& scheduler)
{
    screenshots_ = &screenshots;
    ownWindows_ = &ownWindows;
    // Only fills a gap: a scheduler already given by hostClipboardPaper() is kept.
    if (!scheduler_)
        scheduler_ = &scheduler;
    if (clipboardPaper_)
        ownWindows.add(clipboardPaper_.get());
}

bool CompanionStandIn::showsScreenshotPaper() const
{
    return clipboardPaper_ && clipboardPaper_->showsScreenshotPaper();
}

void CompanionStandIn::runCapture(CaptureMode mode, ScreenshotDestination destination, bool fromPaper, bool,
                                     bool quickAnnotate)
{
    // Emitted before any check, so listeners hear of requests that are then dropped. It does not
    // mean that a capture has started.
    Q_EMIT captureRequested(mode, quickAnnotate);
    // One run at a time: a request while one is under way is let go.
    if (!screenshots_ || !screenshots_->isIdle())
        return;
    // The parameter hides the member of the same name, hence this->. An annotation session in
    // progress is brought forward instead of a second capture being started.
    if (this->quickAnnotate && this->quickAnnotate->isActive()) {
        this->quickAnnotate->bringPanelToFront();
        return;
    }
    // The paper makes way for the selection.
    screenshotLingerTask_.cancel();
    // Only the window closes; screenshotPaper_ keeps its content. If the run is then cancelled,
    // nothing reopens the paper, since deliverCaptureOutcome() presents nothing for that outcome.
    if (clipboardPaper_ && clipboardPaper_->isOpen()) {
        clipboardPaper_->closePaper();
        if (ownWindows_)
            ownWindows_->noteHidden();
    }
    QPointer<CompanionStandIn> self(this);
    // Without a coordinator, a request to annotate falls through to an ordinary run in the same
    // mode. The coordinator is not given the mode, so callers should ask for annotation with area
    // captures only.
    if (quickAnnotate && this->quickAnnotate) {
        this->quickAnnotate->start(destination, [self, destination, fromPaper](const QuickAnnotateStart& started) {
            if (self)
                self->handleQuickAnnotateStart(started, destination, fromPaper);
        });
        return;
    }
    screenshots_->run(mode, destination, [self, fromPaper](const ScreenshotRunOutcome& outcome) {
        if (self)
            self->deliverCaptureOutcome(outcome, fromPaper);
    });
}

// Turns the coordinator's answer into the same outcomes that an ordinary run delivers, so both
// routes end in deliverCaptureOutcome(). fromPaper is carried along because it decides whether the
// result may linger.
void CompanionStandIn::handleQuickAnnotateStart(const QuickAnnotateStart& started, ScreenshotDestination destination,
                                                bool fromPaper)
{
    using Kind = QuickAnnotateStart::Kind;
    switch (started.kind) {
    case Kind::failed:
        deliverCaptureOutcome(ScreenshotRunOutcome::failed(started.error), fromPaper);
        break;
    case Kind::standard:
        deliverCaptureOutcome(started.run, fromPaper);
        break;
    case Kind::cancelled:
        deliverCaptureOutcome(ScreenshotRunOutcome::cancelled(), fromPaper);
        break;
    case Kind::window: {
        // The user chose a window instead: that runs the ordinary way.
        QPointer<CompanionStandIn> self(this);
        // Queued, so the new run starts from the event loop after the coordinator's callback has
        // returned, not from inside it. By then this object may be gone, so self is checked again.
        QMetaObject::invokeMethod(
            this,
            [self, destination, fromPaper] {
                if (!self || !self->screenshots_)
                    return;
                self->screenshots_->run(CaptureMode::window, destination,
                                        [self, fromPaper](const ScreenshotRunOutcome& outcome) {
                                            if (self)
                                                self->deliverCaptureOutcome(outcome, fromPaper);
                                        });
            },
            Qt::QueuedConnection);
        break;
    }
    case Kind::busy:
    case Kind::annotating:
        // The session owns the screen now; it reports what it does itself.
        break;
    }
}

void CompanionStandIn::deliverCaptureOutcome(const ScreenshotRunOutcome& outcome, bool fromPaper)
{
    Q_EMIT captureOutcomeDelivered(outcome);
    switch (outcome.kind()) {
    case ScreenshotRunOutcome::Kind::captured: {
        recentCaptures_.add(outcome.shot());
        screenshotPaper_.showShot(outcome.shot(), outcome.delivery().message());
        const ScreenshotDelivery& delivery = outcome.delivery();
        // A missing value means that step was not part of the delivery, and it counts as having
        // worked. For example, copied = true with a failed save gives saveWorked = false, so the
        // paper stays up with its message instead of closing by itself.
        const bool copyWorked = !delivery.copied || *delivery.copied;
        const bool saveWorked = !delivery.save || delivery.save->kind != ScreenshotSaveResult::Kind::failed;
        presentCaptureResult(!fromPaper && copyWorked && saveWorked);
        break;
    }
    case ScreenshotRunOutcome::Kind::text:
        screenshotPaper_.setContent(ScreenshotPaperContent::readText(outcome.text()));
        // Clearing the shot matters: copy, save and edit act on it, and an older picture must not
        // be reachable from a paper that shows text.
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
        presentCaptureResult(false);
        break;
    case ScreenshotRunOutcome::Kind::busy:
    case ScreenshotRunOutcome::Kind::cancelled:
        break;
    }
}

void CompanionStandIn::openScreenshotChooser()
{
    // The chooser starts from the saved defaults. Changes made on the paper go into
    // screenshotPaper_, not into the settings.
    screenshotPaper_.beginChoosing(settings_.screenshotDefaultMode(), settings_.screenshotDestination());
    presentCaptureResult(false);
}

// Shows whatever screenshotPaper_ holds, so callers fill it first. Without a window the content
// stays in the model and no timer starts.
void CompanionStandIn::presentCaptureResult(bool lingers)
{
    PaperHostWindow* host = paperHost();
    if (!host)
        return;
    screenshotLingers_ = lingers;
    host->showScreenshotPaper(screenshotPaper_);
    host->screenshotPaper()->setActions(screenshotPaperActions());
    // A result that does not linger must also cancel the old timer, or the previous result's
    // countdown would close this one.
    if (lingers)
        scheduleScreenshotLinger();
    else
        screenshotLingerTask_.cancel();
}

void CompanionStandIn::scheduleScreenshotLinger()
{
    screenshotLingerTask_.cancel();
    if (!scheduler_)
        return;
    QPointer<CompanionStandIn> self(this);
    screenshotLingerTask_ = scheduler_->after(lingerTime, [self] {
        if (!self || !self->showsScreenshotPaper())
            return;
        // While the pointer is over the window, a full new period starts at each check. If the
        // pointer leaves 1 second after a check, the paper therefore closes about 5 seconds later,
        // at the next one.
        if (self->clipboardPaper_->frameGeometry().contains(QCursor::pos())) {
            self->scheduleScreenshotLinger();
            return;
        }
        self->closeScreenshotPaper();
    });
}

void CompanionStandIn::closeScreenshotPaper()
{
    screenshotLingerTask_.cancel();
    // The window is shared with the other papers, so it is closed only while the screenshot paper
    // is the one showing. The shot is dropped in any case, which makes a copy or save still under
    // way find no match.
    if (showsScreenshotPaper())
        clipboardPaper_->closePaper();
    screenshotPaper_.setShot(std::nullopt);
    screenshotPaper_.setPreview(QImage());
}

ScreenshotPaperActions CompanionStandIn::screenshotPaperActions()
{
    QPointer<CompanionStandIn> self(this);
    ScreenshotPaperActions actions;
    actions.capture = [self](CaptureMode mode) {
        if (self)
            self->captureFromPaper(mode);
    };
    actions.setDestination = [self](ScreenshotDestination destination) {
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
    actions.canGoBack = false;
    actions.back = actions.done;
    // The shortcut text is read when the actions are built. presentCaptureResult() builds them
    // anew each time, so a changed shortcut shows at the next result.
    if (shortcuts)
        actions.shortcut = shortcuts->displayText(ShortcutAction::screenshot);
    return actions;
}

void CompanionStandIn::captureFromPaper(CaptureMode mode)
{
    if (!showsScreenshotPaper())
        return;
    const auto& modes = ScreenshotPaperModel::modes;
    screenshotPaper_.setSelectedModeIndex(int(std::find(modes.begin(), modes.end(), mode) - modes.begin()));
    const bool quickAnnotate =
        mode == CaptureMode::area && settings_.screenshotAfterSelection() == ScreenshotAfterSelection::quickAnnotate;
    // Uses the destination picked on the paper, where startCapture() takes the one from the
    // settings.
    runCapture(mode, screenshotPaper_.destination(), true, false, quickAnnotate);
}

void CompanionStandIn::copyFromPaper()
{
    const std::optional<CapturedScreenshot> shot = screenshotPaper_.shot();
    if (!shot || !screenshots_)
        return;
    screenshotLingerTask_.cancel();
    // Restarts the full period so that the paper does not close in the middle of the copy.
    if (screenshotLingers_)
        scheduleScreenshotLinger();
    QPointer<CompanionStandIn> self(this);
    const QUuid id = shot->id;
    screenshots_->copyToClipboard(*shot, [self, id](bool copied) {
        // The copy may finish after the paper was closed or moved on to another picture. Comparing
        // ids keeps the note and the closing timer off a picture they do not belong to.
        if (!self || !self->showsScreenshotPaper() || !self->screenshotPaper_.shot()
            || self->screenshotPaper_.shot()->id != id)
            return;
        if (!copied) {
            self->screenshotPaper_.setNoteText(ScreenshotDelivery{false, std::nullopt}.message());
            return;
        }
        self->screenshotPaper_.setNoteText(copiedFromPaperText());
        // The short copyCloseDelay replaces the linger period, and it also closes a paper that
        // would otherwise have stayed up. The id is compared again because the picture can change
        // during those 700 ms.
        self->screenshotLingerTask_.cancel();
        if (!self->scheduler_)
            return;
        self->screenshotLingerTask_ = self->scheduler_->after(copyCloseDelay, [self, id] {
            if (self && self->showsScreenshotPaper() && self->screenshotPaper_.shot()
                && self->screenshotPaper_.shot()->id == id)
                self->closeScreenshotPaper();
        });
    });
}

void CompanionStandIn::saveFromPaper()
{
    const std::optional<CapturedScreenshot> shot = screenshotPaper_.shot();
    if (!shot || !screenshots_)
        return;
    // The countdown stops for as long as the save takes; the callback starts it again if this
    // result was a lingering one.
    screenshotLingerTask_.cancel();
    QPointer<CompanionStandIn> self(this);
    const CapturedScreenshot saved = *shot;
    screenshots_->saver().save(saved.png, saved.capturedAt, settings_.screenshotSaveLocation(), QString(),
                               [self, saved](ScreenshotSaveResult result) {
                                   if (!self)
                                       return;
                                   const QString message = ScreenshotDelivery{std::nullopt, result}.message();
                                   const bool same = self->showsScreenshotPaper() && self->screenshotPaper_.shot()
                                                     && self->screenshotPaper_.shot()->id == saved.id;
                                   if (same) {
                                       self->screenshotPaper_.setNoteText(message);
                                       if (self->screenshotLingers_)
                                           self->scheduleScreenshotLinger();
                                       return;
                                   }
                                   // The paper has closed or moved on in the meantime. A
                                   // successful save then stays silent, but a failed one brings
                                   // the picture back with its message and leaves it up.
                                   if (result.kind == ScreenshotSaveResult::Kind::failed) {
                                       self->screenshotPaper_.showShot(saved, message);
                                       self->presentCaptureResult(false);
                                   }
                               });
}

void CompanionStandIn::editFromPaper()
{
    const std::optional<CapturedScreenshot> shot = screenshotPaper_.shot();
    if (!shot || !editScreenshot)
        return;
    screenshotLingerTask_.cancel();
    // The editor gets a local copy of the shot, taken before closeScreenshotPaper() clears the one
    // in the model.
    editScreenshot(*shot, false);
    closeScreenshotPaper();
}

// Returns whether the key was taken. Arrow keys are taken even when there is nothing to choose,
// while copy, save and edit are left alone unless a result or text is showing.
bool CompanionStandIn::handleScreenshotPaperKey(const OverlayKeyCommand& command)
{
    using K = OverlayKeyCommand::Kind;
    const ScreenshotPaperContent::Kind content = screenshotPaper_.content().kind;
    const bool choosing = content == ScreenshotPaperContent::Kind::choosing;
    const bool shows = content == ScreenshotPaperContent::Kind::result || content == ScreenshotPaperContent::Kind::text;
    switch (command.kind) {
    case K::escape:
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
    default:
        return false;
    }
}

void CompanionStandIn::showCopiedNotice(const ClipPayload& payload)
{
    // When one of these tests fails, the notice is dropped altogether, signal included. The
    // announcements below always reach noticeRequested().
    if (!settings_.livingNotchEnabled() || !settings_.clipboardShowsCopied() || !isLivingNotchActive())
        return;
    if (quickAnnotate && quickAnnotate->isActive())
        return;
    presentNotchNotice(NotchWorkspaceNotice::copied(payload.kind(), payload.summary()));
}

void CompanionStandIn::showWelcome()
{
    Q_EMIT welcomeShown();
    if (!isAwake())
        setState(CompanionState::idle);
}

void CompanionStandIn::announceKeepAwakeOff()
{
    presentNotchNotice(NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::keepAwakeOff));
}

void CompanionStandIn::announceTimerEnd(int minutes)
{
    presentNotchNotice(NotchWorkspaceNotice::alarm(minutes));
    // With no notch to show the alarm, a sleeping companion is woken instead; one that is awake
    // keeps its state.
    if (!isLivingNotchActive() && !isAwake())
        setState(CompanionState::idle);
}

void CompanionStandIn::announceNetwork(const NetworkNotice& notice)
{
    presentNotchNotice(NotchWorkspaceNotice::network(notice));
}

void CompanionStandIn::presentNotchNotice(const NotchWorkspaceNotice& notice)
{
    if (isLivingNotchActive())
        notchWorkspace_.model().showNotice(notice);
    Q_EMIT noticeRequested(notice);
}

bool CompanionStandIn::openInNotchWorkspace(NotchWorkspaceTab)
{
    return isLivingNotchActive();
}

} // namespace pindle
