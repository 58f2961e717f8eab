/*
 * Creates the program's services, connects them to one another and starts them. The constructor
 * fills the gaps in the environment it is given, then build creates the objects in order of
 * dependency, wire connects their callbacks and registerCommands follows. launch does the
 * starting: monitors and shortcuts directly, the stores through queued calls. Many services borrow
 * the settings, the scheduler or each other by reference or plain pointer, so the order of
 * creation matters and environment_ must outlive them. At the end, finishStoreWork waits for the
 * stores and keepUnsavedNotes rescues text that could not be saved.
 */
#include "app/app_coordinator.h"

#include "agents/agent_center.h"
#include "agents/agent_socket.h"
#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/editor/annotation_window_controller.h"
#include "annotation/inplace/in_place_annotation_view.h"
#include "annotation/inplace/in_place_annotation_window_controller.h"
#include "annotation/inplace/quick_annotate_coordinator.h"
#include "platform/test_run_guard.h"
#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_service.h"
#include "clipboard/clipboard_store.h"
#include "clipboard/system_paste_environment.h"
#include "clipboard/system_pasteboard.h"
#include "clipboard/workspace_app_tracker.h"
#include "commands/command_registry.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_service_history.h"
#include "character/display_link_clock.h"
#include "companion/companion_controller.h"
#include "companion/companion_paper.h"
#include "companion/notch_overlay_panel.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_service.h"
#include "livingnotch/living_notch_controller.h"
#include "livingnotch/living_notch_panel.h"
#include "platform/activation_policy.h"
#include "platform/app_paths.h"
#include "platform/file_choosers.h"
#include "platform/logging.h"
#include "platform/login_item.h"
#include "platform/paste_keys.h"
#include "platform/running_apps.h"
#include "platform/power_inhibiting.h"
#include "platform/speed_test_measuring.h"
#include "platform/system_alert_sounds.h"
#include "platform/user_defaults.h"
#include "prompter/prompter_controller.h"
#include "prompter/speech_follower.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_service.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/own_windows.h"
#include "screenshots/recent_captures.h"
#include "screenshots/screenshot_clipboard.h"
#include "screenshots/screenshot_service.h"
#include "screenshots/screenshot_stack.h"
#include "quicknotes/unsaved_notes.h"
#include "settings/global_hot_key_service.h"
#include "settings/qt_key_monitor.h"
#include "settings/shortcut_recorder.h"
#include "settings/shortcut_registry.h"
#include "settings/app_settings.h"
#include "system/countdown_timer.h"
#include "system/keep_awake.h"
#include "system/pointer_monitor.h"
#include "system/resting_position_store.h"
#include "system/speed_test.h"
#include "screenshots/x11_screen_capturer.h"
#include "windows/app_updater.h"
#include "windows/onboarding_window_controller.h"
#include "windows/settings_view.h"
#include "windows/settings_window_controller.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>

namespace pindle {

namespace {

// The program that agents' hooks start in relay mode: the real executable,
// absolute and with links resolved, so hooks keep working whatever folder
// they run in.
QString runningExecutable()
{
    // canonicalFilePath gives an empty string when the file does not exist, and an empty path is
    // not absolute, so the result is then empty rather than a path relative to some folder.
    const QString path = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return QDir::isAbsolutePath(path) ? path : QString();
}

// Empty when there is no private data folder: each store then refuses to
// open and says so, rather than keep the user's files where anyone can read.
QString inDataFolder(const QString& dataFolder, const QString& name)
{
    return dataFolder.isEmpty() ? QString() : QDir(dataFolder).filePath(name);
}

} // namespace

// Only what the caller left empty is replaced, so a caller can supply its own clock, scheduler or
// panel and still get the system's version of the rest. After this block build can use these
// entries without checking them for null.
AppCoordinator::AppCoordinator(Environment environment) : environment_(std::move(environment))
{
    // Without a settings store the choices live in memory and last only as long as this object.
    if (!environment_.defaults)
        environment_.defaults = std::make_unique<InMemoryDefaults>();
    if (!environment_.scheduler)
        environment_.scheduler = std::make_unique<SystemScheduler>();
    if (!environment_.clock)
        environment_.clock = systemClock();
    if (environment_.dataFolder.isEmpty())
        environment_.dataFolder = AppPaths::privateDataFolder();
    if (environment_.homeFolder.isEmpty())
        environment_.homeFolder = AppPaths::agentsHomeFolder();
    if (environment_.agentSocket.isEmpty())
        environment_.agentSocket = QFile::decodeName(QByteArray::fromStdString(defaultAgentSocketPath()));
    if (environment_.executablePath.isEmpty())
        environment_.executablePath = runningExecutable();
    if (!environment_.powerInhibitor)
        environment_.powerInhibitor = KeepAwake::makeSystemInhibitor();
    if (!environment_.pathMonitor)
        environment_.pathMonitor = NetworkMonitor::systemPathMonitor();
    // Dereferences the scheduler, so this must stay below the lines that fill it in.
    if (!environment_.speedTestMeasuring)
        environment_.speedTestMeasuring = SpeedTest::makeSystemMeasuring(*environment_.scheduler);
    // Reader and watcher are replaced as a pair. A caller that supplies a reader keeps its own
    // watching entry, even an empty one, so the real keyboard is not watched beside a substitute
    // reader.
    if (!environment_.capsLockReader) {
        environment_.capsLockReader = CapsLockMonitor::systemReading();
        environment_.capsLockWatching = CapsLockMonitor::systemWatching();
    }
    if (!environment_.alertSounds)
        environment_.alertSounds = std::make_unique<SystemAlertSounds>();
    if (!environment_.frameClock)
        environment_.frameClock = std::make_unique<DisplayLinkClock>();
    if (!environment_.companionPanel)
        environment_.companionPanel = NotchOverlayPanel::factory();

    // The order is fixed: wire reaches straight into objects that build creates, such as the
    // companion's workspace and the timer, without checking that they exist.
    build();
    wire();
    registerCommands();
}

AppCoordinator::~AppCoordinator()
{
    // Set before anything is taken apart, because the playScript callback installed in wire checks
    // it and then answers with nothing instead of reaching into a half-destroyed coordinator.
    tearingDown_ = true;
    // Callbacks held outside the coordinator (the companion's, the living
    // notch's) point at services that go first.
    if (livingNotch_) {
        livingNotch_->onCopyPaths = nullptr;
        livingNotch_->onScroll = nullptr;
    }
    // The companion goes before the clipboard service that reports to it.
    clipboardService_->setOnCopied(nullptr);
}

std::unique_ptr<AppCoordinator> AppCoordinator::makeForSystem()
{
    // The constructor would fill most of these entries itself. What systemEnvironment adds is the
    // settings file and the spare folder, which have no such fallback to the real system there.
    return std::make_unique<AppCoordinator>(systemEnvironment());
}

AppCoordinator::Environment AppCoordinator::systemEnvironment()
{
    Environment environment;
    const QString settingsFile = AppPaths::settingsFile();
    // With no usable path for the settings file the program still runs, but the choices made are
    // forgotten when it ends.
    if (settingsFile.isEmpty())
        environment.defaults = std::make_unique<InMemoryDefaults>();
    else
        environment.defaults = std::make_unique<JsonFileDefaults>(settingsFile);
    environment.scheduler = std::make_unique<SystemScheduler>();
    environment.clock = systemClock();
    environment.dataFolder = AppPaths::privateDataFolder();
    // The second place keepUnsavedNotes tries when the data folder cannot take the text. It stays
    // empty when the system names no runtime folder.
    if (const QString runtime = AppPaths::runtimeFolder(); !runtime.isEmpty())
        environment.spareFolder = runtime + QStringLiteral("/Pindle");
    return environment;
}

void AppCoordinator::build()
{
    // These refer to objects that environment_ owns. The services below and the speech follower
    // factory keep using them after build returns, so environment_ must not drop or replace them
    // later.
    UserDefaults& defaults = *environment_.defaults;
    Scheduler& scheduler = *environment_.scheduler;
    const Clock& now = environment_.clock;

    // The factory runs later, once for each follower the prompter asks for, so every follower gets
    // the vocabulary of its own script. It captures the scheduler by reference, which holds
    // because the scheduler belongs to environment_ and not to this function.
    prompter_ = std::make_unique<PrompterController>(defaults, [&scheduler](const PrompterScript& script) {
        // The recogniser listens for the script's words as written and as
        // compared.
        QStringList vocabulary = script.words;
        for (const TextRange& range : script.ranges)
            vocabulary << script.text.mid(range.location, range.length);
        return std::make_unique<SpeechFollower>(scheduler, vocabulary);
    });
    agents_ = std::make_unique<AgentCenter>(std::make_unique<AgentSessionStore>(now), environment_.homeFolder,
                                            environment_.executablePath, environment_.agentSocket, defaults,
                                            scheduler);
    updater_ = std::make_unique<AppUpdater>();
    // The inhibitor moves into the service, so environment_.powerInhibitor is null from here on.
    // The same holds for the other entries passed with std::move, which can be used only once.
    keepAwake_ = std::make_unique<KeepAwake>(std::move(environment_.powerInhibitor), defaults, scheduler);
    timer_ = std::make_unique<CountdownTimer>(now, scheduler);
    network_ = std::make_unique<NetworkMonitor>(scheduler, environment_.pathMonitor);
    speedTest_ = std::make_unique<SpeedTest>(std::move(environment_.speedTestMeasuring));
    capsLock_ = std::make_unique<CapsLockMonitor>(scheduler, environment_.capsLockReader,
                                                  std::move(environment_.capsLockWatching));

    settings_ = std::make_unique<AppSettings>(defaults);
    // Settled before the clipboard service is created, so that service finds recording already
    // paused. The text is kept in startupProblem_ for two later readers: the clipboard notice
    // further down, and launch, which skips the welcome when it is not empty.
    const QString settingsProblem = defaults.problem();
    if (!settingsProblem.isEmpty()) {
        // The user's choices were lost: one of them may have been to pause
        // the clipboard history, so nothing is recorded until they say so.
        settings_->setClipboardRecording(ClipboardRecording::paused);
        startupProblem_ = settingsProblem + QStringLiteral(" Clipboard recording is paused until you turn it on again.");
    } else {
        // Read whole, but changes will not be stored: said once, here.
        startupProblem_ = defaults.notice();
    }
    commands_ = std::make_unique<CommandRegistry>();
    // systemHotKeys_ is set only for the service made here. wire uses it to connect key presses,
    // so a supplied hot key service is used for registering shortcuts but gets no press handler
    // from this class.
    if (environment_.hotKeys) {
        hotKeys_ = std::move(environment_.hotKeys);
    } else {
        auto system = std::make_unique<GlobalHotKeyService>();
        // The plain pointer is taken before ownership moves to hotKeys_, which can no longer offer
        // the concrete type that setOnPressed needs. It is valid for as long as hotKeys_ keeps the
        // object.
        systemHotKeys_ = system.get();
        hotKeys_ = std::move(system);
    }
    // Holds references to the settings and the hot key service, so both must exist first; the
    // recorder below in turn needs the registry.
    shortcuts_ = std::make_unique<ShortcutRegistry>(*settings_, *hotKeys_);
    std::unique_ptr<ShortcutKeyMonitoring> keyMonitor = std::move(environment_.shortcutKeyMonitor);
    if (!keyMonitor)
        keyMonitor = std::make_unique<QtKeyMonitor>();
    shortcutRecorder_ = std::make_unique<ShortcutRecorder>(*shortcuts_, std::move(keyMonitor));

    // The clipboard history. Its monitor starts from the clipboard's change
    // count now; nothing is read or opened before launch.
    auto store = std::make_unique<ClipboardStore>(inDataFolder(dataFolder(), QStringLiteral("Clipboard")),
                                                  ClipboardLimits{}, now);
    std::unique_ptr<PasteboardAccess> pasteboard = std::move(environment_.pasteboard);
    // Takes its limits from the store, so it must be made before the store is moved into the
    // clipboard service. Sharing the limits keeps the reader of the clipboard and the store to the
    // same bounds.
    if (!pasteboard)
        pasteboard = std::make_unique<SystemPasteboard>(store->limits());
    std::unique_ptr<FrontmostAppTracking> apps = std::move(environment_.apps);
    if (!apps)
        apps = WorkspaceAppTracker::makeForSystem();
    clipboardService_ = std::make_unique<ClipboardService>(std::move(store), std::move(pasteboard), std::move(apps),
                                                           *settings_, scheduler, now);
    std::unique_ptr<PasteEnvironment> paste = std::move(environment_.pasteEnvironment);
    // Uses the app tracker that the service now owns, because the local apps pointer was moved
    // from just above. Pasting and recording therefore go by the same tracker.
    if (!paste)
        paste = SystemPasteEnvironment::makeForSystem(clipboardService_->apps());
    clipboardActions_ = std::make_unique<ClipboardActionService>(*clipboardService_, std::move(paste));
    // The one history that every clipboard list shows.
    if (!startupProblem_.isEmpty())
        clipboardService_->setNotice(startupProblem_); // the clipboard paper shows it
    // The model reads through this adapter and holds a reference to it, so the adapter comes
    // first. The paper and the other clipboard lists are meant to share this one model instead of
    // making their own.
    clipboardHistorySource_ = std::make_unique<ClipboardServiceHistory>(*clipboardService_);
    clipboardHistory_ = std::make_unique<ClipboardHistoryModel>(*clipboardHistorySource_, scheduler);

    screenshotFolder_ = std::make_unique<BookmarkedScreenshotFolder>(*settings_);
    screenshotStack_ =
        std::make_unique<ScreenshotStack>(*settings_, *clipboardService_, *screenshotFolder_, scheduler);
    // Borrowed from the stack, which stays the owner. The pointer is valid only while
    // screenshotStack_ is.
    screenshots_ = &screenshotStack_->service();
    // Shared, so that the picker's copy callback keeps it alive: no member of the coordinator
    // holds it, and the local pointer ends with this function.
    auto colourClipboard = std::make_shared<ScreenshotClipboard>(*clipboardService_, ScreenColorPicker::sourceName());
    colorPicker_ = std::make_unique<ScreenColorPicker>(
        [colourClipboard](const QString& text, const QDateTime& at, std::function<void(bool)> done) {
            colourClipboard->copyClip(ClipPayload::text(text), at, std::move(done));
        },
        environment_.colourSample ? environment_.colourSample : ScreenColorPicker::systemSampler(), now);

    // With no private data folder, inDataFolder gives an empty path here and the store is still
    // created, so the objects below never have to deal with a missing service.
    fileShelf_ = std::make_unique<FileShelfService>(
        std::make_unique<FileShelfStore>(inDataFolder(dataFolder(), QStringLiteral("FileShelf")), now), now);
    const QString notesFolder = inDataFolder(dataFolder(), QStringLiteral("QuickNotes"));
    quickNotes_ = std::make_unique<QuickNotesService>(std::make_unique<QuickNotesStore>(notesFolder), now, scheduler,
                                                      notesSaveDelay);
    // The scripts live beside the notes, in a store of their own.
    const QString scriptsFolder = inDataFolder(dataFolder(), QStringLiteral("PrompterScripts"));
    // The same service type as the notes but a separate instance and folder, so neither list shows
    // up in the other. Both must be counted wherever notes are drained or rescued, as
    // finishStoreWork and keepUnsavedNotes do.
    scripts_ = std::make_unique<QuickNotesService>(std::make_unique<QuickNotesStore>(scriptsFolder), now, scheduler,
                                                   notesSaveDelay);

    fileShelfPaper_ = std::make_unique<FileShelfPaperModel>(*fileShelf_);
    quickNotesPaper_ = std::make_unique<QuickNotesPaperModel>(*quickNotes_);
    recentCaptures_ = std::make_unique<RecentCaptures>();
    restingPositions_ = std::make_unique<RestingPositionStore>(defaults, QStringLiteral("restingPosition"));

    // The companion's panel gets the command paper when the paper first comes out.
    CompanionPanelFactory panelFactory = [this, makePanel = environment_.companionPanel](
                                             CharacterAnimator& animator) -> std::unique_ptr<CompanionPanel> {
        // The environment may supply another kind of panel, or none. Only a real overlay panel has
        // a window to leave out of captures, which is why the type is tested below; its shown
        // state is asked through the callback each time rather than stored.
        std::unique_ptr<CompanionPanel> panel = makePanel(animator);
        // companionPaper_ is created after the companion, while this factory is handed to the
        // companion's constructor, so the pointer can still be null when the factory runs.
        if (panel && companionPaper_)
            companionPaper_->attachWhenOut(*panel);
        // Kept out of the pictures the companion takes.
        if (auto* overlay = dynamic_cast<NotchOverlayPanel*>(panel.get()))
            screenshotStack_->ownWindows().add(overlay->window(), [overlay] { return overlay->isShown(); });
        return panel;
    };
    // The companion borrows these services through references and plain pointers and owns none of
    // them. They must all be created above this point, and whatever is added here has to follow
    // the field order of the struct, as designated initialisers require.
    companion_ = std::make_unique<CompanionController>(CompanionController::Services{
        .settings = *settings_,
        .commands = *commands_,
        .recentCaptures = *recentCaptures_,
        .restingStore = *restingPositions_,
        .scheduler = scheduler,
        .frameClock = *environment_.frameClock,
        .panelFactory = std::move(panelFactory),
        .clipboard = clipboardHistory_.get(),
        .clipboardActions = clipboardActions_.get(),
        .screenshots = screenshots_,
        .ownWindows = &screenshotStack_->ownWindows(),
        .fileShelf = fileShelfPaper_.get(),
        .quickNotes = quickNotesPaper_.get(),
    });
    companionPaper_ = std::make_unique<CompanionPaper>(*companion_, *settings_, scheduler);
    // Needs only the screenshot service, but has to exist before the callback below, which takes a
    // guarded pointer to it.
    annotations_ = std::make_unique<AnnotationEditorCoordinator>(*screenshots_);

    // The editor opens captures from the companion and from the captures tab.
    companion_->editScreenshot = [annotations = QPointer<AnnotationEditorCoordinator>(annotations_.get())](
                                     const CapturedScreenshot& capture, bool decodeAfresh,
                                     std::function<void(CompanionController::EditorAnswer)> answered) {
        // Queued, so the caller returns before the editor opens and the answer arrives later. The
        // pointer is checked again when the call runs, because the editor coordinator may have
        // been destroyed in between; in that case no answer is given.
        QMetaObject::invokeMethod(
            annotations.data(),
            [annotations, capture, decodeAfresh, answered = std::move(answered)] {
                if (!annotations)
                    return;
                annotations->openScreenshot(
                    capture, decodeAfresh, [answered](AnnotationEditorCoordinator::OpenResult result) {
                        using Result = AnnotationEditorCoordinator::OpenResult;
                        // Callers that do not care pass an empty callback, as the captures tab
                        // does below. A result other than busy or kept is reported as opened, so a
                        // new result value would also fall into that case unless it is added here.
                        if (answered)
                            answered(result == Result::busy   ? CompanionController::EditorAnswer::busy
                                     : result == Result::kept ? CompanionController::EditorAnswer::kept
                                                              : CompanionController::EditorAnswer::opened);
                    });
            },
            Qt::QueuedConnection);
    };
    // Only the real window controller has this hook; a different kind of window is left as it is.
    if (auto* editorWindow = dynamic_cast<AnnotationWindowController*>(&annotations_->window())) {
        // Gives the height on the screen below which the editor window is clear of what sits at
        // the top edge. Once the coordinator is gone the answer is the screen's own top, meaning
        // nothing is covered.
        editorWindow->coveredAtTop = [self = QPointer<AppCoordinator>(this)](const QRect& screen) {
            return self ? self->coveredAtTop(screen) : screen.top();
        };
    }
    if (companion_->editScreenshot) {
        // Works on a copy of the callback, so a later change to editScreenshot does not reach the
        // captures tab. Captures opened from there are always decoded afresh, and nobody waits for
        // the answer.
        companion_->notchWorkspace().editCapture = [edit = companion_->editScreenshot](
                                                       const CapturedScreenshot& capture) { edit(capture, true, {}); };
    }

    // The view is built by a callback, once for a session, so the window controller does not need
    // to know the view's class or hold a scheduler for it.
    inPlacePanel_ = std::make_unique<InPlaceAnnotationWindowController>(
        [scheduler = &scheduler](InPlaceAnnotationSession& session, const InPlaceAnnotationActions& actions,
                                 QWidget* parent) {
            return InPlaceAnnotationView::panelContent(session, actions, *scheduler, parent);
        });
    quickAnnotate_ = std::make_unique<QuickAnnotateCoordinator>(QuickAnnotateServices::from(*screenshots_),
                                                                *annotations_, *inPlacePanel_,
                                                                InPlaceScreen::forCapture);
    // What a quick annotation produces is passed to the companion, pictures to its recent captures
    // and copied text as a capture outcome. Both callbacks hold a plain pointer, so they must not
    // be called after the companion is gone.
    quickAnnotate_->onCaptured = [companion = companion_.get()](const CapturedScreenshot& capture) {
        companion->recentCaptures().add(capture);
    };
    quickAnnotate_->onTextCopied = [companion = companion_.get()](const QString& text) {
        companion->deliverCaptureOutcome(ScreenshotRunOutcome::text(text), false);
    };
    // The two refer to each other, so this link can only be made once both exist.
    companion_->quickAnnotate = quickAnnotate_.get();

    // Shared by the settings window, the settings page and the onboarding window, so that they all
    // go through one policy object instead of each keeping a view of its own.
    activationPolicy_ = std::make_shared<X11ActivationPolicy>();
    // Without a camera notch on Linux, the living notch can show exactly
    // when the virtual notch is on and there is a display to show it on.
    livingNotchAvailability_ = std::make_shared<LivingNotchAvailability>([this] {
        // Once started, the living notch answers for itself. Before that the answer is worked out
        // from the setting and the display: with the setting on but no screen attached it is
        // false.
        if (livingNotch_ && livingNotch_->isStarted())
            return livingNotch_->isAvailable();
        return settings_->virtualNotchEnabled() && QGuiApplication::primaryScreen() != nullptr;
    });
    // The fallback answer above depends on the setting and the screens, so a change in either has
    // to announce itself. Changes reported by the notch itself are connected in livingNotch, when
    // that object is made.
    connect(settings_.get(), &AppSettings::virtualNotchEnabledChanged, livingNotchAvailability_.get(),
            &LivingNotchAvailability::changed);
    connect(qApp, &QGuiApplication::screenAdded, livingNotchAvailability_.get(), &LivingNotchAvailability::changed);
    connect(qApp, &QGuiApplication::screenRemoved, livingNotchAvailability_.get(), &LivingNotchAvailability::changed);
    // The page is made by this callback when the window asks for it, not here, so it opens on
    // whatever settingsTab_ holds at that moment.
    settingsWindow_ = std::make_unique<SettingsWindowController>(
        [this]() -> std::unique_ptr<QWidget> {
            auto view = std::make_unique<SettingsView>(settingsServices(), settingsTab_);
            // The view is the context of this connection, so Qt drops it when the page is
            // destroyed and the captured page pointer is not used afterwards.
            connect(this, &AppCoordinator::settingsTabChanged, view.get(),
                    [this, page = view.get()] { page->showTab(settingsTab_); });
            // The way back: a tab chosen in the page is stored here, which signals the page to
            // show it. The circle ends in setSettingsTab, which does nothing for the tab already
            // stored.
            connect(view.get(), &SettingsView::tabChosen, this,
                    weakly([](AppCoordinator& self, SettingsTab tab) { self.setSettingsTab(tab); }));
            return view;
        },
        environment_.defaults.get(), activationPolicy_);
    // Handed over last, through members rather than the constructor. Both get plain pointers to
    // the registry that the settings page edits, so shortcut texts come from one place.
    companion_->shortcuts = shortcuts_.get();
    companionPaper_->setShortcuts(shortcuts_.get());
}

void AppCoordinator::wire()
{
    NotchWorkspaceController& workspace = companion_->notchWorkspace();
    workspace.takeTour = [this] { takeTour(); };
    workspace.setCaptureDrags(&screenshotStack_->dragSource());
    workspace.setAgents(agents_.get());
    workspace.setScripts(std::make_unique<QuickNotesPaperModel>(*scripts_));
    // The workspace can outlive its welcome during shutdown: the guarded pointer covers a
    // coordinator already gone, and tearingDown_ one whose destructor has begun but whose services
    // may be going away.
    workspace.playScript = [self = QPointer<AppCoordinator>(this)](const QString& script) -> std::optional<QString> {
        if (!self || self->tearingDown_)
            return std::nullopt;
        return self->playScript(script);
    };

    // Null when the environment supplied the hot keys; presses are then not connected here.
    if (systemHotKeys_) {
        systemHotKeys_->setOnPressed(
            weakly([](AppCoordinator& self, ShortcutAction action) { self.handleShortcut(action); }));
    }
    // A change in the timer affects two places, the command's tile and the live indicator, and
    // both are rebuilt from the timer's present state.
    connect(timer_.get(), &CountdownTimer::changed, this, weakly([](AppCoordinator& self) {
                self.registerTimerCommand();
                self.refreshLiveActivity();
            }));
    // The store reports through single callback slots rather than signals, so assigning one again
    // elsewhere would replace this handler and stop the indicator from following the agents.
    agents_->store().onChange = weakly([](AppCoordinator& self) { self.refreshLiveActivity(); });
    agents_->store().onAnnouncement = weakly([](AppCoordinator& self, const AgentAnnouncement& announcement) {
        self.handleAgentAnnouncement(announcement);
    });
    connect(timer_.get(), &CountdownTimer::finished, this,
            weakly([](AppCoordinator& self, int minutes) { self.timerFinished(minutes); }));
    workspace.model().onBuzz = weakly([](AppCoordinator& self) { self.alarmBuzzed(); });
    // The command is registered again on each change, so its tile shows the test's current state
    // instead of the state at start.
    connect(speedTest_.get(), &SpeedTest::changed, this,
            weakly([](AppCoordinator& self) { self.registerSpeedTestCommand(); }));
    connect(network_.get(), &NetworkMonitor::changed, this,
            weakly([](AppCoordinator& self, bool online) { self.networkChanged(online); }));
    connect(capsLock_.get(), &CapsLockMonitor::changed, this,
            weakly([](AppCoordinator& self, bool on) { self.capsLockChanged(on); }));

    // Holds a plain pointer to the companion. The destructor clears this callback first, so a copy
    // reported during teardown cannot reach a companion that has been destroyed.
    clipboardService_->setOnCopied(
        [companion = companion_.get()](const ClipPayload& payload) { companion->showCopiedNotice(payload); });

    // Agents leave or join the live indicator when the setting changes.
    connect(settings_.get(), &AppSettings::agentsAtNotchChanged, this,
            weakly([](AppCoordinator& self) { self.refreshLiveActivity(); }));

    // The keep-awake tile follows the service, also when the system answers
    // late (whether there is a lid).
    for (auto signal : {&KeepAwake::isOnChanged, &KeepAwake::holdsLidChanged, &KeepAwake::hasLidChanged})
        connect(keepAwake_.get(), signal, this, weakly([](AppCoordinator& self) { self.registerKeepAwakeCommand(); }));
}

SettingsServices AppCoordinator::settingsServices()
{
    // Most fields are borrowed pointers into this coordinator, so a settings page built from them
    // must not outlive it. The login item and the list of running apps are made anew on each call
    // and shared with the page that receives them.
    SettingsServices services;
    services.settings = settings_.get();
    services.shortcuts = shortcuts_.get();
    services.recorder = shortcutRecorder_.get();
    services.clipboard = clipboardService_.get();
    services.agents = agents_.get();
    services.screenshotFolder = screenshotFolder_.get();
    services.updater = updater_.get();
    services.sounds = environment_.alertSounds.get();
    services.keepAwake = keepAwake_.get();
    services.loginItem = std::make_shared<XdgAutostartLoginItem>(XdgAutostartLoginItem::forThisProgram());
    services.runningApps = std::make_shared<X11RunningApps>();
    services.activationPolicy = activationPolicy_;
    services.livingNotch = livingNotchAvailability_;
    services.refreshLiveActivity = weakly([](AppCoordinator& self) { self.refreshLiveActivity(); });
    services.takeTour = weakly([](AppCoordinator& self) { self.takeTour(); });
    // Asked afresh each time instead of once at the start, so the page shows the present state.
    // The key poster exists only for the question; having none counts as unable.
    services.canSendKeys = [] {
        const std::unique_ptr<PasteKeyPosting> keys = makeXTestPasteKeys();
        return keys && keys->isAvailable();
    };
    // Under XWayland the answer is no, since an X11 client there does not get the picture of the
    // whole Wayland desktop.
    services.canCaptureScreen = [] { return !X11ScreenCapturePermission::isXWayland(); };
    services.chooseFolder = [](QWidget* parent) {
        return chooseDirectory(parent, QStringLiteral("Choose where Pindle saves screenshots."),
                               QStringLiteral("Choose"));
    };
    services.chooseDesktopFile = [](QWidget* parent) { return chooseDesktopFile(parent, QStringLiteral("Exclude")); };
    services.confirm = confirmWithMessageBox;
    services.ownProcessId = QCoreApplication::applicationPid();
    services.version = QCoreApplication::applicationVersion();
    return services;
}

OnboardingWindowController& AppCoordinator::onboardingWindow()
{
    // Made at the first request and then kept, so repeated tours reuse one window controller and
    // only the page model is new.
    if (!onboardingWindow_)
        onboardingWindow_ = std::make_unique<OnboardingWindowController>(
            *settings_, std::make_shared<XdgAutostartLoginItem>(XdgAutostartLoginItem::forThisProgram()),
            activationPolicy_);
    return *onboardingWindow_;
}

LivingNotchController& AppCoordinator::livingNotch()
{
    // Made on first use, which in launch is connectLivingNotch. The companion, the settings, the
    // screenshot stack and the availability object must exist by then, so it cannot be called
    // before build has made them.
    if (!livingNotch_) {
        LivingNotchController::Environment environment;
        environment.pointerMonitor = std::make_unique<PointerMonitor>(
            scheduler(), PointerMonitor::systemPosition(), PointerMonitor::systemMotion(),
            PointerMonitor::systemAsking());
        // A test run must not react to the real pointer's clicks.
        environment.watchesClicks = !isRunningTests();
        // Kept out of the pictures the program takes, as the companion is.
        environment.panelMade = [own = &screenshotStack_->ownWindows()](LivingNotchPanel& panel) {
            own->add(panel.window());
        };
        livingNotch_ = std::make_unique<LivingNotchController>(*companion_, *settings_, scheduler(),
                                                               std::move(environment));
        // From now on the notch's own changes are passed on, which matters once it has started and
        // the availability callback asks it instead of the settings.
        connect(livingNotch_.get(), &LivingNotchController::isAvailableChanged, livingNotchAvailability_.get(),
                &LivingNotchAvailability::changed);
    }
    return *livingNotch_;
}

// --- Launch

void AppCoordinator::launch()
{
    // Launching twice has no effect, so monitors are not started a second time. The test guard
    // returns before launched_ is set and applies only when the environment asks for it.
    if ((environment_.honourTestGuard && isRunningTests()) || launched_)
        return;
    launched_ = true;

    keepAwake_->releaseStaleLidHold();
    network_->start();
    capsLock_->start();
    shortcuts_->registerAll();

    // Independent tasks, each finishing on its own.
    auto task = [this](auto work) { QMetaObject::invokeMethod(this, weakly(std::move(work)), Qt::QueuedConnection); };
    // Each piece of work is posted to the event loop, so launch returns before any store is opened
    // and a slow one does not hold up the first window. Posted calls to one object run in the
    // order they were posted.
    task([](AppCoordinator& self) { self.clipboardService_->start(); });
    task([](AppCoordinator& self) { self.fileShelf_->load(); });
    task([](AppCoordinator& self) { self.quickNotes_->load(); });
    task([](AppCoordinator& self) {
        // The demo note is offered only from the callback of load, because whether to add it
        // should be decided against the scripts already read, not against a list that is still
        // empty.
        self.scripts_->load(self.weakly([](AppCoordinator& again) {
            PrompterController::addDemoNoteOnce(*again.scripts_, again.defaults());
        }));
    });

    pathWriter_ = std::make_unique<ScreenshotClipboard>(*clipboardService_, QStringLiteral("Pindle"));
    // The callbacks go in before the start, so an event arriving right after it finds its handler.
    connectLivingNotch();
    livingNotch().start();
    // Runs after the notch has started, so agents found now are shown in something that is already
    // there.
    agents_->refresh();
    updater_->start(defaults());

    if (!settings_->hasSeenWelcome()) {
        // Stored before the window shows, so quitting during the onboarding
        // does not bring it back.
        settings_->setHasSeenWelcome(true);
        // Settings that could not be read belong to someone who has used
        // Pindle before: they are told what happened, and a first-run
        // welcome beside that would only bury it (the menu keeps it).
        if (startupProblem_.isEmpty())
            showOnboarding(OnboardingModel::firstRunPages());
    }
}

void AppCoordinator::connectLivingNotch()
{
    // Creates the notch when it does not exist yet. Both callbacks set here are cleared again in
    // the destructor, and one added here belongs in that list too.
    LivingNotchController& notch = livingNotch();
    notch.onCopyPaths = weakly([](AppCoordinator& self, const QList<QUrl>& locations) { self.copyFilePaths(locations); });
    notch.onScroll = weakly([](AppCoordinator& self, bool precise, double delta) { self.turnTimerDial(precise, delta); });
}

// --- Windows

void AppCoordinator::setSettingsTab(SettingsTab tab)
{
    if (settingsTab_ == tab)
        return;
    // Stored before the signal, because the signal carries no value and the page reads
    // settingsTab_ when it hears it.
    settingsTab_ = tab;
    Q_EMIT settingsTabChanged();
}

void AppCoordinator::showSettings(std::optional<SettingsTab> tab)
{
    // Chosen before the window is presented. A page not yet built picks the tab up from
    // settingsTab_, and one already open is switched by the signal, so neither shows the old tab
    // first. With no tab given the last one stays.
    if (tab)
        setSettingsTab(*tab);
    if (!settingsWindow_)
        return;
    settingsWindow_->present();
}

void AppCoordinator::showOnboarding(const QList<OnboardingModel::Page>& pages)
{
    auto model = std::make_unique<OnboardingModel>(pages);
    // Only the first-run pages end with the companion's welcome; a tour of all features closes
    // without it. The test compares the contents of the lists, so any caller passing the same
    // pages gets the welcome too.
    if (pages == OnboardingModel::firstRunPages())
        model->onFinish = [companion = companion_.get()] { companion->showWelcome(); };
    onboardingWindow().show(std::move(model));
}

void AppCoordinator::takeTour()
{
    showOnboarding(OnboardingModel::allFeatures());
}

bool AppCoordinator::finishStoreWork(std::chrono::steady_clock::time_point deadline)
{
    // Each store that queues work off the main thread is drained here.
    bool drained = clipboardService_->store().drain(deadline);
    // drain stands before the && on purpose: the other way round, one store that failed would keep
    // the rest from being drained. If the clipboard gives false and the others true, all four are
    // still drained and the result is false. The deadline is one moment shared by all, not an
    // allowance for each.
    drained = fileShelf_->store().drain(deadline) && drained;
    drained = quickNotes_->store().drain(deadline) && drained;
    drained = scripts_->store().drain(deadline) && drained;
    return drained;
}

std::optional<AppCoordinator::UnsavedNotes> AppCoordinator::keepUnsavedNotes()
{
    // Scripts are notes in a second service, so both lists are joined. Nothing unsaved gives no
    // result at all, which tells the caller there is no message to show.
    const QList<QuickNote> unsaved = quickNotes_->unsavedNotes() + scripts_->unsavedNotes();
    if (unsaved.isEmpty())
        return std::nullopt;
    // The namespace is spelled out because this member function has the same name and would hide
    // the free one. It gets two folders, the one among the user's data first and the spare one
    // second; either may be an empty path. The time is local, as the user would read it.
    const std::optional<QString> kept =
        pindle::keepUnsavedNotes(unsaved, {inDataFolder(dataFolder(), QStringLiteral("Unsaved notes")),
                                           environment_.spareFolder},
                                 environment_.clock().toLocalTime());
    // Both outcomes carry a message: kept tells the caller whether the text reached a folder, and
    // only then does the message name the place. When it did not, the text exists only in the
    // running program, so quitting would lose it.
    UnsavedNotes result;
    result.kept = kept.has_value();
    result.message = kept ? QStringLiteral("Your notes couldn't be saved, so I put their text in %1.").arg(*kept)
                          : QStringLiteral("Your notes couldn't be saved, and I couldn't put their text anywhere "
                                           "else either. Keep Pindle open to copy them somewhere safe.");
    qCWarning(lcLaunch, "%s", qUtf8Printable(result.message));
    return result;
}

void AppCoordinator::willTerminate()
{
    // Gives up the hold on the system's sleep at quit. Nothing else is done here: draining the
    // stores and rescuing notes are separate calls, which have to be made on their own.
    keepAwake_->set(false, false);
}

QMap<ShortcutAction, QString> AppCoordinator::shortcutTexts() const
{
    QMap<ShortcutAction, QString> texts;
    // Actions without a text to show are left out of the map, so a missing key means no shortcut
    // to display and callers need not test for empty strings.
    for (const ShortcutAction action : allShortcutActions) {
        if (const std::optional<QString> text = shortcuts_->displayText(action))
            texts.insert(action, *text);
    }
    return texts;
}

} // namespace pindle
