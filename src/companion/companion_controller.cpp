#include "companion/companion_controller.h"

#include "annotation/quick_annotate_coordinator.h"
#include "clipboard/clip_payload.h"
#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_service.h"
#include "companion/command_paper_menu.h"
#include "companion/paper_host_window.h"
#include "companion/system_clipboard_returning.h"
#include "settings/app_settings.h"

#include <QCoreApplication>

namespace pindle {

CompanionController::CompanionController(AppSettings& settings, CommandRegistry& commands,
                                         RecentCaptures& recentCaptures, QObject* parent)
    : QObject(parent), settings_(settings), commands_(commands), recentCaptures_(recentCaptures)
{
}

CompanionController::~CompanionController() = default;

bool CompanionController::isAwake() const
{
    return state_ != CompanionState::sleeping && state_ != CompanionState::returningToSleep;
}

void CompanionController::setState(CompanionState state)
{
    if (state_ == state)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

void CompanionController::toggleAwake()
{
    setState(isAwake() ? CompanionState::sleeping : CompanionState::idle);
}

void CompanionController::summon()
{
    toggleAwake();
    Q_EMIT summoned();
}

void CompanionController::openCommandPaper(const std::optional<QString>& query)
{
    Q_EMIT commandPaperRequested(query.value_or(QString()));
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
                    startCapture();
                    break;
                case PaperMode::fileShelf:
                case PaperMode::quickNotes:
                    togglePaper(outcome.paper());
                    break;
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

void CompanionController::hostClipboardPaper(ClipboardHistoryModel& history, ClipboardActionService& actions,
                                             Scheduler& scheduler)
{
    clipboardHistory_ = &history;
    clipboardActions_ = &actions;
    scheduler_ = &scheduler;
    // There is no mascot yet to react to the history: its reactions are dropped.
    history.onReaction = nullptr;
}

void CompanionController::hostQuickNotesPaper(QuickNotesPaperModel& model)
{
    quickNotesPaper_ = &model;
}

void CompanionController::hostFileShelfPaper(FileShelfPaperModel& shelf)
{
    fileShelf_ = &shelf;
    if (clipboardPaper_)
        clipboardPaper_->hostFileShelf(shelf);
}

PaperHostWindow* CompanionController::paperWindow()
{
    if (!clipboardHistory_)
        return nullptr;
    if (!clipboardPaper_) {
        clipboardReturning_ =
            std::make_unique<SystemClipboardReturning>(*clipboardActions_, QCoreApplication::applicationPid());
        ClipboardService* service = &clipboardActions_->service();
        clipboardPaper_ = std::make_unique<PaperHostWindow>(PaperHostWindow::Services{
            *clipboardHistory_, settings_, *scheduler_, *clipboardReturning_, [service] { service->updateRecording(); }});
        if (fileShelf_)
            clipboardPaper_->hostFileShelf(*fileShelf_);
    }
    if (quickNotesPaper_)
        clipboardPaper_->hostQuickNotes(*quickNotesPaper_);
    return clipboardPaper_.get();
}

void CompanionController::openClipboardHistory()
{
    Q_EMIT clipboardHistoryRequested();
    if (PaperHostWindow* window = paperWindow())
        window->toggleClipboardHistory();
}

void CompanionController::togglePaper(PaperMode mode)
{
    Q_EMIT paperToggled(mode);
    if (mode == PaperMode::quickNotes && quickNotesPaper_) {
        if (PaperHostWindow* window = paperWindow())
            window->toggleQuickNotes();
    } else if (mode == PaperMode::fileShelf && fileShelf_) {
        if (PaperHostWindow* window = paperWindow())
            window->toggleFileShelf();
    }
}

void CompanionController::startCapture(std::optional<CaptureMode> mode, std::optional<bool> annotate)
{
    if (annotate.value_or(false))
        mode = CaptureMode::area;
    const CaptureMode resolved = mode.value_or(settings_.screenshotDefaultMode());
    const bool quickAnnotate =
        annotate.value_or(resolved == CaptureMode::area
                          && settings_.screenshotAfterSelection() == ScreenshotAfterSelection::quickAnnotate);
    runCapture(resolved, settings_.screenshotDestination(), settings_.screenshotSaveLocation(),
               settings_.screenshotAfterSelection(), quickAnnotate);
}

void CompanionController::runCapture(CaptureMode mode, ScreenshotDestination, ScreenshotSaveLocation,
                                     ScreenshotAfterSelection, bool quickAnnotate)
{
    Q_EMIT captureRequested(mode, quickAnnotate);
}

void CompanionController::deliverCaptureOutcome(const ScreenshotRunOutcome& outcome, bool)
{
    Q_EMIT captureOutcomeDelivered(outcome);
}

void CompanionController::showCopiedNotice(const ClipPayload& payload)
{
    if (!settings_.livingNotchEnabled() || !settings_.clipboardShowsCopied() || !isLivingNotchActive())
        return;
    if (quickAnnotate && quickAnnotate->session())
        return;
    presentNotchNotice(NotchWorkspaceNotice::copied(payload.kind(), payload.summary()));
}

void CompanionController::showWelcome()
{
    Q_EMIT welcomeShown();
    if (!isAwake())
        setState(CompanionState::idle);
}

void CompanionController::announceKeepAwakeOff()
{
    presentNotchNotice(NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::keepAwakeOff));
}

void CompanionController::announceTimerEnd(int minutes)
{
    presentNotchNotice(NotchWorkspaceNotice::alarm(minutes));
    if (!isLivingNotchActive() && !isAwake())
        setState(CompanionState::idle);
}

void CompanionController::announceNetwork(const NetworkNotice& notice)
{
    presentNotchNotice(NotchWorkspaceNotice::network(notice));
}

void CompanionController::presentNotchNotice(const NotchWorkspaceNotice& notice)
{
    if (isLivingNotchActive())
        notchWorkspace_.model().showNotice(notice);
    Q_EMIT noticeRequested(notice);
}

bool CompanionController::openInNotchWorkspace(NotchWorkspaceTab)
{
    return isLivingNotchActive();
}

} // namespace pindle
