#pragma once

#include "character/character_animator.h"
#include "character/character_choreography.h"
#include "character/choreography_context.h"
#include "character/choreography_timing.h"
#include "character/clipboard_reaction.h"
#include "character/file_catch_outcome.h"
#include "clipboard/clipboard_paper_actions.h"
#include "clipboard/clipboard_returning.h"
#include "clipboard/overlay_key_command.h"
#include "clipboard/paste_environment.h"
#include "commands/command_id.h"
#include "commands/paper_mode.h"
#include "companion/companion_layout.h"
#include "companion/companion_panel.h"
#include "companion/companion_pointer.h"
#include "companion/companion_state.h"
#include "companion/notepad_model.h"
#include "livingnotch/living_notch_companion.h"
#include "livingnotch/living_notch_controller.h"
#include "platform/desktop_coordinates.h"
#include "platform/scheduler.h"
#include "screenshots/captured_screenshot.h"
#include "screenshots/screenshot_paper_model.h"
#include "screenshots/screenshot_run_outcome.h"
#include "settings/screenshot_settings.h"
#include "system/display_layout.h"
#include "system/display_stage.h"
#include "system/drag_tracker.h"
#include "system/pointer_monitor.h"
#include "workspace/notch_workspace_controller.h"
#include "workspace/notch_workspace_notice.h"
#include "workspace/notch_workspace_tab.h"

#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pindle {

class AppSettings;
class ClipboardActionService;
class ClipboardHistoryModel;
class ClipEntry;
class ClipPayload;
class CommandRegistry;
class FileShelfPaperModel;
class FrameClock;
class NetworkNotice;
class OwnWindows;
class QuickAnnotateCoordinator;
struct QuickAnnotateStart;
class QuickNotesPaperModel;
class RecentCaptures;
class RestingPositionStore;
class ScreenshotService;
class ShortcutRegistry;
class ScreenChangeMonitor;

// The one object behind the desktop companion: the paperclip on its overlay
// panel, its state machine, the papers it holds and where it stands. The rest
// of the program asks for the companion through its entry points (summon,
// command paper, clipboard history, shelf and notes papers, captures and the
// notch notices); each request becomes an event of the state machine, and an
// accepted event runs `applyState`, which plays the mascot's choreography and
// shows, moves or hides the panel. Timed follow-ups are waits on the
// scheduler that every transition cancels; callbacks that reach back in hold
// the controller weakly. Main thread only.
class CompanionController : public QObject, public LivingNotchCompanion
{
    Q_OBJECT
public:
    // What the controller stands on. The models and services of the papers
    // may be missing (the paper then opens empty, its actions do nothing).
    struct Services
    {
        AppSettings& settings;
        CommandRegistry& commands;
        RecentCaptures& recentCaptures;
        RestingPositionStore& restingStore;
        Scheduler& scheduler;
        // Drives the mascot's animator.
        FrameClock& frameClock;
        // Makes the overlay panel on first use.
        CompanionPanelFactory panelFactory;
        ClipboardHistoryModel* clipboard = nullptr;
        ClipboardActionService* clipboardActions = nullptr;
        ScreenshotService* screenshots = nullptr;
        // Our own windows, kept out of captures.
        OwnWindows* ownWindows = nullptr;
        FileShelfPaperModel* fileShelf = nullptr;
        QuickNotesPaperModel* quickNotes = nullptr;
        ChoreographyTiming timing = ChoreographyTiming::standard();
        // The screens as they are now; by default the running application's.
        std::function<DisplayLayout()> displays;
        // Where the pointer is now (desktop points); by default the cursor.
        std::function<DesktopPoint()> pointerLocation;
        // Whether the desktop asks for reduced motion, read each time a
        // choreography is built; by default the desktop's setting.
        std::function<bool()> reduceMotion;
        // Drives the notch workspace's animations; by default a clock of
        // the display's own refresh, which a living notch moves onto the
        // frames of the screen it shows the workspace on.
        FrameClock* workspaceClock = nullptr;
    };

    // How the open clipboard paper was opened and where its pastes go.
    struct ClipboardSession
    {
        bool openedFromCommands = false; // closing returns to the command paper
        bool returnsToSleep = false;     // the mascot was asleep and goes back when the paper closes
        std::optional<PasteTarget> pasteTarget; // the app in front when the paper opened
        bool handsOver = false;          // the mascot hands the clip over as the paper goes away

        friend bool operator==(const ClipboardSession&, const ClipboardSession&) = default;
    };

    // How the open screenshot paper behaves.
    struct ScreenshotSession
    {
        bool openedFromCommands = false;
        bool returnsToSleep = false;
        bool lingers = false; // closes by itself unless the pointer rests on it
        bool handsOver = false;

        friend bool operator==(const ScreenshotSession&, const ScreenshotSession&) = default;
    };

    // A pointer sample of a mascot drag.
    using DragSample = CompanionPointer::DragSample;
    using FileDropTarget = CompanionPointer::FileDropTarget;
    using Event = CompanionStateMachine::Event;

    explicit CompanionController(Services services, QObject* parent = nullptr);
    ~CompanionController() override;

    // ---- Observed values (signals only on change) ----
    CompanionState state() const { return state_; }
    // True in every state but sleeping and returning to sleep.
    bool isAwake() const
    {
        return state_ != CompanionState::sleeping && state_ != CompanionState::returningToSleep;
    }
    const std::optional<DisplayStage>& stage() const { return stage_; }
    QPointF characterCenter() const { return characterCenter_; }
    const std::optional<CompanionLayout::PaperPlacement>& paperPlacement() const { return paperPlacement_; }
    const std::optional<CompanionLayout::PaperPlacement>& expandedPaperPlacement() const
    {
        return expandedPaperPlacement_;
    }
    PaperMode paperMode() const { return paperMode_; }
    const ClipboardSession& clipboardSession() const { return clipboardSession_; }
    bool isPastingInPlace() const { return isPastingInPlace_; }
    const ScreenshotSession& screenshotSession() const { return screenshotSession_; }
    const std::optional<FileDropTarget>& fileDropTarget() const { return fileDropTarget_; }
    QPointF fileDragDirection() const { return fileDragDirection_; }
    bool isBracingForFile() const { return isBracingForFile_; }
    bool isCatchingDrop() const { return isCatchingDrop_; }
    const std::optional<FileCatchOutcome>& pendingCatch() const { return pendingCatch_; }

    void setState(CompanionState state);
    void setStage(const std::optional<DisplayStage>& stage);
    void setCharacterCenter(QPointF centre);
    void setPaperPlacement(const std::optional<CompanionLayout::PaperPlacement>& placement);
    void setExpandedPaperPlacement(const std::optional<CompanionLayout::PaperPlacement>& placement);
    void setPaperMode(PaperMode mode);
    void setClipboardSession(const ClipboardSession& session);
    void setPastingInPlace(bool pasting);
    void setScreenshotSession(const ScreenshotSession& session);
    // Runs the bracing rules on every write, also when the value is the same.
    void setFileDropTarget(const std::optional<FileDropTarget>& target);
    void setFileDragDirection(QPointF direction);
    void setBracingForFile(bool bracing);
    void setCatchingDrop(bool catching);
    void setPendingCatch(const std::optional<FileCatchOutcome>& outcome);

    // ---- What it owns and is given ----
    CharacterAnimator& animator() { return animator_; }
    NotepadModel& notepad() { return notepad_; }
    ScreenshotPaperModel& screenshotPaper() { return screenshotPaper_; }
    NotchWorkspaceController& notchWorkspace() override { return notchWorkspace_; }
    RecentCaptures& recentCaptures() const { return services_.recentCaptures; }
    ClipboardHistoryModel* clipboard() const { return services_.clipboard; }
    FileShelfPaperModel* fileShelf() const override { return services_.fileShelf; }
    QuickNotesPaperModel* quickNotes() const { return services_.quickNotes; }
    const ChoreographyTiming& timing() const { return services_.timing; }
    const CompanionStateMachine& machine() const { return machine_; }
    // The overlay panel, once made.
    CompanionPanel* panel() const { return panel_.get(); }
    // Makes the panel on first use; none without a panel factory.
    CompanionPanel* ensurePanel();

    // Set by the living notch: whether it shows on at least one display, and
    // the notch itself (held weakly).
    bool livingNotchActive() const { return livingNotchActive_; }
    void setLivingNotchActive(bool active) override { livingNotchActive_ = active; }
    LivingNotchController* livingNotch() const { return livingNotch_; }
    void setLivingNotch(LivingNotchController* notch) override { livingNotch_ = notch; }
    LivingNotchPresence notchPresence() const override;
    QMetaObject::Connection observePresence(QObject* context, std::function<void()> changed) override;
    uint32_t companionWindowId() const override;
    // Whether the living notch is switched on and showing.
    bool isLivingNotchActive() const;

    // Set by the composition root after construction.
    ShortcutRegistry* shortcuts = nullptr;
    QuickAnnotateCoordinator* quickAnnotate = nullptr;
    // How the editor took a shot it was asked to open: it shows it, the user
    // kept the editor's own work instead, or it is waiting for the answer to
    // a question of its own and opened nothing.
    enum class EditorAnswer { opened, kept, busy };
    // Opens the annotation editor on a shot; the flag asks it to decode the
    // picture afresh from its PNG bytes. The answer may come later, or never.
    std::function<void(const CapturedScreenshot&, bool decodeAfresh, std::function<void(EditorAnswer)> answered)>
        editScreenshot;

    // ---- Entry points ----
    // The only way events enter: the machine decides, `applyState` acts.
    void send(Event event);
    void summon();
    void toggleAwake();
    // The command paper, or with a command, the command paper showing it
    // ("timer", "keep-awake"); a second press puts the paper away.
    void openCommandPaper(std::optional<CommandID> focus = std::nullopt);
    void openClipboardHistory();
    // The shelf or notes paper (other modes are ignored).
    void togglePaper(PaperMode mode);
    // A missing mode is the default one; annotating forces an area capture;
    // a missing choice annotates area captures when the settings say so.
    void startCapture(std::optional<CaptureMode> mode = std::nullopt, std::optional<bool> quickAnnotate = std::nullopt);
    bool openInNotchWorkspace(NotchWorkspaceTab tab);
    void announceTimerEnd(int minutes);
    void announceNetwork(const NetworkNotice& notice);
    // A command's note that the command paper still shows gives way to what
    // came of the command (a measurement that ended); a paper that moved on
    // is left as it is.
    void followUpNote(const QString& shown, const QString& next, const QString& details = {});
    void showCopiedNotice(const ClipPayload& payload);
    void presentNotchNotice(const NotchWorkspaceNotice& notice);
    void showWelcome();
    void announceKeepAwakeOff();
    // A clipboard reaction; `outsidePaper`: it may also play on the idle
    // mascot when the clipboard paper is not open.
    void reactToClipboard(CharacterChoreography::ClipboardReaction reaction, bool outsidePaper);

    static NotchWorkspaceTab tabForPaper(PaperMode mode);

    // ---- Placement ----
    QRectF paperArea() const;
    ChoreographyGeometry choreographyGeometry() const;
    ChoreographyContext choreographyContext() const;
    QPointF displayedCharacterCenter() const;
    std::optional<PlacementResolver::Resolution> resolvePlacement() const;
    bool showCompanion(bool withPaper);
    void handleScreenChange();
    bool isAsleepOrTransitioning() const;
    // The open paper's frame; none outside `notepad`.
    std::optional<QRectF> visiblePaperFrame() const;

    // ---- Transitions ----
    void applyState(CompanionState newState, CompanionState previous);
    void playChoreography(const CharacterChoreography::Steps& steps, AnimationPriority priority,
                          std::optional<Event> followUp = std::nullopt);
    void schedulePhase(Event event, Scheduler::Duration delay);
    // How long `working` lasts.
    static constexpr Scheduler::Duration workDuration{1600};

    // ---- Commands, papers and reactions ----
    bool isAwayFromPointerDisplay() const;
    enum class NotchRequest { paper, capture, workspaceExpansion };
    bool routesToNotch(NotchRequest request) const;
    // Sends the workspace where the living notch's route leads (with no
    // request: the pointer's display, the last chosen one, or a fallback):
    // route leaves an expanded workspace where it is, move takes it along.
    void routeNotchWorkspace();
    void moveNotchWorkspace();
    bool openCommandsInWorkspace(const std::optional<CommandID>& focus);
    void wakeForCommands(const std::optional<CommandID>& focus);
    void openCommandsAfterWake();
    void runCommand(const CommandID& command);
    void switchToClipboardPaper(bool presenting);
    void switchToScreenshotPaper();
    void switchToShelfPaper(bool prepare);
    void switchToNotesPaper();
    void returnToCommandPaper();
    void clipboardBack();
    void reopenPaper();
    bool takeOverFromWorkspace();
    void handPaperToWorkspace();
    void expandNotchWorkspace() override;
    // The workspace's callbacks to the companion, each holding it weakly.
    void installWorkspaceCallbacks();
    void playClipboardDelivery(const CharacterChoreography::Steps& steps,
                               std::optional<CharacterPose> startPose = std::nullopt);
    // A key command from the panel, offered to the open paper; true when
    // consumed.
    bool handleKeyCommand(const OverlayKeyCommand& command);
    bool handleCommandPaperKey(const OverlayKeyCommand& command);
    // The panel lost the keyboard: the paper closes unless a paste into the
    // app in front is under way.
    void resignKey();
    // A key nothing took: a shown capture result goes away; without a paper
    // the panel gives the keyboard back.
    void unhandledKeyDown();

    // ---- Shelf and notes papers ----
    void addShelfFiles();
    void revealShelfItem(const QUuid& id);
    void removeShelfItem(const QUuid& id);
    void clearShelf();
    void shelfBack();
    void notesBack();
    void notesCloseTask();
    bool handleShelfPaperKey(const OverlayKeyCommand& command);
    bool handleNotesPaperKey(const OverlayKeyCommand& command);
    // The shelf paper's capacity.
    static constexpr int shelfCapacity = 50;

    // ---- Pointer, drag and drop ----
    void pointerMoved(DesktopPoint point);
    void updateClickThrough();
    void updatePointerGaze(DesktopPoint point);
    bool characterMouseDown(DesktopPoint point);
    void characterMouseDragged(DesktopPoint point);
    void characterMouseUp();
    void dragMascot(DesktopPoint point, QPointF grabOffset);
    void recordDragSample(DesktopPoint point);
    void landAfterDrag();
    void travel(QPointF rest, std::function<void()> completion = {});
    std::optional<FileDropTarget> dropTarget(DesktopPoint point) const;
    std::optional<Qt::DropAction> fileDragUpdated(Qt::DropActions allowed, DesktopPoint point);
    void fileDragEnded();
    bool fileDrop(const QList<QUrl>& urls, DesktopPoint point);
    void showCatch(std::optional<FileCatchOutcome> outcome);
    const std::optional<DragTracker>& dragTracker() const { return dragTracker_; }

    // ===================================================================
    // ---- Clipboard and screenshot sessions ----
    // (companion_controller_clipboard.cpp, companion_controller_screenshot.cpp)
    // ===================================================================

    // Clipboard paper: choosing an entry copies it back, and with `paste`
    // pastes it into the app that was in front; `keepOpen` keeps the paper.
    void chooseClip(const ClipEntry& entry, bool paste, bool keepOpen);
    void useClip(const ClipEntry& entry);
    void copyClip(const ClipEntry& entry);
    void pasteClip(const ClipEntry& entry);
    void pasteKeepingOpen();
    void pasteAndClose();
    // Whether a paste into `target` may go ahead; if not, the paper says why.
    bool canPasteInto(ClipboardReturning& returning, const std::optional<PasteTarget>& target);
    void closeAfterCopy();
    void startClipboardRecording();
    void toggleClipboardPause();
    bool handleClipboardPaperKey(const OverlayKeyCommand& command);
    // How long before and after posting the paste keys.
    static constexpr Scheduler::Duration pasteSettleDelay{150};
    // The clipboard paper's closures, each holding the controller weakly.
    ClipboardPaperActions clipboardPaperActions();
    // How chosen clips go back: by default over the clipboard's action
    // service (made on first use); tests hand in a fake. Not owned.
    void setClipboardReturning(ClipboardReturning* returning) { clipboardReturning_.set(returning); }
    ClipboardReturning* clipboardReturning();
    // Whether the paper's focused text field has selected text: Ctrl+C then
    // copies that text, not the entry. Set by whoever shows the paper.
    std::function<bool()> paperFieldHasSelection;

    // Screenshots: starts one run unless one is under way. `fromPaper`:
    // started on the screenshot paper, so its result never lingers;
    // `fromNotch`: the result goes to the notch.
    void runCapture(CaptureMode mode, ScreenshotDestination destination, bool fromPaper, bool fromNotch,
                    bool quickAnnotate);
    // A capture the notch workspace asked for.
    void captureFromWorkspace(CaptureMode mode);
    // Puts a run's outcome on the screenshot paper or into the notch.
    void deliverCaptureOutcome(const ScreenshotRunOutcome& outcome, bool fromPaper);
    bool isQuickAnnotateActive() const override;
    void presentCaptureResult(bool lingers);
    // A copy, save or edit of `shot` from the paper did not happen: the
    // paper says why, and comes back with the shot if it went away.
    void tellPaperProblem(const CapturedScreenshot& shot, const QString& message);
    // Ctrl+S or Ctrl+E on a paper without a picture (recognised text).
    void sayNoPicture();
    void acknowledgeCapture();
    void scheduleScreenshotLinger();
    void animateScreenshotPaper(std::optional<CharacterPose> basePose);
    // The idle mascot notices a capture starting.
    void noticeCapture();
    // Where a result goes when nothing decided it: the notch when it is in
    // use and the companion sleeps or stands on another display.
    PresentationLocation resultLocation() const;
    bool presentInNotch();
    void openScreenshotPaperOnCompanion(bool lingers);
    // The quick-annotate choice for a mode.
    bool quickAnnotateChoice(CaptureMode mode) const;
    void handleQuickAnnotateStart(const QuickAnnotateStart& start, ScreenshotDestination destination,
                                  bool fromPaper);
    // Whether the pointer is on the companion's display.
    bool pointerOnCompanionDisplay() const;
    bool showsScreenshotPaper() const;
    // The screenshot paper is open and shows the shot with that id.
    bool showsShot(const QUuid& id) const;

    ScreenshotPaperActions screenshotPaperActions();
    bool handleScreenshotPaperKey(const OverlayKeyCommand& command);
    void captureFromPaper(CaptureMode mode);
    void copyFromPaper();
    void saveFromPaper();
    void editFromPaper();
    void screenshotBack();
    // Gives up key focus and puts the paper away.
    void closeScreenshotPaper();
    // A save from the paper is waiting for its answer (the save panel may
    // have the keyboard meanwhile: the paper is not to close for that).
    bool isSavingFromPaper() const { return savingFromPaper_; }
    // How long a result stays up by itself, renewed while the pointer rests on it.
    static constexpr Scheduler::Duration lingerTime{6000};
    // From a copy on the paper to the paper going away.
    static constexpr Scheduler::Duration copyCloseDelay{700};
    static QString copiedFromPaperText() { return QStringLiteral("✓ Copied! Press Ctrl+V to paste it."); }
    // Why Ctrl+S or Ctrl+E did nothing, said on the paper.
    static QString noPictureText()
    {
        return QStringLiteral("Only text was read here: there's no picture to save or edit.");
    }
    static QString editorMissingText() { return QStringLiteral("The editor isn't available."); }
    static QString editorBusyText()
    {
        return QStringLiteral("The editor is waiting for an answer to its question. Answer it, then try again.");
    }

private:
    bool showsClipboardPaper() const;
    bool pastesByDefault() const;
    // Keeps a wait that nothing cancels until it has run.
    void keepTask(WaitHandle task) { keptTasks_.keep(std::move(task)); }

    ClipboardReturningChoice clipboardReturning_;
    KeptTasks keptTasks_;
    bool savingFromPaper_ = false;

public:
    // ---- end of the sessions' section ----

Q_SIGNALS:
    void stateChanged();
    void stageChanged();
    void characterCenterChanged();
    void paperPlacementChanged();
    void expandedPaperPlacementChanged();
    void paperModeChanged();
    void clipboardSessionChanged();
    void isPastingInPlaceChanged();
    void screenshotSessionChanged();
    void fileDropTargetChanged();
    void fileDragDirectionChanged();
    void isBracingForFileChanged();
    void isCatchingDropChanged();
    void pendingCatchChanged();

    // What was asked of the companion, for whoever shows it elsewhere too
    // (the tray, while there is no notch to show notices in).
    void summoned();
    void commandPaperRequested(const std::optional<pindle::CommandID>& focus);
    void clipboardHistoryRequested();
    void paperToggled(pindle::PaperMode mode);
    void captureRequested(pindle::CaptureMode mode, bool quickAnnotate);
    void captureOutcomeDelivered(const pindle::ScreenshotRunOutcome& outcome);
    // A notice for the notch, also when the notch is not showing.
    void noticePresented(const pindle::NotchWorkspaceNotice& notice);

private:
    bool reduceMotion() const;
    DisplayLayout displays() const;
    DesktopPoint pointerLocation() const;
    QPointF toStage(DesktopPoint point) const;
    double topInset() const;
    // The placements for the current centre; each written only on change.
    void placePapers();
    std::optional<CompanionLayout::PaperPlacement> placementFor(PaperMode mode) const;
    // The side of the open paper's placement (expanded papers or normal).
    bool paperOpensToLeading(PaperMode mode) const;
    // Gives up key focus when the panel has it, staying visible.
    void giveUpKeyFocus();
    void pushScene();
    void installPanelEvents(CompanionPanel& panel);
    void startPointerMonitor();
    void prepareShelfPaper();
    void settleAfterWaking();
    void openPaper(CompanionState previous);
    void closePaper();
    void grab(CompanionState previous);
    void fallAsleep();
    void asleep();
    // Plays steps from the current base pose, under the player rules of
    // playChoreography, with an optional completion.
    void play(const CharacterChoreography::Steps& steps, AnimationPriority priority,
              std::function<void(bool finished)> completion);
    // Plays only when nothing but an idle-priority timeline runs.
    bool playIfIdle(const CharacterChoreography::Steps& steps);
    double mediaTime() const;

    Services services_;
    CompanionStateMachine machine_;
    // Observed values.
    CompanionState state_ = CompanionState::sleeping;
    std::optional<DisplayStage> stage_;
    QPointF characterCenter_;
    std::optional<CompanionLayout::PaperPlacement> paperPlacement_;
    std::optional<CompanionLayout::PaperPlacement> expandedPaperPlacement_;
    PaperMode paperMode_ = PaperMode::commands;
    ClipboardSession clipboardSession_;
    bool isPastingInPlace_ = false;
    ScreenshotSession screenshotSession_;
    std::optional<FileDropTarget> fileDropTarget_;
    QPointF fileDragDirection_{-0.8, -0.6};
    bool isBracingForFile_ = false;
    bool isCatchingDrop_ = false;
    std::optional<FileCatchOutcome> pendingCatch_;

    CharacterAnimator animator_;
    NotepadModel notepad_;
    ScreenshotPaperModel screenshotPaper_;
    struct OwnWorkspaceClock;
    std::unique_ptr<OwnWorkspaceClock> ownWorkspaceClock_;
    NotchWorkspaceController notchWorkspace_;
    bool livingNotchActive_ = false;
    QPointer<LivingNotchController> livingNotch_;
    std::optional<PresentationLocation> captureDestination_;
    // The notch display chosen for a result that goes to the notch.
    std::optional<NotchRoute> captureRoute_;
    WaitHandle phaseTask_;
    bool paperClosesForCapture_ = false;
    WaitHandle screenshotLingerTask_;
    bool vanishesOnSleep_ = false;
    bool wakesAgainWhereThePointerIs_ = false;
    std::optional<CharacterChoreography::ClipboardReaction> pendingReaction_;
    ScreenChangeMonitor* screenObserver_ = nullptr;
    PointerMonitor pointerMonitor_;
    std::optional<DragTracker> dragTracker_;
    std::optional<DragSample> lastDragSample_;
    bool opensCommandsAfterWake_ = false;
    std::optional<CommandID> commandFocusAfterWake_;
    bool directPaperReturnsToSleep_ = false;
    std::optional<QPointF> pendingRest_;
    std::unique_ptr<CompanionPanel> panel_;
    // The re-wake after a sleep, on the pointer's display.
    WaitHandle rewakeTask_;
    // Where the panel last took the mouse.
    QPainterPath mouseShape_;
};

} // namespace pindle
