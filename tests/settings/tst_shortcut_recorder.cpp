// The shortcut recorder against a fake key monitor and fake hot keys: what a
// press does while recording, the feedback texts, and the hot keys paused
// while recording and back exactly once afterwards.

#include "platform/user_defaults.h"
#include "settings/app_settings.h"
#include "settings/shortcut_key_monitoring.h"
#include "settings/shortcut_recorder.h"
#include "settings/shortcut_registry.h"
#include "support/fake_hot_key_service.h"

#include <QtTest>

#include <QSignalSpy>

using namespace pindle;
using pindle::testing::FakeHotKeyService;

namespace {

using namespace ModifierMask;
// Runs the recorder with real settings and a real registry, but with fake hot keys and a fake
// monitor that puts the recorder's two handlers into a shared probe. A test starts a recording,
// calls the stored key handler as if a key had been pressed, then checks recorder, monitor,
// registry and settings together: the monitor runs and the registry is paused exactly as long as a
// recording is on. The fixture registers all hot keys first, so that each recording has something
// to take away and to give back.
constexpr quint32 capsLockBit = 0x400;

// What the fake monitor was handed; kept apart from the monitor so that a
// test can still reach the handlers once the recorder (and its monitor) is gone.
struct MonitorProbe
{
    ShortcutKeyMonitoring::KeyHandler keyHandler;
    ShortcutKeyMonitoring::EndHandler endHandler;
    bool running = false;
    int starts = 0;
    int stops = 0;
};

// Stands in for the window's key source. It never produces a key itself; it only files the
// handlers in the probe, and a test calls them from there.
class FakeKeyMonitor final : public ShortcutKeyMonitoring
{
public:
    explicit FakeKeyMonitor(std::shared_ptr<MonitorProbe> probe) : probe_(std::move(probe)) {}
    void start(KeyHandler keyHandler, EndHandler endHandler) override
    {
        // A start during a running session first counts as a stop, so starts and stops stay paired
        // when the recorder moves from one action to another.
        stop();
        probe_->keyHandler = std::move(keyHandler);
        probe_->endHandler = std::move(endHandler);
        probe_->running = true;
        ++probe_->starts;
    }
    void stop() override
    {
        // Repeated stops are not counted, so stops gives the number of sessions that really ended,
        // not the number of calls.
        if (!probe_->running)
            return;
        probe_->running = false;
        ++probe_->stops;
    }

private:
    std::shared_ptr<MonitorProbe> probe_;
};

// Member order matters: the settings refer to the defaults, the registry to settings and hot keys,
// and the recorder to the registry. Declared last, the recorder is destroyed first, while all it
// refers to still exists.
struct Fixture
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    FakeHotKeyService hotKeys;
    ShortcutRegistry registry{settings, hotKeys};
    // Shared with the fake monitor, which the recorder owns. The fixture's own reference keeps the
    // handlers and counters readable after the recorder is reset.
    std::shared_ptr<MonitorProbe> monitor = std::make_shared<MonitorProbe>();
    std::unique_ptr<ShortcutRecorder> recorder =
        std::make_unique<ShortcutRecorder>(registry, std::make_unique<FakeKeyMonitor>(monitor));

    Fixture() { registry.registerAll(); }

    // A press as the window would report it, while the monitor runs.
    bool press(std::optional<quint32> keyCode, quint32 modifiers)
    {
        // The running check comes first, so a press before any start returns false without calling
        // a handler that has not been set.
        return monitor->running && monitor->keyHandler(keyCode, modifiers);
    }
    QString feedbackText() const
    {
        // No feedback reads as an empty string, which lets the table use "" for rows where nothing
        // is shown.
        const auto& feedback = recorder->feedback();
        return feedback ? feedback->text : QString();
    }
};

} // namespace

class ShortcutRecorderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startingPausesTheHotKeys();
    void pressWhileRecording_data();
    void pressWhileRecording();
    void pressWhileIdleIsNotUsed();
    void losingTheWindowStopsAndResumesOnce();
    void startingAnotherActionEndsTheFirst();
    void feedbackNotifiesOnlyOnChange();
    void handlersDoNotKeepTheRecorderAlive();
};

void ShortcutRecorderTest::startingPausesTheHotKeys()
{
    Fixture f;
    // The old feedback belongs to the clipboard, yet starting on the timer must clear it: feedback
    // from an earlier attempt goes away whichever action it was about.
    f.recorder->setFeedback(ShortcutRecorder::Feedback{ShortcutAction::clipboard, "old"});
    QSignalSpy recordingChanged(f.recorder.get(), &ShortcutRecorder::recordingChanged);

    f.recorder->startRecording(ShortcutAction::timer);
    QCOMPARE(f.recorder->recording(), std::optional(ShortcutAction::timer));
    QVERIFY(!f.recorder->feedback());
    QVERIFY(f.registry.isPaused());
    QVERIFY(f.hotKeys.registered.empty());
    QVERIFY(f.monitor->running);
    QCOMPARE(recordingChanged.count(), 1);
}

void ShortcutRecorderTest::pressWhileRecording_data()
{
    // The columns hold the press, whether the desktop turns the new combination down, and the
    // state expected afterwards. A refusal by the rules leaves recording on for another try;
    // success, Esc and a refusal by the desktop end it.
    QTest::addColumn<int>("keyCode"); // -1: a key shortcuts can't hold
    QTest::addColumn<quint32>("modifiers");
    QTest::addColumn<bool>("desktopRefuses");
    QTest::addColumn<QString>("feedback");
    QTest::addColumn<bool>("stillRecording");
    QTest::addColumn<QString>("timer"); // the timer's stored binding afterwards

    const QString unchanged = "key:46:4608";
    QTest::newRow("Super+Shift+J becomes the timer's")
        << 38 << (super | shift) << false << "" << false << "key:38:4608";
    // The extra bit must be masked out before storing: 0x400 with Super+Shift makes 5632, but the
    // binding still ends in 4608.
    QTest::newRow("Caps Lock held is ignored") << 38 << (super | shift | capsLockBit) << false << "" << false
                                               << "key:38:4608";
    // Esc cancels only without modifiers. With Shift, as in the next row, it is judged like any
    // other combination and refused for lacking Ctrl, Alt or Super.
    QTest::newRow("Esc cancels") << 53 << 0u << false << "" << false << unchanged;
    QTest::newRow("Shift+Esc is a combination")
        << 53 << shift << false << "Shift+Esc can't be used. Use Ctrl, Alt or Super with the key." << true
        << unchanged;
    // Backspace has no special meaning here: it neither clears the binding nor ends the recording.
    QTest::newRow("Backspace alone") << 51 << 0u << false
                                     << "Backspace can't be used. Use Ctrl, Alt or Super with the key." << true
                                     << unchanged;
    QTest::newRow("the clipboard's combination")
        << 9 << (super | shift) << false << "Super+Shift+V can't be used. Already used for Clipboard history."
        << true << unchanged;
    QTest::newRow("Alt+A") << 0 << alt << false
                           << "Alt+A can't be used. Alt alone is used by menus and typing, and Super alone by the "
                              "desktop. Add Shift or Ctrl."
                           << true << unchanged;
    QTest::newRow("Ctrl+Shift+J")
        << 38 << (ctrl | shift) << false
        << "Ctrl+Shift+J can't be used. Used by the desktop or apps for the front app's commands, such as copy, "
           "save and quit."
        << true << unchanged;
    QTest::newRow("Super+L") << 37 << super << false
                             << "Super+L can't be used. Used by the desktop or apps for locking the screen." << true
                             << unchanged;
    // The combination passes the rules and fails only at registration. Recording is over by then,
    // so the feedback appears while the monitor is stopped and the old binding, 46, is registered
    // again.
    QTest::newRow("the desktop refuses")
        << 38 << (super | shift) << true
        << "The desktop didn't accept Super+Shift+J: another app has already taken it. The previous shortcut is kept."
        << false << unchanged;
    QTest::newRow("a key outside the shortcut keys")
        << -1 << super << false
        << "This key can't be used in a shortcut. Use a letter, digit, punctuation mark, or a function, arrow or "
           "editing key."
        << true << unchanged;
}

void ShortcutRecorderTest::pressWhileRecording()
{
    QFETCH(int, keyCode);
    QFETCH(quint32, modifiers);
    QFETCH(bool, desktopRefuses);
    QFETCH(QString, feedback);
    QFETCH(bool, stillRecording);
    QFETCH(QString, timer);

    Fixture f;
    // Only the new combination is refused. The timer's default, key 46, stays available, so going
    // back to it can succeed.
    if (desktopRefuses)
        f.hotKeys.refused.insert({38, super | shift});
    f.recorder->startRecording(ShortcutAction::timer);

    // Every row expects true: while recording, a press is used up even when it is refused or has
    // no key code, so it does not go on to the window.
    QVERIFY(f.press(keyCode < 0 ? std::nullopt : std::optional<quint32>(keyCode), modifiers));
    QCOMPARE(f.feedbackText(), feedback);
    // Without feedback the optional is empty and must not be dereferenced.
    if (!feedback.isEmpty())
        QCOMPARE(f.recorder->feedback()->action, ShortcutAction::timer);
    // These three must agree. A monitor left running or a registry left paused after the end would
    // leave the hot keys dead or the keyboard captured.
    QCOMPARE(f.recorder->recording().has_value(), stillRecording);
    QCOMPARE(f.monitor->running, stillRecording);
    QCOMPARE(f.registry.isPaused(), stillRecording);
    QCOMPARE(f.settings.shortcuts().value(ShortcutAction::timer).storedText(), timer);
    if (!stillRecording) {
        // Every hot key is back, the timer's on its (new or kept) binding.
        QCOMPARE(f.hotKeys.registered.size(), std::size_t(11));
        QCOMPARE(f.hotKeys.registered.at(ShortcutAction::timer),
                 f.settings.shortcuts().value(ShortcutAction::timer).combination);
        QVERIFY(f.registry.failed().empty());
    }
}

void ShortcutRecorderTest::pressWhileIdleIsNotUsed()
{
    Fixture f;
    // These calls go straight to the recorder, since press() would return false by itself with the
    // monitor stopped. Even Esc is left for others when there is nothing to cancel.
    QVERIFY(!f.recorder->handleKey(38, super | shift));
    QVERIFY(!f.recorder->handleKey(53, 0));
    QCOMPARE(f.settings.shortcuts().value(ShortcutAction::timer), defaultBinding(ShortcutAction::timer));
}

void ShortcutRecorderTest::losingTheWindowStopsAndResumesOnce()
{
    Fixture f;
    f.recorder->startRecording(ShortcutAction::timer);
    QVERIFY(f.press(53, shift)); // refused: recording goes on, feedback stays
    // Reset after the start, so that the count covers only what ending the recording registers.
    f.hotKeys.registrations = 0;

    f.monitor->endHandler();
    QVERIFY(!f.recorder->recording());
    QVERIFY(!f.monitor->running);
    QVERIFY(!f.registry.isPaused());
    QCOMPARE(f.hotKeys.registrations, 11);
    QVERIFY(f.recorder->feedback()); // the feedback outlives the recording

    // The recording is already over, so neither a second stop nor a late end from the monitor may
    // register anything: the count stays at 11 and not 22 or 33.
    f.recorder->stopRecording();
    f.monitor->endHandler();
    QCOMPARE(f.hotKeys.registrations, 11);
    QCOMPARE(f.monitor->stops, 1);
}

void ShortcutRecorderTest::startingAnotherActionEndsTheFirst()
{
    Fixture f;
    f.recorder->startRecording(ShortcutAction::timer);
    // Cleared once the first recording has removed its hot keys, so the log shows only the switch:
    // 11 entries with "+" and then 11 with "-".
    f.hotKeys.log.clear();

    f.recorder->startRecording(ShortcutAction::clipboard);
    QCOMPARE(f.recorder->recording(), std::optional(ShortcutAction::clipboard));
    QVERIFY(f.registry.isPaused());
    QVERIFY(f.hotKeys.registered.empty());
    QCOMPARE(f.monitor->starts, 2);
    // The timer's recording gave every hot key back before the clipboard's took them away again.
    QCOMPARE(f.hotKeys.log.size(), 22);
    QCOMPARE(f.hotKeys.log.first(), QString("+summon 49:4608"));
    QCOMPARE(f.hotKeys.log.last(), QString("-prompter"));
}

void ShortcutRecorderTest::feedbackNotifiesOnlyOnChange()
{
    Fixture f;
    QSignalSpy changed(f.recorder.get(), &ShortcutRecorder::feedbackChanged);
    // Four of the seven calls change something: nothing to timer "a", timer to clipboard, "a" to
    // "b", and back to nothing. A change of action alone counts, even with the same text.
    f.recorder->setFeedback(std::nullopt);
    f.recorder->setFeedback(ShortcutRecorder::Feedback{ShortcutAction::timer, "a"});
    f.recorder->setFeedback(ShortcutRecorder::Feedback{ShortcutAction::timer, "a"});
    f.recorder->setFeedback(ShortcutRecorder::Feedback{ShortcutAction::clipboard, "a"});
    f.recorder->setFeedback(ShortcutRecorder::Feedback{ShortcutAction::clipboard, "b"});
    f.recorder->setFeedback(std::nullopt);
    f.recorder->setFeedback(std::nullopt);
    QCOMPARE(changed.count(), 4);
}

void ShortcutRecorderTest::handlersDoNotKeepTheRecorderAlive()
{
    Fixture f;
    f.recorder->startRecording(ShortcutAction::timer);
    // Copies taken while recording play the part of an event that is still on its way when the
    // recorder is destroyed. Called later, they must notice that it is gone, report the key as
    // unused and leave the settings alone.
    const auto keyHandler = f.monitor->keyHandler;
    const auto endHandler = f.monitor->endHandler;
    f.recorder.reset();

    QVERIFY(!keyHandler(38, super | shift));
    endHandler();
    QCOMPARE(f.settings.shortcuts().value(ShortcutAction::timer), defaultBinding(ShortcutAction::timer));
}

QTEST_GUILESS_MAIN(ShortcutRecorderTest)
#include "tst_shortcut_recorder.moc"
