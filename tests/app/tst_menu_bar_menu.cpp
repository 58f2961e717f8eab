// The tray menu's rows as a function of the state, and what the rows do.

#include "app/app_delegate.h"
#include "app/menu_bar_menu.h"
#include "commands/command_registry.h"
#include "coordinator_fixture.h"
#include "settings/app_settings.h"
#include "system/countdown_timer.h"
#include "system/keep_awake.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::testing;

// Checks the menu in two halves: the rows computed from a plain state value, and the effects of
// performing a row's command on a live coordinator. Both halves flatten rows to text through one
// helper, so an expected menu reads as a list of strings. The state-only cases need no delegate or
// fixture, while the command tests build a fresh fixture, delegate and menu, perform commands,
// then read back settings, timer, keep-awake state or the rows again. Registering the state as a
// metatype lets it travel through a test data column.
Q_DECLARE_METATYPE(pindle::MenuBarState)

namespace {

// One line per row: "-" for a separator, "[x] " for a toggle that is on,
// "[ ] " for one that is off, and a submenu's buttons in braces.
QStringList lines(const QList<MenuBarRow>& rows)
{
    QStringList out;
    for (const MenuBarRow& row : rows) {
        switch (row.kind) {
        case MenuBarRow::Kind::separator:
            out << "-";
            break;
        case MenuBarRow::Kind::toggle:
            out << (row.checked ? "[x] " : "[ ] ") + row.title;
            break;
        // Children go through this same function, so a submenu takes one entry however many
        // buttons it holds, and row indexes count top-level rows only.
        case MenuBarRow::Kind::submenu:
            out << row.title + " {" + lines(row.children).join(", ") + "}";
            break;
        case MenuBarRow::Kind::button:
            out << row.title;
            break;
        }
    }
    return out;
}

// Starts with the separator that closes the state-dependent part, so a case lists just the rows
// before it.
const QStringList tail{"-", "Settings…", "Check for Updates…", "Welcome & Help…", "About Pindle", "-", "Quit Pindle"};

} // namespace

class MenuBarMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titles_data();
    void titles();
    void rowsRunTheirActions();
    void keepAwakeRowFollowsWhatTheDesktopTook_data();
    void keepAwakeRowFollowsWhatTheDesktopTook();
};

void MenuBarMenuTest::titles_data()
{
    QTest::addColumn<MenuBarState>("state");
    QTest::addColumn<QStringList>("head"); // the rows above the settings

    // Each case copies this default state and changes only the fields it is about, so nothing
    // carries over from one case to the next.
    const MenuBarState base;
    QTest::newRow("a new user")
        << base
        << QStringList{"Wake Companion", "Commands…", "Clipboard History", "Pause Clipboard Recording", "Quick Annotate",
                       "Capture Area Without Annotating", "[ ] Keep Computer Awake"};

    MenuBarState shortcuts = base;
    shortcuts.companion = CompanionState::idle;
    shortcuts.shortcuts = {{ShortcutAction::summon, "Super+Shift+Space"},
                           {ShortcutAction::clipboard, "Super+Shift+V"},
                           {ShortcutAction::screenshot, "Super+Shift+S"},
                           {ShortcutAction::keepAwake, "Super+Shift+A"}};
    // Paused keeps the recording row but turns its title to Resume; the screenshot shortcut lands
    // on the annotating row, not on the plain capture below it.
    shortcuts.recording = ClipboardRecording::paused;
    QTest::newRow("awake, with shortcuts, paused")
        << shortcuts
        << QStringList{"Put Companion to Sleep\tSuper+Shift+Space", "Commands…", "Clipboard History\tSuper+Shift+V",
                       "Resume Clipboard Recording", "Quick Annotate\tSuper+Shift+S", "Capture Area Without Annotating",
                       "[ ] Keep Computer Awake\tSuper+Shift+A"};

    MenuBarState window = base;
    // A recording that never started drops the pause or resume row altogether, so the later rows
    // move up by one.
    window.recording = ClipboardRecording::notStarted;
    window.defaultMode = CaptureMode::window;
    window.hasLid = true;
    // A companion on its way back to sleep already counts as asleep, so the row offers to wake it.
    window.companion = CompanionState::returningToSleep;
    QTest::newRow("window mode, recording never started, a laptop")
        << window
        << QStringList{"Wake Companion", "Commands…", "Clipboard History", "Take Screenshot (Window)", "Quick Annotate…",
                       "Keep Computer Awake {Lid Open, Lid Closed}"};

    MenuBarState text = base;
    text.defaultMode = CaptureMode::text;
    text.afterSelection = ScreenshotAfterSelection::standard;
    text.keepAwakeOn = true;
    text.timerMinutesLeft = 1;
    QTest::newRow("text mode, awake, one minute left")
        << text
        << QStringList{"Wake Companion", "Commands…", "Clipboard History", "Pause Clipboard Recording",
                       "Copy Text on Screen", "Quick Annotate…", "[x] Keep Computer Awake", "Cancel Timer (1 min left)"};

    MenuBarState lid = base;
    lid.defaultMode = CaptureMode::display;
    lid.afterSelection = ScreenshotAfterSelection::standard;
    lid.keepAwakeOn = true;
    // With a lid present but nothing held, the row is a submenu of two choices; once keep-awake is
    // on it becomes a single checked toggle that names the closed lid.
    lid.holdsLid = true;
    lid.hasLid = true;
    lid.timerMinutesLeft = 25;
    QTest::newRow("full display, lid held, a timer")
        << lid
        << QStringList{"Wake Companion", "Commands…", "Clipboard History", "Pause Clipboard Recording",
                       "Take Screenshot (Full display)", "Quick Annotate…", "[x] Keep Computer Awake, Lid Closed",
                       "Cancel Timer (25 min left)"};
}

void MenuBarMenuTest::titles()
{
    QFETCH(MenuBarState, state);
    QFETCH(QStringList, head);
    // Comparing whole lists makes an extra, missing or reordered row fail as well as a wrong
    // title.
    QCOMPARE(lines(MenuBarMenu::rows(state)), head + tail);
}

void MenuBarMenuTest::rowsRunTheirActions()
{
    CoordinatorFixture fixture;
    QStringList terminated;
    // The injected callback records the quit request instead of ending the test process. The list
    // it captures by reference is declared first, so it outlives the delegate.
    AppDelegate delegate(std::move(fixture.coordinator), [&] { terminated << "terminate"; });
    AppCoordinator& coordinator = delegate.coordinator();
    QStringList* log = recordCompanion(coordinator.companion(), this);
    MenuBarMenu menu(delegate);

    menu.perform(MenuBarCommand::otherScreenshot); // area captures annotate: capture without
    menu.perform(MenuBarCommand::screenshot);
    menu.perform(MenuBarCommand::clipboardHistory);
    QCOMPARE(*log, (QStringList{"capture area", "capture area annotated", "clipboardHistory"}));

    menu.perform(MenuBarCommand::pauseRecording);
    QCOMPARE(coordinator.settings().clipboardRecording(), ClipboardRecording::paused);
    menu.perform(MenuBarCommand::resumeRecording);
    // Leaving recording switched on also matters further down, where the keep-awake row is looked
    // up by its index.
    QCOMPARE(coordinator.settings().clipboardRecording(), ClipboardRecording::recording);

    menu.perform(MenuBarCommand::keepAwakeLidClosed);
    QVERIFY(coordinator.keepAwake().holdsLid());
    QCOMPARE(coordinator.commands().descriptor(CommandID("keep-awake"))->title, "Let Computer Sleep");
    // Index 6 holds because the six rows before it are companion, commands, history, pause,
    // annotate and plain capture.
    QCOMPARE(lines(MenuBarMenu::rows(menu.state())).at(6), "[x] Keep Computer Awake, Lid Closed\tSuper+Shift+K");
    menu.perform(MenuBarCommand::keepAwakeOff);
    QVERIFY(!coordinator.keepAwake().isOn());
    QCOMPARE(coordinator.commands().descriptor(CommandID("keep-awake"))->title, "Keep Computer Awake");

    // A timer has to be running first, or the cancel check would pass without the command doing
    // anything.
    coordinator.timer().start(5);
    menu.perform(MenuBarCommand::cancelTimer);
    QVERIFY(!coordinator.timer().isRunning());

    menu.perform(MenuBarCommand::checkForUpdates);
    QCOMPARE(coordinator.settingsTab(), SettingsTab::updates);
    menu.perform(MenuBarCommand::welcome);
    QCOMPARE(coordinator.settingsTab(), SettingsTab::welcome);

    menu.perform(MenuBarCommand::quit);
    QCOMPARE(terminated, QStringList{"terminate"});
}

void MenuBarMenuTest::keepAwakeRowFollowsWhatTheDesktopTook_data()
{
    QTest::addColumn<bool>("taken");
    // Decides the shape of the row while keep-awake is off: a toggle without a lid, a submenu with
    // one.
    QTest::addColumn<bool>("hasLid");
    QTest::addColumn<MenuBarCommand>("command");
    QTest::addColumn<QString>("row");

    QTest::newRow("taken") << true << false << MenuBarCommand::keepAwakeLidOpen << "[x] Keep Computer Awake";
    QTest::newRow("refused") << false << false << MenuBarCommand::keepAwakeLidOpen << "[ ] Keep Computer Awake";
    QTest::newRow("refused, lid closed asked")
        << false << true << MenuBarCommand::keepAwakeLidClosed << "Keep Computer Awake {Lid Open, Lid Closed}";
}

void MenuBarMenuTest::keepAwakeRowFollowsWhatTheDesktopTook()
{
    QFETCH(bool, taken);
    QFETCH(bool, hasLid);
    QFETCH(MenuBarCommand, command);
    QFETCH(QString, row);
    // One flag both sets whether the fake desktop accepts the request and gives the expected
    // outcome below.
    CoordinatorFixture fixture({.hasLid = hasLid, .acceptsActivity = taken});
    AppDelegate delegate(std::move(fixture.coordinator));
    MenuBarMenu menu(delegate);
    // The spy must be attached before the command runs, or a problem reported during the call
    // would be missed.
    QSignalSpy problems(&menu, &MenuBarMenu::problemOccurred);

    menu.perform(command);
    QString shown = lines(MenuBarMenu::rows(menu.state())).at(6);
    // Cuts a tab and the shortcut after it, stopping at a space, comma or closing brace so a
    // submenu's punctuation survives. For example, "[x] Keep Computer Awake\tSuper+Shift+K"
    // becomes "[x] Keep Computer Awake".
    QCOMPARE(shown.remove(QRegularExpression("\\t[^ ,}]*")), row);
    QCOMPARE(delegate.coordinator().keepAwake().isOn(), taken);
    // Holds for every case: the accepted request asks for the open lid, and the closed-lid one is
    // refused.
    QVERIFY(!delegate.coordinator().keepAwake().holdsLid());
    // Said where the user looks, once; nothing to say when it holds.
    QCOMPARE(problems.count(), taken ? 0 : 1);
    // The guard is needed because an accepted request leaves the spy empty, and reading its first
    // entry would be out of range.
    if (!taken)
        QVERIFY(problems.at(0).at(0).toString().contains("didn't take the keep-awake request"));
}

QTEST_MAIN(MenuBarMenuTest)
#include "tst_menu_bar_menu.moc"
