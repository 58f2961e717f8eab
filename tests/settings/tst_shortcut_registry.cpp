// The shortcut registry against fake hot keys: validation with the reserved
// table, registering all, pausing, changing one binding with its rollback,
// restoring the defaults, and the texts shown beside menu items and commands.

#include "platform/user_defaults.h"
#include "settings/app_settings.h"
#include "settings/shortcut_registry.h"
#include "support/fake_hot_key_service.h"

#include <QtTest>

#include <QSignalSpy>

using namespace pindle;
using pindle::testing::FakeHotKeyService;

namespace {

using namespace ModifierMask;

// Checks the registry between real settings and fake hot keys. Tests arrange bindings and refusals
// first, then call the registry and compare three views that can differ: the stored binding, the
// combination actually registered, and the set of failed actions. An action can keep its binding
// and still have no hot key, and then it counts as failed and shows no text. The fake's log and
// counter also show the order and number of registrations, which matters where one action needs a
// combination that another still holds.
constexpr quint32 keyA = 0, keyD = 2, keyJ = 38, keyK = 40, keyL = 37, keyM = 46, keyS = 1, keyT = 17, keyV = 9;
constexpr quint32 keySpace = 49, keyTab = 48, keyEsc = 53, keyBackspace = 51, keyDelete = 117;
// The codes don't follow the numbers on the keys: F1 is 122, F2 is 120 and F5 is 96. A range such
// as F1 to F12 can't be tested by comparing codes.
constexpr quint32 keyF1 = 122, keyF2 = 120, keyF4 = 118, keyF5 = 96, keyF12 = 111, keyF13 = 105;
constexpr quint32 keyLeft = 123, keyDown = 125;

// A registry over fresh settings, with hot keys that refuse what the test says.
struct Fixture
{
    // Declared in order of use: settings refer to the defaults, the registry to settings and hot
    // keys. Unlike a running app, nothing is registered yet, so a test can set bindings and
    // refusals before its first registerAll().
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    FakeHotKeyService hotKeys;
    ShortcutRegistry registry{settings, hotKeys};

    // Writes straight to the settings, without the registry's validation, so a test can set up
    // states that setBinding() would reject, such as two actions with one combination. No value
    // turns the action off.
    void bind(ShortcutAction action, std::optional<CarbonKeyCombination> combination)
    {
        // The whole table is copied, changed in one place and set again, so the other actions keep
        // their bindings.
        AppSettings::Shortcuts shortcuts = settings.shortcuts();
        if (combination)
            shortcuts.insert(action, KeyBinding{*combination});
        else
            shortcuts.remove(action);
        settings.setShortcuts(shortcuts);
    }
    // What the desktop holds at the moment, as code and modifiers: "38:4608" is Super+Shift+J.
    // "none" covers an action that is off, failed or paused alike.
    QString registeredText(ShortcutAction action) const
    {
        const auto it = hotKeys.registered.find(action);
        return it == hotKeys.registered.end() ? QStringLiteral("none")
                                              : QStringLiteral("%1:%2").arg(it->second.keyCode).arg(it->second.modifiers);
    }
    // What the settings hold, whether or not the hot key could be registered. A missing entry is
    // an action turned off.
    QString storedText(ShortcutAction action) const
    {
        const auto it = settings.shortcuts().constFind(action);
        return it == settings.shortcuts().constEnd() ? QStringLiteral("off") : it->storedText();
    }
};

} // namespace

class ShortcutRegistryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validate_data();
    void validate();
    void registerAllWithDefaults();
    void registerAllFailsRefusedAndRepeatedCombinations();
    void pauseUnregistersAndTheNextChangeRebuildsOnce();
    void setBinding_data();
    void setBinding();
    void restoreDefaultsAfterASwap();
    void restoreDefaultsRetriesAFailedDefault();
    void textsLeaveOutOffAndFailedActions();
};

// Each row is judged as a new binding for the timer while all other actions have their defaults.
// Where several rules would refuse a combination, the expected message also fixes which of them
// speaks first.
void ShortcutRegistryTest::validate_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<quint32>("modifiers");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString frontApp = "Used by the desktop or apps for the front app's commands, such as copy, save and quit.";
    const QString typing = "Alt alone is used by menus and typing, and Super alone by the desktop. Add Shift or Ctrl.";
    const QString noModifier = "Use Ctrl, Alt or Super with the key.";
    const QString server = "Used by the desktop or apps for the X server and virtual terminals.";

    // Accepted; the action being set is the timer (Super+Shift+M).
    QTest::newRow("Super+Shift+J") << keyJ << (super | shift) << "";
    QTest::newRow("Ctrl+Alt+A") << keyA << (ctrl | alt) << "";
    QTest::newRow("Super+Alt+A") << keyA << (super | alt) << "";
    QTest::newRow("Super+Shift+A") << keyA << (super | shift) << "";
    // The same modifier is refused with A: Alt alone is a problem only for keys that type
    // something.
    QTest::newRow("Alt+F5: named keys are free of the typing rule") << keyF5 << alt << "";
    QTest::newRow("Super+Left: named keys are free of the typing rule") << keyLeft << super << "";
    // An action's present combination must not count as taken by itself, or choosing it again
    // would be an error.
    QTest::newRow("the timer's own combination") << keyM << (super | shift) << "";
    QTest::newRow("Super+Shift+L is not Super+L") << keyL << (super | shift) << "";
    // The reserved block ends at F12; F1 and F12 at its two ends are refused below.
    QTest::newRow("Ctrl+Alt+F13 is past the terminals") << keyF13 << (ctrl | alt) << "";

    // Modifier keys, and keys without Ctrl, Alt or Super.
    QTest::newRow("Shift key itself") << 56u << shift << "Add a key to the modifiers.";
    // Code 55 with no modifiers breaks two rules at once. Asking for a key is the more useful
    // answer, since the user has pressed only a modifier so far.
    QTest::newRow("a modifier key comes before a missing modifier") << 55u << 0u << "Add a key to the modifiers.";
    QTest::newRow("Fn key") << 63u << super << "Add a key to the modifiers.";
    QTest::newRow("A alone") << keyA << 0u << noModifier;
    QTest::newRow("Shift+Esc") << keyEsc << shift << noModifier;
    QTest::newRow("Backspace alone") << keyBackspace << 0u << noModifier;

    // Ctrl on its own belongs to the app in front.
    QTest::newRow("Ctrl+K") << keyK << ctrl << frontApp;
    QTest::newRow("Ctrl+Shift+A") << keyA << (ctrl | shift) << frontApp;
    QTest::newRow("Ctrl+Shift+J") << keyJ << (ctrl | shift) << frontApp;
    // Function keys get no exception here: Ctrl+F5 is refused where Alt+F5 is accepted.
    QTest::newRow("Ctrl+F5") << keyF5 << ctrl << frontApp;

    // Alt (with or without Shift) and Super alone.
    QTest::newRow("Alt+A") << keyA << alt << typing;
    // Shift doesn't rescue Alt, though it does rescue Super: Super+Shift+A is accepted above.
    QTest::newRow("Alt+Shift+A") << keyA << (alt | shift) << typing;
    QTest::newRow("Super+A") << keyA << super << typing;
    // Space counts as a typing key, unlike the arrows and function keys.
    QTest::newRow("Alt+Space") << keySpace << alt << typing;

    // The desktop's own combinations.
    QTest::newRow("Super+L") << keyL << super << "Used by the desktop or apps for locking the screen.";
    QTest::newRow("Ctrl+Alt+L") << keyL << (ctrl | alt) << "Used by the desktop or apps for locking the screen.";
    QTest::newRow("Ctrl+Alt+Delete") << keyDelete << (ctrl | alt) << "Used by the desktop or apps for logging out.";
    QTest::newRow("Ctrl+Alt+T") << keyT << (ctrl | alt) << "Used by the desktop or apps for opening a terminal.";
    QTest::newRow("Alt+Tab") << keyTab << alt << "Used by the desktop or apps for switching apps.";
    QTest::newRow("Super+Tab") << keyTab << super << "Used by the desktop or apps for switching apps.";
    QTest::newRow("Alt+F4") << keyF4 << alt << "Used by the desktop or apps for closing windows.";
    QTest::newRow("Alt+F2") << keyF2 << alt << "Used by the desktop or apps for running a command.";
    QTest::newRow("Super+Space") << keySpace << super << "Used by the desktop or apps for switching input sources.";
    QTest::newRow("Super+D") << keyD << super << "Used by the desktop or apps for showing the desktop.";
    QTest::newRow("Ctrl+Alt+Left") << keyLeft << (ctrl | alt) << "Used by the desktop or apps for switching workspaces.";
    QTest::newRow("Ctrl+Alt+Down") << keyDown << (ctrl | alt) << "Used by the desktop or apps for switching workspaces.";
    QTest::newRow("Ctrl+Alt+Backspace") << keyBackspace << (ctrl | alt) << server;
    QTest::newRow("Ctrl+Alt+F1") << keyF1 << (ctrl | alt) << server;
    QTest::newRow("Ctrl+Alt+F12") << keyF12 << (ctrl | alt) << server;

    // Another action's binding.
    QTest::newRow("the clipboard's Super+Shift+V") << keyV << (super | shift) << "Already used for Clipboard history.";
    QTest::newRow("summon's Super+Shift+Space") << keySpace << (super | shift) << "Already used for Wake / sleep.";
}

void ShortcutRegistryTest::validate()
{
    QFETCH(quint32, keyCode);
    QFETCH(quint32, modifiers);
    QFETCH(QString, message);

    // Validation is static and gets the bindings passed in, so no registry or hot keys are needed.
    // Empty defaults give every action its default binding.
    InMemoryDefaults defaults;
    AppSettings settings(defaults);
    const auto rejection = ShortcutRegistry::validate({keyCode, modifiers}, ShortcutAction::timer, settings.shortcuts());
    // No rejection becomes a null string, which Qt treats as equal to the "" of the accepted rows.
    QCOMPARE(rejection ? rejection->message() : QString(), message);
}

void ShortcutRegistryTest::registerAllWithDefaults()
{
    Fixture f;
    // Connected before the first round. The failed set is empty before and after it, so a fully
    // successful start must send no signal.
    QSignalSpy failedChanged(&f.registry, &ShortcutRegistry::failedChanged);
    f.registry.registerAll();

    QCOMPARE(f.hotKeys.registered.size(), std::size_t(11));
    for (const ShortcutAction action : allShortcutActions)
        QCOMPARE(f.hotKeys.registered.at(action), defaultBinding(action).combination);
    QVERIFY(f.registry.failed().empty());
    QCOMPARE(failedChanged.count(), 0);
    QCOMPARE(f.registry.displayText(ShortcutAction::clipboard), std::optional<QString>("Super+Shift+V"));
    QCOMPARE(f.registry.displayText(ShortcutAction::summon), std::optional<QString>("Super+Shift+Space"));
}

void ShortcutRegistryTest::registerAllFailsRefusedAndRepeatedCombinations()
{
    Fixture f;
    // The screenshot has the clipboard's combination; the desktop refuses the timer's.
    f.bind(ShortcutAction::screenshot, CarbonKeyCombination{keyV, super | shift});
    f.hotKeys.refused.insert(defaultBinding(ShortcutAction::timer).combination);
    QSignalSpy failedChanged(&f.registry, &ShortcutRegistry::failedChanged);

    f.registry.registerAll();
    QCOMPARE(f.registry.failed(), (ShortcutRegistry::ActionSet{ShortcutAction::screenshot, ShortcutAction::timer}));
    QCOMPARE(f.registeredText(ShortcutAction::clipboard), QString("9:4608"));
    QCOMPARE(f.registeredText(ShortcutAction::screenshot), QString("none"));
    QVERIFY(!f.registry.displayText(ShortcutAction::screenshot));
    QVERIFY(!f.registry.displayText(ShortcutAction::timer));
    // Two actions failed in the round, but the signal is sent once, for the set as a whole.
    QCOMPARE(failedChanged.count(), 1);

    // The same outcome again is no change.
    f.registry.registerAll();
    QCOMPARE(failedChanged.count(), 1);
    // Every hot key was removed before the second round.
    QCOMPARE(f.hotKeys.log.count(QStringLiteral("-clipboard")), 1);
}

void ShortcutRegistryTest::pauseUnregistersAndTheNextChangeRebuildsOnce()
{
    Fixture f;
    // One of the 11 actions is off, which leaves ten for the registry to try in each round.
    f.bind(ShortcutAction::timer, std::nullopt);
    f.registry.registerAll();
    // Refused only after a first round that worked, so the clipboard goes from registered to
    // failed in the second one.
    f.hotKeys.refused.insert(defaultBinding(ShortcutAction::clipboard).combination);
    f.registry.registerAll();
    QCOMPARE(f.registry.failed(), ShortcutRegistry::ActionSet{ShortcutAction::clipboard});

    f.registry.pause();
    // Pauses don't nest: after two of them a single resume is enough.
    f.registry.pause();
    QVERIFY(f.registry.isPaused());
    QVERIFY(f.hotKeys.registered.empty());
    // Pausing takes the hot keys away without forgetting which ones failed, so having no hot key
    // during a pause is not mistaken for a failure.
    QCOMPARE(f.registry.failed(), ShortcutRegistry::ActionSet{ShortcutAction::clipboard});

    // The counter includes attempts that are refused. The resume tries all ten bound actions,
    // clipboard included, and the change adds one for the timer.
    f.hotKeys.registrations = 0;
    // A change made during a pause ends the pause first and then applies the new binding, so the
    // caller needs no resume() of its own.
    const auto result = f.registry.setBinding(ShortcutAction::timer, CarbonKeyCombination{keyJ, super | shift});
    QCOMPARE(result.kind, ShortcutChangeResult::Kind::saved);
    QVERIFY(!f.registry.isPaused());
    // Nine bound actions once (the clipboard refused again), then the timer.
    QCOMPARE(f.hotKeys.registrations, 10 + 1);
    QCOMPARE(f.registeredText(ShortcutAction::timer), QString("38:4608"));

    f.registry.resume(); // not paused: nothing happens
    QCOMPARE(f.hotKeys.registrations, 11);
}

// Each row describes the desktop before and after the first registration, the change asked of the
// timer, and four results: the binding in memory, what was written, the hot key, and whether the
// timer counts as failed.
void ShortcutRegistryTest::setBinding_data()
{
    QTest::addColumn<QList<quint32>>("refusedAtStart"); // keys with Super+Shift
    QTest::addColumn<QList<quint32>>("refusedLater");
    QTest::addColumn<int>("keyCode"); // -1: turn off
    QTest::addColumn<quint32>("modifiers");
    QTest::addColumn<ShortcutChangeResult::Kind>("result");
    QTest::addColumn<QString>("stored");     // the timer's binding afterwards
    QTest::addColumn<QString>("written");    // its key in the settings file, "" when never written
    QTest::addColumn<QString>("registered"); // its hot key afterwards
    QTest::addColumn<bool>("failed");

    using K = ShortcutChangeResult::Kind;
    const QList<quint32> none;
    const int j = int(keyJ);
    const int m = int(keyM);
    const quint32 superShift = super | shift;

    QTest::newRow("new combination") << none << none << j << superShift << K::saved << "key:38:4608"
                                     << "key:38:4608" << "38:4608" << false;
    // Saved without any work. The default was never written to the settings file and isn't written
    // now either.
    QTest::newRow("same combination: nothing to do") << none << none << m << superShift << K::saved << "key:46:4608"
                                                     << "" << "46:4608" << false;
    QTest::newRow("taken: nothing changes") << none << none << int(keyV) << superShift << K::rejected
                                            << "key:46:4608" << "" << "46:4608" << false;
    QTest::newRow("reserved: nothing changes") << none << none << int(keyL) << super << K::rejected << "key:46:4608"
                                               << "" << "46:4608" << false;
    // The old hot key has been given up by the time the new one is refused, so it has to be
    // registered again. The settings are untouched, as the empty written column shows.
    QTest::newRow("desktop refuses: the old one is back") << none << QList<quint32>{keyJ} << j << superShift
                                                          << K::registrationFailed << "key:46:4608" << ""
                                                          << "46:4608" << false;
    // Here the way back is blocked too. The binding stays 46 in the settings, but the timer is
    // left without a hot key and marked as failed.
    QTest::newRow("desktop refuses both") << none << QList<quint32>{keyJ, keyM} << j << superShift
                                          << K::registrationFailed << "key:46:4608" << "" << "none" << true;
    // Picking the same combination is not skipped when its hot key is missing. The desktop accepts
    // it this time, the failure is cleared, and there is still nothing to write.
    QTest::newRow("failed: the same combination is tried again") << QList<quint32>{keyM} << none << m << superShift
                                                                 << K::saved << "key:46:4608" << "" << "46:4608"
                                                                 << false;
    QTest::newRow("failed: a refused new one leaves it failed")
        << QList<quint32>{keyM} << QList<quint32>{keyM, keyJ} << j << superShift << K::registrationFailed
        << "key:46:4608" << "" << "none" << true;
    // The old combination is still refused, which doesn't matter: it is needed only if the new one
    // fails.
    QTest::newRow("failed: a new one that works") << QList<quint32>{keyM} << QList<quint32>{keyM} << j << superShift
                                                  << K::saved << "key:38:4608" << "key:38:4608" << "38:4608" << false;
    // Turning off is written as "disabled", because a missing key in the file would mean the
    // default. The "off" beside it is only the fixture's word for no binding.
    QTest::newRow("turning off") << none << none << -1 << 0u << K::saved << "off" << "disabled" << "none" << false;
    // There is no hot key to remove here, but the failure mark has to go: an action that is off
    // can't be a failed one.
    QTest::newRow("turning off a failed one") << QList<quint32>{keyM} << none << -1 << 0u << K::saved << "off"
                                              << "disabled" << "none" << false;
}

void ShortcutRegistryTest::setBinding()
{
    QFETCH(QList<quint32>, refusedAtStart);
    QFETCH(QList<quint32>, refusedLater);
    QFETCH(int, keyCode);
    QFETCH(quint32, modifiers);
    QFETCH(ShortcutChangeResult::Kind, result);
    QFETCH(QString, stored);
    QFETCH(QString, written);
    QFETCH(QString, registered);
    QFETCH(bool, failed);

    // Replaces the whole set of refusals, so a key listed only at the start is accepted again
    // later. The keys are always taken with Super+Shift.
    const auto refuse = [](FakeHotKeyService& hotKeys, const QList<quint32>& keys) {
        hotKeys.refused.clear();
        for (const quint32 key : keys)
            hotKeys.refused.insert({key, super | shift});
    };
    Fixture f;
    // The first set applies to the opening round and the second to the change alone. That is how a
    // row can begin with a failed timer whose combination has since become free.
    refuse(f.hotKeys, refusedAtStart);
    f.registry.registerAll();
    refuse(f.hotKeys, refusedLater);

    const auto combination = keyCode < 0 ? std::nullopt
                                         : std::optional<CarbonKeyCombination>({quint32(keyCode), modifiers});
    QCOMPARE(f.registry.setBinding(ShortcutAction::timer, combination).kind, result);
    QCOMPARE(f.storedText(ShortcutAction::timer), stored);
    QCOMPARE(f.defaults.stringValue(AppSettings::shortcutKey(ShortcutAction::timer)).value_or(QString()), written);
    QCOMPARE(f.registeredText(ShortcutAction::timer), registered);
    QCOMPARE(f.registry.failed().contains(ShortcutAction::timer), failed);
    // A text is shown only for a shortcut that works: the action must be on and its hot key
    // registered.
    QCOMPARE(f.registry.displayText(ShortcutAction::timer).has_value(), stored != "off" && !failed);
    // No other action was touched.
    QCOMPARE(f.registeredText(ShortcutAction::clipboard), QString("9:4608"));
}

void ShortcutRegistryTest::restoreDefaultsAfterASwap()
{
    Fixture f;
    // The swap goes by way of J, so that no two actions share a combination at any step: the
    // clipboard first frees V, the screenshot takes it, and then the clipboard takes the S left
    // behind.
    f.bind(ShortcutAction::clipboard, CarbonKeyCombination{keyJ, super | shift});
    f.bind(ShortcutAction::screenshot, CarbonKeyCombination{keyV, super | shift});
    f.bind(ShortcutAction::clipboard, CarbonKeyCombination{keyS, super | shift});
    f.bind(ShortcutAction::timer, std::nullopt);
    f.registry.registerAll();
    f.registry.pause();
    // Cleared after the pause, so the log begins with what the restore itself does: ten actions
    // come back with their changed bindings, then five entries put the defaults in place.
    f.hotKeys.log.clear();

    f.registry.restoreDefaults();

    QVERIFY(!f.registry.isPaused());
    QVERIFY(f.registry.failed().empty());
    for (const ShortcutAction action : allShortcutActions) {
        QCOMPARE(f.settings.shortcuts().value(action), defaultBinding(action));
        QCOMPARE(f.hotKeys.registered.at(action), defaultBinding(action).combination);
    }
    // After the resume's full round, both swapped actions lose their hot keys
    // before either gets its default back.
    const QStringList tail = f.hotKeys.log.mid(f.hotKeys.log.size() - 5);
    QCOMPARE(tail, (QStringList{"-clipboard", "-screenshot", "+clipboard 9:4608", "+screenshot 1:4608",
                                "+timer 46:4608"}));
    // The stored form differs between actions: the clipboard's default is written as a word, the
    // timer's as a key code with modifiers.
    QCOMPARE(f.defaults.stringValue("clipboardShortcut"), std::optional<QString>("controlShiftV"));
    QCOMPARE(f.defaults.stringValue("timerShortcut"), std::optional<QString>("key:46:4608"));
}

void ShortcutRegistryTest::restoreDefaultsRetriesAFailedDefault()
{
    Fixture f;
    f.hotKeys.refused.insert(defaultBinding(ShortcutAction::prompter).combination);
    f.registry.registerAll();
    QCOMPARE(f.registry.failed(), ShortcutRegistry::ActionSet{ShortcutAction::prompter});
    // Taken after the first round, so that only writes made by the restore would show up as a
    // difference.
    const int writes = f.defaults.writeCount();

    f.hotKeys.refused.clear();
    f.hotKeys.log.clear();
    f.registry.restoreDefaults();
    QVERIFY(f.registry.failed().empty());
    // The single entry shows that the ten working hot keys were not registered anew. There is no
    // "-prompter" before it, because a failed action holds nothing to remove.
    QCOMPARE(f.hotKeys.log, QStringList{"+prompter 15:4608"});
    QCOMPARE(f.defaults.writeCount(), writes); // it was the default already
}

void ShortcutRegistryTest::textsLeaveOutOffAndFailedActions()
{
    Fixture f;
    f.bind(ShortcutAction::timer, std::nullopt);
    f.hotKeys.refused.insert(defaultBinding(ShortcutAction::keepAwake).combination);
    f.registry.registerAll();

    const QHash<CommandID, QString> texts = f.registry.shortcutTextsByCommandID();
    // Nine actions have a working shortcut here, but only seven appear: summon and commandPaper
    // have no entry in this table. It is compared as a whole, so an empty text for the timer or
    // keepAwake would fail as well.
    const QHash<CommandID, QString> expected{
        {CommandID("clipboard-history"), "Super+Shift+V"}, {CommandID("screenshot"), "Super+Shift+S"},
        {CommandID("quick-notes"), "Super+Shift+N"},       {CommandID("file-shelf"), "Super+Shift+F"},
        {CommandID("text-capture"), "Super+Shift+T"},      {CommandID("pick-colour"), "Super+Shift+P"},
        {CommandID("prompter"), "Super+Shift+R"},
    };
    QCOMPARE(texts, expected);
    QVERIFY(!f.registry.displayText(ShortcutAction::timer));
    QVERIFY(!f.registry.displayText(ShortcutAction::keepAwake));
    // Being absent from the command table doesn't mean having no text: asked for by action, the
    // shortcut is there.
    QCOMPARE(f.registry.displayText(ShortcutAction::commandPaper), std::optional<QString>("Super+Shift+C"));
}

// Nothing here opens a window, so the test runs without a display.
QTEST_GUILESS_MAIN(ShortcutRegistryTest)
#include "tst_shortcut_registry.moc"
