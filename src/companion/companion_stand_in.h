#pragma once

#include "commands/paper_mode.h"
#include "companion/companion_state.h"
#include "platform/scheduler.h"
#include "screenshots/captured_screenshot.h"
#include "screenshots/screenshot_paper_model.h"
#include "screenshots/screenshot_run_outcome.h"
#include "settings/screenshot_settings.h"
#include "workspace/notch_workspace_controller.h"
#include "workspace/notch_workspace_notice.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class AppSettings;
class ClipboardActionService;
class ClipboardHistoryModel;
class FileShelfPaperModel;
class PaperHostWindow;
class Scheduler;
class SystemClipboardReturning;
class ClipPayload;
class CommandPaperMenu;
class CommandRegistry;
class QuickAnnotateCoordinator;
struct QuickAnnotateStart;
class OwnWindows;
class QuickNotesPaperModel;
class RecentCaptures;
class ScreenshotService;
class ShortcutRegistry;
struct OverlayKeyCommand;


// Stands in for the companion until the mascot's controller and panel are
// wired in: there is no mascot on screen. Its state flips between asleep and
// awake, its command paper is a pop-up menu of the commands, its papers open
// in a small window of their own, and everything else it would show
// (captures, notices) is reported through its signals.
class CompanionStandIn : public QObject
{
    Q_OBJECT
public:
    CompanionStandIn(AppSettings& settings, CommandRegistry& commands, RecentCaptures& recentCaptures,
                        QObject* parent = nullptr);
    ~CompanionStandIn() override;

    CompanionState state() const { return state_; }
    // True in every state but sleeping and returning to sleep.
    bool isAwake() const;

    void toggleAwake();
    void summon();
    void openCommandPaper(const std::optional<QString>& query = std::nullopt);
    void openClipboardHistory();
    void togglePaper(PaperMode mode);
    // A missing mode is the default mode; annotating forces an area capture;
    // a missing choice annotates area captures when the settings say so.
    void startCapture(std::optional<CaptureMode> mode = std::nullopt, std::optional<bool> annotate = std::nullopt);
    // Starts one run unless one is under way. `fromPaper`: started on the
    // screenshot paper, so its result never lingers; `fromNotch`: the result
    // goes to the notch; `quickAnnotate`: the area is marked up in place.
    void runCapture(CaptureMode mode, ScreenshotDestination destination, bool fromPaper, bool fromNotch,
                    bool quickAnnotate);
    // Puts a run's outcome on the screenshot paper (and a capture into the
    // recent captures).
    void deliverCaptureOutcome(const ScreenshotRunOutcome& outcome, bool fromPaper);

    // The screenshot stack the companion runs, and our windows to keep out
    // of the pictures.
    void hostScreenshots(ScreenshotService& screenshots, OwnWindows& ownWindows, Scheduler& scheduler);
    ScreenshotPaperModel& screenshotPaper() { return screenshotPaper_; }
    ScreenshotPaperActions screenshotPaperActions();
    // The screenshot paper as a chooser of what to capture and where it goes
    // (the command paper's Screenshot).
    void openScreenshotChooser();
    bool handleScreenshotPaperKey(const OverlayKeyCommand& command);
    // Whether the screenshot paper is up.
    bool showsScreenshotPaper() const;
    // How long a result stays up by itself, renewed while the pointer rests on it.
    static constexpr std::chrono::milliseconds lingerTime{6000};
    static constexpr std::chrono::milliseconds copyCloseDelay{700};
    static QString copiedFromPaperText() { return QStringLiteral("✓ Copied! Press Ctrl+V to paste it."); }
    // A clip was just recorded: the notch says so when it is on and copies
    // are to be shown.
    void showCopiedNotice(const ClipPayload& payload);
    void showWelcome();
    void announceKeepAwakeOff();
    void announceTimerEnd(int minutes);
    void announceNetwork(const NetworkNotice& notice);
    void presentNotchNotice(const NotchWorkspaceNotice& notice);
    // Opens the notch workspace at a tab when the living notch is active.
    bool openInNotchWorkspace(NotchWorkspaceTab tab);
    // Whether the living notch is on and showing; never, until it exists.
    bool isLivingNotchActive() const { return false; }

    NotchWorkspaceController& notchWorkspace() { return notchWorkspace_; }
    RecentCaptures& recentCaptures() const { return recentCaptures_; }

    // The clipboard history the companion shows on its paper, and how it gives
    // clips back. Until the companion holds papers itself, the paper opens
    // in a small window of its own at the top of the screen.
    void hostClipboardPaper(ClipboardHistoryModel& history, ClipboardActionService& actions, Scheduler& scheduler);
    // The quick-notes paper, on the same window's sheet.
    void hostQuickNotesPaper(QuickNotesPaperModel& model);
    // That window, once opened.
    PaperHostWindow* clipboardPaper() const { return clipboardPaper_.get(); }
    // The file shelf paper, held by the same window.
    void hostFileShelfPaper(FileShelfPaperModel& shelf);

    // Set by the composition root.
    std::function<void(const CapturedScreenshot&, bool decodeAfresh)> editScreenshot;
    QuickAnnotateCoordinator* quickAnnotate = nullptr;
    ShortcutRegistry* shortcuts = nullptr;

Q_SIGNALS:
    void stateChanged();
    void summoned();
    void commandPaperRequested(const QString& query);
    void clipboardHistoryRequested();
    void paperToggled(pindle::PaperMode mode);
    void captureRequested(pindle::CaptureMode mode, bool quickAnnotate);
    void captureOutcomeDelivered(const pindle::ScreenshotRunOutcome& outcome);
    void welcomeShown();
    // What the notch would show.
    void noticeRequested(const pindle::NotchWorkspaceNotice& notice);
    // A command's sentence on the command paper.
    void noteShown(const QString& note);

private:
    void setState(CompanionState state);
    void handleQuickAnnotateStart(const QuickAnnotateStart& started, ScreenshotDestination destination,
                                  bool fromPaper);
    // The paper window, made on first use; none before the clipboard paper
    // is hosted.
    PaperHostWindow* paperHost();
    void presentCaptureResult(bool lingers);
    void scheduleScreenshotLinger();
    void closeScreenshotPaper();
    void copyFromPaper();
    void saveFromPaper();
    void editFromPaper();
    void captureFromPaper(CaptureMode mode);

    AppSettings& settings_;
    CommandRegistry& commands_;
    RecentCaptures& recentCaptures_;
    NotchWorkspaceController notchWorkspace_;
    std::unique_ptr<CommandPaperMenu> commandPaper_;
    ClipboardHistoryModel* clipboardHistory_ = nullptr;
    FileShelfPaperModel* fileShelf_ = nullptr;
    ClipboardActionService* clipboardActions_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    std::unique_ptr<SystemClipboardReturning> clipboardReturning_;
    std::unique_ptr<PaperHostWindow> clipboardPaper_;
    QuickNotesPaperModel* quickNotesPaper_ = nullptr;
    CompanionState state_ = CompanionState::sleeping;
    ScreenshotService* screenshots_ = nullptr;
    OwnWindows* ownWindows_ = nullptr;
    ScreenshotPaperModel screenshotPaper_;
    bool screenshotLingers_ = false;
    WaitHandle screenshotLingerTask_;
};

} // namespace pindle
