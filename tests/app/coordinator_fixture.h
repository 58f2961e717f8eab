#pragma once

// A composition root over fakes of every system seam: virtual time, settings
// in memory, a keep-awake inhibitor, a network watcher, a speed-test tool and
// a caps-lock key that the test drives, and sounds that are only written down.

#include "agents/agent_session_store.h"
#include "annotation/editor/annotation_editor_coordinator.h"
#include "app/app_coordinator.h"
#include "character/frame_clock.h"
#include "companion/companion_controller.h"
#include "platform/alert_sound_playing.h"
#include "platform/power_inhibiting.h"
#include "platform/user_defaults.h"
#include "support/fake_app_tracker.h"
#include "support/fake_hot_key_service.h"
#include "support/fake_pasteboard.h"
#include "support/fake_scheduler.h"
#include "support/fake_system_tools.h"

#include <QColor>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace pindle::testing {

class FakeInhibitor final : public PowerInhibiting
{
public:
    bool acceptsLid = true;
    bool acceptsActivity = true;
    bool lidPresent = true;
    bool lidHeld = false;

    Activity beginKeepAwake(const QString&) override { return {++token, acceptsActivity}; }
    void endKeepAwake(Token) override {}
    bool setLidHold(bool hold) override
    {
        if (hold && !acceptsLid)
            return false;
        lidHeld = hold;
        return true;
    }
    void queryLidPresence(std::function<void(bool)> answer) override { answer(lidPresent); }

private:
    Token token = 0;
};

// Nothing can be pasted into another app here.
class NoPasting final : public PasteEnvironment
{
public:
    std::optional<PasteTarget> frontmostTarget() override { return std::nullopt; }
    std::optional<PasteFailure> checkPaste(const std::optional<PasteTarget>&) override { return PasteFailure::noTarget; }
    std::optional<PasteFailure> paste(const std::optional<PasteTarget>&) override { return PasteFailure::noTarget; }
};

class RecordingSounds final : public AlertSoundPlaying
{
public:
    explicit RecordingSounds(QStringList* played) : played_(played) {}
    void play(const QString& name) override { played_->append(name); }

private:
    QStringList* played_;
};

struct CoordinatorFixture
{
    struct Options
    {
        bool honourTestGuard = true;
        bool hasLid = true;
        bool acceptsLid = true;
        bool acceptsActivity = true; // whether the desktop takes the keep-awake request
        bool systemHotKeys = false; // real X11 key grabs instead of a fake
        bool systemPasteboard = false; // the X11 clipboard instead of a fake
        // The companion on its X11 overlay instead of off screen; its
        // animations and waits then run on the real clock and timers.
        bool showsCompanion = false;
        InMemoryDefaults* sharedDefaults = nullptr; // kept by the test across coordinators
        QString dataFolder; // a throw-away folder when empty
        QString homeFolder; // where the agents' files are; a folder that does not exist when empty
        std::function<std::unique_ptr<UserDefaults>()> makeDefaults; // settings in memory when empty
    };

    FakeScheduler* scheduler = nullptr;
    UserDefaults* defaults = nullptr;
    FakeInhibitor* inhibitor = nullptr;
    HeldMeasuring* measuring = nullptr;
    FakeHotKeyService* hotKeys = nullptr;
    FakePasteboard* pasteboard = nullptr; // owned by the clipboard service
    FakeAppTracker* apps = nullptr;       // owned by the clipboard service
    // The colour the user picks next; none cancels the pick.
    std::optional<QColor> pickedColour = QColor(0x1e, 0x90, 0xff);
    QTemporaryDir dataFolder;
    std::function<void(bool)> reportNetwork; // set once the network monitor starts
    int pathMonitorsMade = 0;
    bool capsLockOn = false;
    QStringList sounds;
    std::unique_ptr<AppCoordinator> coordinator;

    CoordinatorFixture() : CoordinatorFixture(Options{}) {}
    explicit CoordinatorFixture(Options options) { coordinator = build(options); }

    std::unique_ptr<AppCoordinator> build(Options options)
    {
        AppCoordinator::Environment environment;
        if (options.showsCompanion) {
            environment.clock = systemClock();
            environment.scheduler = std::make_unique<SystemScheduler>();
        } else {
            auto ownedScheduler = std::make_unique<FakeScheduler>();
            scheduler = ownedScheduler.get();
            environment.clock = scheduler->wallClock();
            environment.scheduler = std::move(ownedScheduler);
        }
        if (options.makeDefaults) {
            auto ownedDefaults = options.makeDefaults();
            defaults = ownedDefaults.get();
            environment.defaults = std::move(ownedDefaults);
        } else if (options.sharedDefaults) {
            defaults = options.sharedDefaults;
            environment.defaults = std::make_unique<ForwardingDefaults>(*options.sharedDefaults);
        } else {
            auto ownedDefaults = std::make_unique<InMemoryDefaults>();
            defaults = ownedDefaults.get();
            environment.defaults = std::move(ownedDefaults);
        }
        environment.dataFolder =
            options.dataFolder.isEmpty() ? dataFolder.filePath(QStringLiteral("Pindle")) : options.dataFolder;
        environment.homeFolder = options.homeFolder.isEmpty() ? QStringLiteral("/nonexistent/home") : options.homeFolder;
        environment.agentSocket = dataFolder.filePath(QStringLiteral("Pindle/Agents/agents.sock"));
        environment.executablePath = QStringLiteral("/usr/bin/pindle");
        if (!options.showsCompanion) {
            // The companion stays off screen: what is asked of it is what counts.
            environment.companionPanel = [](CharacterAnimator&) { return std::unique_ptr<CompanionPanel>(); };
            environment.frameClock = std::make_unique<ManualFrameClock>();
        }
        auto ownedInhibitor = std::make_unique<FakeInhibitor>();
        ownedInhibitor->lidPresent = options.hasLid;
        ownedInhibitor->acceptsLid = options.acceptsLid;
        ownedInhibitor->acceptsActivity = options.acceptsActivity;
        inhibitor = ownedInhibitor.get();
        environment.powerInhibitor = std::move(ownedInhibitor);
        environment.pathMonitor = [this] {
            ++pathMonitorsMade;
            return std::make_unique<FakePathMonitor>(&reportNetwork);
        };
        auto ownedMeasuring = std::make_unique<HeldMeasuring>();
        measuring = ownedMeasuring.get();
        environment.speedTestMeasuring = std::move(ownedMeasuring);
        environment.capsLockReader = [this] { return capsLockOn; };
        environment.alertSounds = std::make_unique<RecordingSounds>(&sounds);
        if (!options.systemHotKeys) {
            auto ownedHotKeys = std::make_unique<FakeHotKeyService>();
            hotKeys = ownedHotKeys.get();
            environment.hotKeys = std::move(ownedHotKeys);
        }
        if (!options.systemPasteboard) {
            auto ownedPasteboard = std::make_unique<FakePasteboard>();
            pasteboard = ownedPasteboard.get();
            environment.pasteboard = std::move(ownedPasteboard);
        }
        auto ownedApps = std::make_unique<FakeAppTracker>();
        apps = ownedApps.get();
        environment.apps = std::move(ownedApps);
        environment.pasteEnvironment = std::make_unique<NoPasting>();
        environment.colourSample = [this](ScreenColorPicker::SampleDone done) { done(pickedColour); };
        environment.honourTestGuard = options.honourTestGuard;
        return std::make_unique<AppCoordinator>(std::move(environment));
    }

    AppCoordinator& operator*() const { return *coordinator; }
    AppCoordinator* operator->() const { return coordinator.get(); }

private:
    // Lets two coordinators in a row see the same settings, as two launches do.
    class ForwardingDefaults final : public UserDefaults
    {
    public:
        explicit ForwardingDefaults(UserDefaults& target) : target_(target) {}
        QVariant object(const QString& key) const override { return target_.object(key); }
        void set(const QString& key, const QVariant& value) override { target_.set(key, value); }
        void remove(const QString& key) override { target_.remove(key); }
        QStringList keys() const override { return target_.keys(); }

    private:
        UserDefaults& target_;
    };
};

// A screenshot open in the editor with a mark neither copied nor saved.
inline void openUnexportedEdit(AnnotationEditorCoordinator& editor)
{
    QImage image(50, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    editor.openScreenshot(
        CapturedScreenshot{QUuid::createUuid(), CaptureMode::area, image, {}, 1, QDateTime::currentDateTime()}, false);
    Annotation mark;
    mark.id = QUuid::createUuid();
    mark.shape = AnnotationShape::rectangle(QRectF(5, 5, 20, 20));
    editor.editor()->setAnnotations({mark});
}

// Hands the agent store one hook event, as the relay would.
inline void feedAgentEvent(AgentSessionStore& store, const char* kind, const nlohmann::json& event)
{
    const nlohmann::json message{{"agent", kind}, {"event", event}};
    store.handle(QByteArray::fromStdString(message.dump()), nullptr);
}

// A session of that agent that is carrying out a step.
inline void feedWorkingAgent(AgentSessionStore& store, const char* kind, const char* sessionID)
{
    feedAgentEvent(store, kind,
                   {{"hook_event_name", "PreToolUse"}, {"session_id", sessionID}, {"tool_name", "Bash"},
                    {"tool_input", {{"command", "make"}}}});
}

inline QString describeNotice(const NotchWorkspaceNotice& notice)
{
    using Kind = NotchWorkspaceNotice::Kind;
    switch (notice.kind()) {
    case Kind::alarm:
        return "alarm " + QString::number(notice.alarmMinutes().value_or(-1));
    case Kind::keepAwakeOff:
        return "keepAwakeOff";
    case Kind::agentAsks:
        return "agentAsks " + notice.agentNotice()->title;
    case Kind::agentDone:
        return "agentDone " + notice.agentNotice()->title;
    case Kind::network: {
        static const char* names[] = {"speed", "offline", "online", "speedFailed"};
        return QString("network ") + names[int(notice.networkNotice()->kind())];
    }
    default:
        return "other";
    }
}

// Everything the companion was asked to do, one line per request.
inline QStringList* recordCompanion(CompanionController& companion, QObject* context)
{
    auto* log = new QStringList;
    QObject::connect(context, &QObject::destroyed, [log] { delete log; });
    QObject::connect(&companion, &CompanionController::summoned, context, [log] { *log << "summon"; });
    QObject::connect(&companion, &CompanionController::commandPaperRequested, context,
                     [log](const std::optional<CommandID>& focus) {
                         *log << "commandPaper " + (focus ? focus->rawValue : QString());
                     });
    QObject::connect(&companion, &CompanionController::clipboardHistoryRequested, context,
                     [log] { *log << "clipboardHistory"; });
    QObject::connect(&companion, &CompanionController::paperToggled, context, [log](PaperMode mode) {
        *log << (mode == PaperMode::fileShelf ? "paper fileShelf" : "paper quickNotes");
    });
    QObject::connect(&companion, &CompanionController::captureRequested, context,
                     [log](CaptureMode mode, bool annotate) {
                         *log << "capture " + caseName(mode) + (annotate ? " annotated" : "");
                     });
    QObject::connect(&companion, &CompanionController::captureOutcomeDelivered, context,
                     [log](const ScreenshotRunOutcome& outcome) { *log << "outcome " + outcome.text(); });
    QObject::connect(&companion, &CompanionController::noticePresented, context,
                     [log](const NotchWorkspaceNotice& notice) { *log << "notice " + describeNotice(notice); });
    return log;
}

} // namespace pindle::testing
