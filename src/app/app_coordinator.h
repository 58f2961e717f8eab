#pragma once

#include "agents/agent_announcement.h"
#include "clipboard/frontmost_app_tracking.h"
#include "clipboard/paste_environment.h"
#include "clipboard/pasteboard_access.h"
#include "companion/companion_panel.h"
#include "commands/command_outcome.h"
#include "platform/alert_sound_playing.h"
#include "platform/clock.h"
#include "platform/power_inhibiting.h"
#include "platform/scheduler.h"
#include "platform/speed_test_measuring.h"
#include "platform/user_defaults.h"
#include "settings/hot_key_registering.h"
#include "settings/shortcut_key_monitoring.h"
#include "settings/shortcut_action.h"
#include "system/caps_lock_monitor.h"
#include "system/network_monitor.h"
#include "system/screen_color_picker.h"
#include "windows/onboarding_model.h"
#include "windows/settings_services.h"
#include "windows/settings_tab.h"
#include "workspace/notch_live_activity.h"
#include "workspace/notch_workspace_notice.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace pindle {

class ActivationPolicy;
class AgentCenter;
class AnnotationEditorCoordinator;
class AppSettings;
class AppUpdater;
class BookmarkedScreenshotFolder;
class ClipboardActionService;
class ClipboardHistoryModel;
class ClipboardServiceHistory;
class ClipboardService;
class CommandRegistry;
class CompanionController;
class CompanionPaper;
class CountdownTimer;
class FrameClock;
class FileShelfPaperModel;
class FileShelfService;
class GlobalHotKeyService;
class KeepAwake;
class LivingNotchController;
class OnboardingWindowController;
class PrompterController;
class InPlaceAnnotationPresenting;
class QuickAnnotateCoordinator;
class QuickNotesPaperModel;
class QuickNotesService;
class RecentCaptures;
class RestingPositionStore;
class ScreenshotService;
class ScreenshotStack;
class ScreenshotClipboard;
class SettingsWindowController;
class ShortcutRecorder;
class ShortcutRegistry;
class SpeedTest;

// The composition root: builds every long-lived service in a fixed order,
// owns it for the life of the process and wires the services together. Its
// methods are the feature actions behind commands, shortcuts and the menu,
// the launch step and the window actions. Nothing is started while it is
// built; the launch step starts what needs starting. Main thread only.
class AppCoordinator : public QObject
{
    Q_OBJECT
public:
    // What the coordinator is built over. Tests hand in fakes; anything left
    // empty is the system's own.
    struct Environment
    {
        std::unique_ptr<UserDefaults> defaults;
        std::unique_ptr<Scheduler> scheduler;
        Clock clock;
        QString dataFolder;     // where Pindle keeps its own files
        // Where the text of notes that could not be saved goes when the data
        // folder takes nothing (a full or read-only home); none when empty.
        QString spareFolder;
        QString homeFolder;     // where the coding agents' files are; $HOME when empty
        QString agentSocket;    // the agents' socket file; the one the relay uses when empty
        QString executablePath; // what agents' hooks run; this program when empty
        std::unique_ptr<PowerInhibiting> powerInhibitor;
        NetworkMonitor::PathMonitorFactory pathMonitor;
        std::unique_ptr<SpeedTestMeasuring> speedTestMeasuring;
        // The Caps Lock state, and how its switch is heard of; the X
        // server's when the reader is empty (then polled without watching).
        CapsLockMonitor::Read capsLockReader;
        std::unique_ptr<CapsLockWatching> capsLockWatching;
        std::unique_ptr<AlertSoundPlaying> alertSounds;
        // The global hot keys; X11 key grabs when empty, whose presses then
        // reach handleShortcut.
        std::unique_ptr<HotKeyRegistering> hotKeys;
        // Where a new shortcut is typed; the program's own windows when empty.
        std::unique_ptr<ShortcutKeyMonitoring> shortcutKeyMonitor;
        // The clipboard, the app in front and pasting into it; the X11 ones
        // when empty.
        std::unique_ptr<PasteboardAccess> pasteboard;
        std::unique_ptr<FrontmostAppTracking> apps;
        std::unique_ptr<PasteEnvironment> pasteEnvironment;
        // How the user picks a colour on the screen; the system's picker when
        // empty.
        ScreenColorPicker::Sample colourSample;
        // Makes the companion's window; the X11 overlay when empty. A factory
        // that makes nothing keeps the companion off screen.
        CompanionPanelFactory companionPanel;
        // What drives the mascot's animations; the display's refresh when
        // empty.
        std::unique_ptr<FrameClock> frameClock;
        // Under a test runner the launch step does nothing; a test that wants
        // to see it run turns this off.
        bool honourTestGuard = true;
    };

    explicit AppCoordinator(Environment environment);
    ~AppCoordinator() override;

    // The real environment: the settings file, QTimer waits and the wall clock.
    static std::unique_ptr<AppCoordinator> makeForSystem();
    // That environment, for a caller that changes a part of it first.
    static Environment systemEnvironment();

    UserDefaults& defaults() const { return *environment_.defaults; }
    Scheduler& scheduler() const { return *environment_.scheduler; }
    const Clock& clock() const { return environment_.clock; }
    const QString& dataFolder() const { return environment_.dataFolder; }

    // What went wrong while starting that the user must hear about once (a
    // settings file that could not be read); empty when nothing did.
    const QString& startupProblem() const { return startupProblem_; }

    // The services, in the order they are built.
    PrompterController& prompter() const { return *prompter_; }
    AgentCenter& agents() const { return *agents_; }
    AppUpdater& updater() const { return *updater_; }
    KeepAwake& keepAwake() const { return *keepAwake_; }
    CountdownTimer& timer() const { return *timer_; }
    NetworkMonitor& network() const { return *network_; }
    SpeedTest& speedTest() const { return *speedTest_; }
    CapsLockMonitor& capsLock() const { return *capsLock_; }
    AppSettings& settings() const { return *settings_; }
    CommandRegistry& commands() const { return *commands_; }
    HotKeyRegistering& hotKeys() const { return *hotKeys_; }
    ShortcutRegistry& shortcuts() const { return *shortcuts_; }
    ShortcutRecorder& shortcutRecorder() const { return *shortcutRecorder_; }
    ClipboardService& clipboardService() const { return *clipboardService_; }
    ClipboardActionService& clipboardActions() const { return *clipboardActions_; }
    ClipboardHistoryModel& clipboardHistory() const { return *clipboardHistory_; }
    BookmarkedScreenshotFolder& screenshotFolder() const { return *screenshotFolder_; }
    ScreenshotService& screenshots() const { return *screenshots_; }
    ScreenshotStack& screenshotStack() const { return *screenshotStack_; }
    ScreenColorPicker& colorPicker() const { return *colorPicker_; }
    FileShelfService& fileShelf() const { return *fileShelf_; }
    QuickNotesService& quickNotes() const { return *quickNotes_; }
    QuickNotesService& scripts() const { return *scripts_; }
    RecentCaptures& recentCaptures() const { return *recentCaptures_; }
    CompanionController& companion() const { return *companion_; }
    // The command paper the mascot holds.
    CompanionPaper& companionPaper() const { return *companionPaper_; }
    AnnotationEditorCoordinator& annotations() const { return *annotations_; }
    QuickAnnotateCoordinator& quickAnnotate() const { return *quickAnnotate_; }
    SettingsWindowController* settingsWindow() const { return settingsWindow_.get(); }
    // What the settings pages work with: the services, and the desktop's
    // login entry, running apps, dialogs and key sending.
    SettingsServices settingsServices();
    AlertSoundPlaying& alertSounds() const { return *environment_.alertSounds; }
    // Made on first use, then kept.
    OnboardingWindowController& onboardingWindow();
    LivingNotchController& livingNotch();
    bool hasLivingNotch() const { return livingNotch_ != nullptr; }

    // --- Launch and windows

    // Runs once the event loop is up. Does nothing under a test runner.
    void launch();
    bool hasLaunched() const { return launched_; }

    SettingsTab settingsTab() const { return settingsTab_; }
    // Notifies only when the tab changes.
    void setSettingsTab(SettingsTab tab);
    // Shows the settings window, first switching to the tab when one is given.
    void showSettings(std::optional<SettingsTab> tab = std::nullopt);
    void openSettings() { showSettings(); }
    void showOnboarding(const QList<OnboardingModel::Page>& pages);
    void takeTour();

    // Quitting: waits until the stores have written what was queued before,
    // or until the deadline. Answers whether everything was written.
    bool finishStoreWork(std::chrono::steady_clock::time_point deadline);
    // Quitting with notes (or scripts) that could not be written: their
    // text goes to a file in the data folder's "Unsaved notes", else in the
    // spare folder, and the sentence the user is told comes back. Nothing
    // when all is written.
    struct UnsavedNotes
    {
        QString message;
        bool kept = false;
    };
    std::optional<UnsavedNotes> keepUnsavedNotes();

    // Last words before the process ends: keep awake off, lid released.
    void willTerminate();

    // --- Commands

    // The whole command list, in display order.
    void registerCommands();
    void registerTimerCommand();
    void registerKeepAwakeCommand();
    void registerSpeedTestCommand();

    // --- Feature actions

    void handleShortcut(ShortcutAction action);
    // Opens the paper a command asked for through the companion.
    void openPaper(const std::optional<CommandOutcome>& outcome);
    QString setKeepAwake(bool on, bool holdLid);
    // How far down a screen (its geometry, in Qt's coordinates) the notch
    // and a mascot standing by it reach: ordinary windows go below that.
    int coveredAtTop(const QRect& screen) const;
    QString startTimer(int minutes);
    void timerFinished(int minutes);
    void alarmBuzzed();
    int alarmBuzzes() const { return alarmBuzzes_; }
    void playAlertSound(const QString& name);
    void turnTimerDial(bool precise, double delta);
    void settleTimerDial();
    std::optional<int> dialMinutes() const { return dialMinutes_; }
    double dialRest() const { return dialRest_; }
    QString startSpeedTest();
    void networkChanged(bool online);
    CommandOutcome pickColour();
    CommandOutcome openPrompter();
    std::optional<QString> playScript(const QString& script);
    // Puts the paths of files dropped on the notch on the clipboard, one per
    // line, and shows them.
    void copyFilePaths(const QList<QUrl>& locations);

    // One detent of the timer dial per step: minutes up to 10, then multiples
    // of 5; only the final value is clamped to 0…180.
    static int dialStep(int minutes, int steps);

    // --- Live activity and agents

    // Caps lock as the live indicator sees it.
    enum class CapsState { none, on, justOff };

    void refreshLiveActivity();
    void capsLockChanged(bool on);
    void handleAgentAnnouncement(const AgentAnnouncement& announcement);

    // The one indicator: the dial, then caps lock, then the most relevant
    // active agent session, then a running timer.
    static std::optional<NotchLiveActivity> makeLiveActivity(const std::optional<QDateTime>& endsAt,
                                                             const QList<AgentSession>& sessions, CapsState caps,
                                                             std::optional<int> dial);
    static std::optional<NotchWorkspaceNotice> makeAgentNotice(const AgentAnnouncement& announcement);

    // The display text of each shortcut that is bound and registered.
    QMap<ShortcutAction, QString> shortcutTexts() const;

    static constexpr Scheduler::Duration dialSettleDelay{1200};
    static constexpr Scheduler::Duration capsOffHold{1200};
    static constexpr Scheduler::Duration notesSaveDelay{500};

Q_SIGNALS:
    void settingsTabChanged();

private:
    void build();
    void wire();
    void connectLivingNotch();
    CapsState capsState() const;
    // A callback that runs the action on this coordinator while it lives.
    template <typename Action>
    auto weakly(Action action);

    Environment environment_;

    std::unique_ptr<PrompterController> prompter_;
    std::unique_ptr<AgentCenter> agents_;
    std::unique_ptr<AppUpdater> updater_;
    std::unique_ptr<KeepAwake> keepAwake_;
    std::unique_ptr<CountdownTimer> timer_;
    int alarmBuzzes_ = 0;
    std::unique_ptr<NetworkMonitor> network_;
    std::unique_ptr<SpeedTest> speedTest_;
    std::unique_ptr<CapsLockMonitor> capsLock_;
    WaitHandle capsOff_;
    std::optional<int> dialMinutes_;
    WaitHandle dialSettle_;
    double dialRest_ = 0;
    SettingsTab settingsTab_ = SettingsTab::general;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<CommandRegistry> commands_;
    std::unique_ptr<HotKeyRegistering> hotKeys_;
    GlobalHotKeyService* systemHotKeys_ = nullptr; // hotKeys_, when it is the X11 one
    std::unique_ptr<ShortcutRegistry> shortcuts_;
    std::unique_ptr<ShortcutRecorder> shortcutRecorder_;
    std::unique_ptr<ClipboardService> clipboardService_;
    std::unique_ptr<ClipboardActionService> clipboardActions_;
    std::unique_ptr<ClipboardServiceHistory> clipboardHistorySource_;
    std::unique_ptr<ClipboardHistoryModel> clipboardHistory_;
    std::unique_ptr<BookmarkedScreenshotFolder> screenshotFolder_;
    std::unique_ptr<ScreenshotStack> screenshotStack_;
    ScreenshotService* screenshots_ = nullptr;
    std::unique_ptr<ScreenColorPicker> colorPicker_;
    std::unique_ptr<FileShelfService> fileShelf_;
    std::unique_ptr<QuickNotesService> quickNotes_;
    std::unique_ptr<QuickNotesService> scripts_;
    std::unique_ptr<FileShelfPaperModel> fileShelfPaper_;
    std::unique_ptr<QuickNotesPaperModel> quickNotesPaper_;
    std::unique_ptr<RecentCaptures> recentCaptures_;
    std::unique_ptr<RestingPositionStore> restingPositions_;
    std::unique_ptr<CompanionController> companion_;
    std::unique_ptr<CompanionPaper> companionPaper_; // goes before the companion it follows
    std::unique_ptr<AnnotationEditorCoordinator> annotations_;
    std::unique_ptr<InPlaceAnnotationPresenting> inPlacePanel_;
    std::unique_ptr<QuickAnnotateCoordinator> quickAnnotate_;
    std::unique_ptr<SettingsWindowController> settingsWindow_;
    std::shared_ptr<ActivationPolicy> activationPolicy_;
    std::shared_ptr<LivingNotchAvailability> livingNotchAvailability_;
    std::unique_ptr<OnboardingWindowController> onboardingWindow_;
    std::unique_ptr<LivingNotchController> livingNotch_;
    std::unique_ptr<ScreenshotClipboard> pathWriter_; // made at launch

    QString startupProblem_;
    bool launched_ = false;
    // Set first thing in the destructor, so no callback reaches a half-torn
    // coordinator while its services go.
    bool tearingDown_ = false;
};

template <typename Action>
auto AppCoordinator::weakly(Action action)
{
    return [self = QPointer<AppCoordinator>(this), action = std::move(action)](auto&&... arguments) {
        if (self && !self->tearingDown_)
            action(*self, std::forward<decltype(arguments)>(arguments)...);
    };
}

} // namespace pindle
