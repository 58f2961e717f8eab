// The General, Screenshot, Agents and Updates pages and the shortcut fields,
// driven through their controls over fakes of the desktop: what each control
// writes, what the pages show for each state, and the texts.

#include "agents/agent_center.h"
#include "settings/app_settings.h"
#include "settings/shortcut_recorder.h"
#include "settings/shortcut_registry.h"
#include "platform/user_defaults.h"
#include "windows/agent_settings_page.h"
#include "windows/app_updater.h"
#include "windows/clipboard_settings_page.h"
#include "windows/general_settings_page.h"
#include "windows/screenshot_settings_page.h"
#include "windows/settings_fixture.h"
#include "windows/shortcut_field.h"
#include "windows/update_settings_page.h"

#include <QtTest>

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <QDir>
#include <QTemporaryDir>

using namespace pindle;
using namespace pindle::testing;
using namespace ModifierMask;

namespace {

// These are key codes as handleKey and CarbonKeyCombination take them, not characters: 40 is the K
// key, 38 the J key and 9 the V key. A letter's character value put here would stand for some
// other key.
constexpr quint32 keyK = 40;
constexpr quint32 keyJ = 38;
constexpr quint32 keyV = 9;

// Finds a field by the start of its record button's accessible name. That name goes on to tell the
// state, as in "T: none" or "T: recording", so only the part up to the colon is stable. Returns
// null when no field has the title, which callers must check before they use it; the page keeps
// ownership.
ShortcutField* field(QWidget& page, const QString& title)
{
    for (ShortcutField* each : page.findChildren<ShortcutField*>()) {
        // The colon ends the title, so a title that is merely the beginning of a longer one does
        // not match.
        if (each->recordButton()->accessibleName().startsWith(title + QStringLiteral(":")))
            return each;
    }
    return nullptr;
}

// Chooses an entry of a picker as the keyboard does.
void choose(QComboBox* box, const QString& text)
{
    // findText gives -1 for a text that is not in the list, so a reworded entry fails the check
    // below by its name instead of clearing the picker.
    const int index = box->findText(text);
    // A failed check returns from this helper only. The calling slot runs on, already marked as
    // failed, so later failures in it may just be consequences.
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user. It is
    // emitted by hand so that code listening for a user's choice runs, even when the index was
    // already the current one.
    Q_EMIT box->activated(index);
}

// An update framework that only keeps its two flags.
class FlagsFramework final : public UpdateFramework
{
public:
    // Both flags are public so that a test can set the starting state before the updater takes
    // ownership of the framework.
    bool checks = false;
    bool downloads = false;
    bool checksAutomatically() const override { return checks; }
    void setChecksAutomatically(bool on) override { checks = on; }
    bool downloadsAutomatically() const override { return downloads; }
    void setDownloadsAutomatically(bool on) override { downloads = on; }
    bool hasStoredCheckSetting() const override { return true; }
    // No check has ever happened as far as this fake tells, and starting or checking does nothing,
    // so a test changes only the two flags.
    std::optional<QDateTime> lastCheckDate() const override { return std::nullopt; }
    void startUpdater() override {}
    void checkForUpdates() override {}
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one named without it. Slots that need an application build their own
// SettingsFixture, so settings, refused keys and recorded dialogs don't carry over from one to the
// next and the order doesn't matter.
class SettingsPagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fieldLook_data();
    void fieldLook();
    void restoreDialogListsTheElevenDefaults();
    void restoreIsOfferedOnlyWhenSomethingDiffers();
    void fieldsRecordRefuseAndTurnOff();
    void feedbackOutlivesRecordingAndBeatsFailed();
    void loginSwitchShowsWhatIs();
    void livingNotchFollowsAvailability();
    void cancelledFirstFolderChoiceAsksEachTime();
    void folderNameErrorsAndPermission();
    void agentRowsFollowTheWatcher();
    void soundsArePreviewedAndStored();
    void updatesPageSaysThePackageManagerUpdates();
    void switchesAnswerAScreenReadersToggleAsAClick();
    void versionTextShowsWhatIsKnown_data();
    void versionTextShowsWhatIsKnown();
};

void SettingsPagesTest::fieldLook_data()
{
    // One key with its modifiers. It is used in each bound row, so the rows differ only in the
    // state around the binding.
    const KeyBinding superShiftV{{keyV, super | shift}};
    QTest::addColumn<ShortcutAction>("action");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<std::optional<KeyBinding>>("binding");
    QTest::addColumn<std::optional<QString>>("feedback");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("turnOff");
    QTest::addColumn<QString>("note");
    // A typed empty optional. Qt Test compares the type of each streamed value with its column,
    // and a bare std::nullopt has a type of its own that would not match.
    const std::optional<QString> none;
    // Summon has its own wording when it is off, because the tray menu still does the job; the
    // timer in the next row just says "None". Neither offers to turn off what is already off.
    QTest::newRow("summon off") << ShortcutAction::summon << false << std::optional<KeyBinding>() << none << false
                                << "None (tray menu only)" << "T: none" << false << shortcutAdvice;
    QTest::newRow("other off") << ShortcutAction::timer << false << std::optional<KeyBinding>() << none << false
                               << "None" << "T: none" << false << shortcutAdvice;
    QTest::newRow("bound") << ShortcutAction::clipboard << false << std::optional(superShiftV) << none << false
                           << "Super+Shift+V" << "T: Super+Shift+V" << true << shortcutAdvice;
    // Recording wins over the existing binding: the button asks for keys, the name says so, and
    // Turn Off is gone although a shortcut is still set.
    QTest::newRow("recording") << ShortcutAction::clipboard << true << std::optional(superShiftV) << none << false
                               << "Press shortcut…" << "T: recording" << false << shortcutAdvice;
    // A failed shortcut is still the stored one, so it stays on the button and can be turned off;
    // only the note changes.
    QTest::newRow("failed") << ShortcutAction::clipboard << false << std::optional(superShiftV) << none << true
                            << "Super+Shift+V" << "T: Super+Shift+V" << true << failedShortcutNote;
    // Feedback and failure are both set here, and only the feedback text may appear. Without this
    // row the order of the two notes could be swapped unnoticed.
    QTest::newRow("feedback beats failed")
        << ShortcutAction::clipboard << false << std::optional(superShiftV) << std::optional<QString>("why") << true
        << "Super+Shift+V" << "T: Super+Shift+V" << true << "why";
}

void SettingsPagesTest::fieldLook()
{
    QFETCH(ShortcutAction, action);
    QFETCH(bool, recording);
    QFETCH(std::optional<KeyBinding>, binding);
    QFETCH(std::optional<QString>, feedback);
    QFETCH(bool, failed);
    // The look is computed from plain values, with no widget or fixture, so each combination of
    // states can be tested directly.
    const ShortcutFieldLook look = ShortcutFieldLook::of("T", action, recording, binding, feedback, failed);
    // QTEST compares with the column of that name in the current row, which is why these columns
    // are not fetched above.
    QTEST(look.buttonText, "button");
    QTEST(look.accessibleName, "name");
    QTEST(look.showsTurnOff, "turnOff");
    QTEST(look.note, "note");
    // Derived from the inputs instead of a column: the rows "failed" and "feedback beats failed"
    // expect a warning and the other four do not.
    QCOMPARE(look.noteKind == SettingsNote::Kind::warning, feedback.has_value() || failed);
    // The placeholder texts are drawn as secondary. The "recording" row has a binding and still
    // expects it, since its button shows a prompt and not a shortcut.
    QCOMPARE(look.buttonTextIsSecondary, recording || !binding);
    QCOMPARE(look.toolTip, recording ? "Press the new shortcut. Esc cancels." : "Click to record a new shortcut");
}

void SettingsPagesTest::restoreDialogListsTheElevenDefaults()
{
    // One line for each action, with no heading and no newline at the end; either would make the
    // count differ from eleven.
    const QStringList lines = restoreShortcutsMessage().split('\n');
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines.first(), "Wake / sleep: Super+Shift+Space");
    // Index 9 is the tenth line, just before the prompter's. The checks on the first, tenth and
    // last lines pin the order as well as the wording.
    QCOMPARE(lines[9], "Keep Awake on / off: Super+Shift+K");
    QCOMPARE(lines.last(), "Prompter (pause / resume while reading): Super+Shift+R");
}

void SettingsPagesTest::restoreIsOfferedOnlyWhenSomethingDiffers()
{
    // The map holds only actions that have a shortcut, so an action missing from it is one that is
    // turned off. All the defaults must be inserted for the map to count as unchanged.
    AppSettings::Shortcuts defaults;
    for (ShortcutAction action : allShortcutActions)
        defaults.insert(action, defaultBinding(action));
    QVERIFY(!canRestoreShortcuts(defaults, {}));
    // The bindings are all defaults here, yet one action that failed to register is enough to
    // offer the restore.
    QVERIFY(canRestoreShortcuts(defaults, {ShortcutAction::timer}));
    AppSettings::Shortcuts off = defaults;
    off.remove(ShortcutAction::prompter); // the one without a field counts too
    QVERIFY(canRestoreShortcuts(off, {}));
    AppSettings::Shortcuts other = defaults;
    // An action that is bound, but to something other than its default, counts as a difference
    // just as a missing one does.
    other.insert(ShortcutAction::timer, KeyBinding{{keyJ, super | shift}});
    QVERIFY(canRestoreShortcuts(other, {}));
}

void SettingsPagesTest::fieldsRecordRefuseAndTurnOff()
{
    // The fixture is declared before the page, so the page is destroyed first, while the services
    // it uses are still alive. The other slots keep the same order.
    SettingsFixture f;
    ShortcutRecorder& recorder = f.app().shortcutRecorder();
    AppSettings& settings = f.app().settings();
    GeneralSettingsPage page(f.services);
    // Fewer than the eleven defaults, because not every action has its field here: the screenshot
    // field, for one, is on the Screenshot page. The restore button can therefore concern actions
    // that this page doesn't show.
    QCOMPARE(page.findChildren<ShortcutField*>().size(), 7);
    auto* restore = page.findChild<RestoreShortcutsButton*>();
    // A new fixture has the default shortcuts and none that failed, so there is nothing to restore
    // yet.
    QVERIFY(restore && !restore->isEnabled());

    ShortcutField* summon = field(page, "Summon shortcut");
    ShortcutField* timer = field(page, "Open Timer");
    QVERIFY(summon && timer);
    timer->recordButton()->click();
    QCOMPARE(recorder.recording(), std::optional(ShortcutAction::timer));
    QCOMPARE(timer->recordButton()->text(), "Press shortcut…");
    // The page is never shown in this test, so isVisible would be false for every child. isHidden
    // tells whether the widget itself was hidden.
    QVERIFY(timer->turnOffButton()->isHidden());

    // Ctrl alone belongs to the front app's own commands: refused, and the
    // recording goes on.
    QVERIFY(recorder.handleKey(keyK, ctrl | shift));
    // handleKey returned true although the keys were refused: a key pressed while recording is
    // consumed either way, so its result doesn't tell whether the shortcut was taken.
    QVERIFY(recorder.recording());
    QVERIFY(timer->note()->text().startsWith("Ctrl+Shift+K can't be used. "));
    QCOMPARE(timer->note()->kind(), SettingsNote::Kind::warning);
    // Another action's combination.
    QVERIFY(recorder.handleKey(keyV, super | shift));
    // The second refusal replaces the text of the first; notes don't add up.
    QCOMPARE(timer->note()->text(), "Super+Shift+V can't be used. Already used for Clipboard history.");

    // Starting another field ends this one and clears its note.
    summon->recordButton()->click();
    // There is one recorder for the whole app and it holds one action, so starting summon must
    // take the place of timer.
    QCOMPARE(recorder.recording(), std::optional(ShortcutAction::summon));
    QCOMPARE(timer->note()->text(), shortcutAdvice);
    summon->recordButton()->click(); // again: cancelled, nothing said
    QVERIFY(!recorder.recording());
    QCOMPARE(summon->note()->text(), shortcutAdvice);

    timer->recordButton()->click();
    // Super+Shift+J belongs to no other action, so it is stored and the recording ends. It differs
    // from the timer's default, Super+Shift+M, and that enables the restore button.
    QVERIFY(recorder.handleKey(keyJ, super | shift));
    QVERIFY(!recorder.recording());
    QCOMPARE(timer->recordButton()->text(), "Super+Shift+J");
    QVERIFY(restore->isEnabled());

    summon->turnOffButton()->click();
    // Turning a shortcut off removes the action from the map; no empty binding is stored in its
    // place.
    QVERIFY(!settings.shortcuts().contains(ShortcutAction::summon));
    QCOMPARE(summon->recordButton()->text(), "None (tray menu only)");
    QVERIFY(summon->turnOffButton()->isHidden());

    restore->click();
    // The fixture keeps each confirmation it is asked for. The defaults coming back below shows
    // that it also answers yes.
    QCOMPARE(f.asked.size(), 1);
    QCOMPARE(f.asked.first().title, "Restore all shortcuts to their defaults?");
    QCOMPARE(f.asked.first().action, "Restore Defaults");
    // Restoring is not marked as destructive in the dialog, although it replaces the bindings made
    // above.
    QVERIFY(!f.asked.first().destructive);
    QCOMPARE(summon->recordButton()->text(), "Super+Shift+Space");
    // Both kinds of change are undone at once: the summon shortcut that was turned off and the
    // timer that was bound to other keys.
    QCOMPARE(timer->recordButton()->text(), "Super+Shift+M");
    QVERIFY(!restore->isEnabled());
}

void SettingsPagesTest::feedbackOutlivesRecordingAndBeatsFailed()
{
    SettingsFixture f;
    ShortcutRecorder& recorder = f.app().shortcutRecorder();
    // Registers the stored shortcuts first, so there is a working one to fall back on when the new
    // combination is refused.
    f.app().shortcuts().registerAll();
    ScreenshotSettingsPage page(f.services);
    ShortcutField* screenshot = field(page, "Screenshot shortcut");
    QVERIFY(screenshot);

    // The desktop refuses the new combination: the old one stays, and the
    // reason stays after the recording is over.
    f.coordinator.hotKeys->refused.insert(CarbonKeyCombination{keyJ, super | shift});
    screenshot->recordButton()->click();
    QVERIFY(recorder.handleKey(keyJ, super | shift));
    QVERIFY(!recorder.recording());
    // The old combination is back on the button, and the recording is over despite the refusal.
    // That differs from a combination Pindle itself rejects, after which the recording goes on.
    QCOMPARE(screenshot->recordButton()->text(), "Super+Shift+S");
    QCOMPARE(screenshot->note()->text(),
             "The desktop didn't accept Super+Shift+J: another app has already taken it. The previous shortcut is "
             "kept.");

    // A stored shortcut the desktop refuses: the failed note, unless
    // feedback for the same field is shown.
    f.coordinator.hotKeys->refused.insert(CarbonKeyCombination{1, super | shift});
    // Adding to the refused set changes nothing by itself; the fake desktop is asked again only
    // when the shortcuts are registered anew. The set now holds the screenshot action's own
    // combination too, so that action fails.
    f.app().shortcuts().registerAll();
    QVERIFY(f.app().shortcuts().failed().contains(ShortcutAction::screenshot));
    QVERIFY(screenshot->note()->text().startsWith("The desktop didn't accept Super+Shift+J"));
    // Clearing the feedback uncovers the failed note. It was true all along, but the feedback for
    // this field hid it.
    recorder.setFeedback(std::nullopt);
    QCOMPARE(screenshot->note()->text(), failedShortcutNote);
    QCOMPARE(screenshot->recordButton()->text(), "Super+Shift+S");
}

void SettingsPagesTest::loginSwitchShowsWhatIs()
{
    SettingsFixture f;
    // Set before the page is built, so the switch has to take its first state from the login item
    // and can't start from a default.
    f.login->enabled = true; // made in an earlier run
    GeneralSettingsPage page(f.services);
    QCheckBox* toggle = page.login()->toggle();
    QVERIFY(toggle->isChecked());
    QVERIFY(page.login()->problem()->isHidden());

    toggle->click();
    QVERIFY(!toggle->isChecked());
    QVERIFY(!f.login->enabled);

    // From here on the fake login item turns down changes. A click flips a check box before its
    // handler runs, so the page has to put it back after a refusal.
    f.login->accepts = false;
    toggle->click(); // refused: the switch shows the real state, and why
    QVERIFY(!toggle->isChecked());
    QCOMPARE(page.login()->problem()->text(), LoginItemToggle::failureText);
    QCOMPARE(LoginItemToggle::failureText,
             "Couldn't change it. Check Startup Applications in your desktop's settings.");

    // Changed outside Pindle: read again when the page shows; the problem stays.
    f.login->enabled = true;
    // Showing the page makes it read the login item again; nothing told it of the change made
    // behind its back.
    page.show();
    QVERIFY(toggle->isChecked());
    QCOMPARE(page.login()->problem()->text(), LoginItemToggle::failureText);
    f.login->accepts = true;
    toggle->click();
    // The problem text goes away only with a change that succeeds. This click turns the item off,
    // and its being accepted is what clears the text.
    QVERIFY(page.login()->problem()->text().isEmpty());
}

void SettingsPagesTest::livingNotchFollowsAvailability()
{
    SettingsFixture f;
    AppSettings& settings = f.app().settings();
    f.notchAvailable = false;
    GeneralSettingsPage page(f.services);
    // The setting is still on while its switch shows off. The page shows what can take effect now,
    // and the stored choice must survive until the notch is available again.
    QVERIFY(settings.livingNotchEnabled());
    QVERIFY(!page.livingNotchSwitch()->isChecked());
    QVERIFY(!page.livingNotchSwitch()->isEnabled());
    QVERIFY(page.virtualNotchSwitch()->isEnabled());
    QCOMPARE(page.livingNotchFooter()->text(), "Living Notch needs the virtual notch turned on.");

    f.notchAvailable = true;
    // The page learns of availability through this signal. Setting the flag alone would leave the
    // switch off and dimmed.
    Q_EMIT f.notch->changed();
    QVERIFY(page.livingNotchSwitch()->isChecked());
    QVERIFY(page.livingNotchSwitch()->isEnabled());
    QVERIFY(page.livingNotchFooter()->text().startsWith("While Pindle sleeps"));

    page.livingNotchSwitch()->click();
    QVERIFY(!settings.livingNotchEnabled());
    // The two switches depend on each other: with Living Notch turned off, the virtual notch
    // switch can't be used.
    QVERIFY(!page.virtualNotchSwitch()->isEnabled());
    QVERIFY(page.virtualNotchSwitch()->isChecked()); // dimmed, value kept

    // The tray's own wording names this switch.
    QVERIFY(GeneralSettingsPage::livingNotchTitle == page.livingNotchSwitch()->text());
}

void SettingsPagesTest::cancelledFirstFolderChoiceAsksEachTime()
{
    SettingsFixture f;
    AppSettings& settings = f.app().settings();
    ScreenshotSettingsPage page(f.services);
    // Picked by position, so a picker added before it shifts the index. The name check on the next
    // line catches that before the wrong picker is changed.
    auto* saveTo = page.findChildren<QComboBox*>().at(3);
    QCOMPARE(saveTo->accessibleName(), "Save to");

    choose(saveTo, "A folder I choose"); // nothing stored: the dialog opens
    QCOMPARE(f.folderDialogs, 1);
    // Without a folder the choice can't stand, so a cancelled dialog falls back to asking each
    // time instead of keeping a location that has no folder.
    QCOMPARE(settings.screenshotSaveLocation(), ScreenshotSaveLocation::askEachTime);
    QCOMPARE(saveTo->currentText(), "Ask each time");
    QVERIFY(page.folderRow()->isHidden());

    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath("Shots"));
    // The fixture's folder dialog returns this path; while nothing is set it behaves as if
    // cancelled.
    f.nextFolder = home.filePath("Shots");
    choose(saveTo, "A folder I choose");
    QCOMPARE(f.folderDialogs, 2);
    QCOMPARE(settings.screenshotSaveLocation(), ScreenshotSaveLocation::folder);
    // Only the last part of the path is shown, not the whole of it.
    QCOMPARE(page.folderLabel()->text(), "Shots");

    // Chosen before: back to it without a dialog; a cancelled Choose… keeps it.
    choose(saveTo, "Ask each time");
    choose(saveTo, "A folder I choose");
    // Still two dialogs: the folder chosen earlier is remembered while another location is
    // selected.
    QCOMPARE(f.folderDialogs, 2);
    f.nextFolder.reset();
    page.chooseFolder();
    QCOMPARE(settings.screenshotSaveLocation(), ScreenshotSaveLocation::folder);
    QCOMPARE(page.folderLabel()->text(), "Shots");
}

void SettingsPagesTest::folderNameErrorsAndPermission()
{
    SettingsFixture f;
    AppSettings& settings = f.app().settings();
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath("Shots"));
    // The folder location is stored without any folder, a state that choosing through the page
    // doesn't leave behind. The label must still have something to say.
    settings.setScreenshotSaveLocation(ScreenshotSaveLocation::folder);
    ScreenshotSettingsPage page(f.services);
    page.refresh();
    QCOMPARE(page.folderLabel()->text(), "None chosen");

    f.nextFolder = home.filePath("gone"); // does not exist
    page.chooseFolder();
    QCOMPARE(page.folderErrorNote()->text(), "That folder can't be remembered. Choose another one.");
    QCOMPARE(page.folderErrorNote()->kind(), SettingsNote::Kind::failure);
    // A folder that can't be remembered changes neither the location nor what was stored before;
    // it only shows the error.
    QCOMPARE(settings.screenshotSaveLocation(), ScreenshotSaveLocation::folder);

    f.nextFolder = home.filePath("Shots");
    page.chooseFolder();
    // A good choice clears the error left by the bad one.
    QVERIFY(page.folderErrorNote()->text().isEmpty());
    QCOMPARE(page.folderLabel()->text(), "Shots");
    // Deleted while Pindle runs: the next refresh says so.
    QVERIFY(QDir(home.filePath("Shots")).removeRecursively());
    // The stored folder is resolved again on each refresh, so one that has gone shows as none
    // chosen, while the location setting stays as the user left it.
    page.refresh();
    QCOMPARE(page.folderLabel()->text(), "None chosen");
    QCOMPARE(settings.screenshotSaveLocation(), ScreenshotSaveLocation::folder);

    QVERIFY(page.permissionRow()->isAllowed());
    QCOMPARE(page.permissionRow()->text(), "Allowed");
    f.capturesScreen = false; // XWayland
    page.refresh();
    QCOMPARE(page.permissionRow()->text(), "Not allowed");
    // The note has no accessor on the page, so it is looked up by its text. The isHidden check
    // matters because a hidden note is found as well.
    auto notes = page.findChildren<SettingsNote*>();
    QVERIFY(std::any_of(notes.begin(), notes.end(), [](SettingsNote* note) {
        return note->text() == "Screenshots need an X11 session." && !note->isHidden();
    }));
}

void SettingsPagesTest::agentRowsFollowTheWatcher()
{
    QTemporaryDir home;
    // Three agents have their folder in this temporary home. Antigravity has none, which is what
    // makes its row say that it was not found.
    QVERIFY(QDir(home.path()).mkpath(".claude"));
    QVERIFY(QDir(home.path()).mkpath(".codex"));
    QVERIFY(QDir(home.path()).mkpath(".cursor"));
    {
        // The inner block closes the file, so its content is on disk before the watcher reads it.
        QFile broken(home.filePath(".cursor/hooks.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{ not json");
    }
    SettingsFixture f({.homeFolder = home.path()});
    AgentSettingsPage page(f.services);
    page.show(); // refreshes the watcher
    // The files are read on a worker: until they are, nothing is offered.
    QCOMPARE(page.connectionText(AgentKind::claude)->text(), "Checking…");
    // isVisibleTo asks whether the widget would show if the page did, counting hidden parents in
    // between.
    QVERIFY(page.connectionText(AgentKind::claude)->isVisibleTo(&page));
    QVERIFY(!page.connectionButton(AgentKind::claude)->isVisibleTo(&page));
    // The checks above ran without returning to the event loop, so they see the first state.
    // QTRY_VERIFY handles events until the button appears or the time runs out.
    QTRY_VERIFY(page.connectionButton(AgentKind::claude)->isVisibleTo(&page));
    QVERIFY(page.connectionText(AgentKind::antigravity)->isVisibleTo(&page));
    QCOMPARE(page.connectionText(AgentKind::antigravity)->text(), "Not found on this computer");
    QVERIFY(!page.connectionButton(AgentKind::antigravity)->isVisibleTo(&page));
    QCOMPARE(page.connectionButton(AgentKind::claude)->text(), "Connect");

    // The file is edited on a worker: meanwhile the button says so and
    // cannot be pressed again.
    page.connectionButton(AgentKind::claude)->click();
    QCOMPARE(page.connectionButton(AgentKind::claude)->text(), "Connecting…");
    QVERIFY(!page.connectionButton(AgentKind::claude)->isEnabled());
    QTRY_COMPARE(page.connectionButton(AgentKind::claude)->text(), "Disconnect");
    QVERIFY(page.connectionButton(AgentKind::claude)->isEnabled());
    // Connecting wrote this file; only its empty folder existed before.
    QVERIFY(QFile::exists(home.filePath(".claude/settings.json")));
    QVERIFY(page.codexNote()->isHidden());

    page.connectionButton(AgentKind::codex)->click();
    QTRY_VERIFY(page.codexNote()->text().startsWith("One more step for Codex"));
    // Codex is connected by now, so the same button disconnects it, and the extra note must go
    // with the connection.
    page.connectionButton(AgentKind::codex)->click();
    QCOMPARE(page.connectionButton(AgentKind::codex)->text(), "Disconnecting…");
    QTRY_COMPARE(page.connectionButton(AgentKind::codex)->text(), "Connect");
    QVERIFY(page.codexNote()->isHidden());

    page.connectionButton(AgentKind::cursor)->click();
    // The button is enabled again once the attempt is over. Its text can't be waited for in the
    // same way, as it ends up as it began, on "Connect".
    QTRY_VERIFY(page.connectionButton(AgentKind::cursor)->isEnabled());
    QCOMPARE(page.watcherNote()->kind(), SettingsNote::Kind::warning);
    QVERIFY(page.watcherNote()->text().endsWith("isn't valid JSON, so Pindle left it untouched."));
    QCOMPARE(page.connectionButton(AgentKind::cursor)->text(), "Connect");
}

void SettingsPagesTest::soundsArePreviewedAndStored()
{
    SettingsFixture f;
    AppSettings& settings = f.app().settings();
    AgentSettingsPage page(f.services);
    const QString plain = "A working agent is shown before a running timer; the timer keeps counting and comes back "
                          "when the agent stops. Without cards, a request waits in the Agents tab and in the agent's "
                          "own window.";
    QVERIFY(!settings.agentSound());
    QCOMPARE(page.notchFooter()->text(), plain);
    auto* soundSwitch = page.findChildren<QCheckBox*>().at(2);
    QCOMPARE(soundSwitch->text(), "Play a sound when an agent needs you or finishes");
    // Turning the sound on adds a sentence to the footer; the first part has to stay the same.
    soundSwitch->click();
    QCOMPARE(page.notchFooter()->text(),
             plain + " The system bell is the alert sound of your desktop's sound settings.");
    QCOMPARE(page.asksSound()->count(), 16); // the bell, a divider, fourteen sounds
    QCOMPARE(page.asksSound()->currentText(), settings.agentAsksSound()); // the stored one is chosen

    choose(page.asksSound(), "Submarine");
    QCOMPARE(settings.agentAsksSound(), "Submarine");
    choose(page.doneSound(), "System bell");
    QCOMPARE(settings.agentDoneSound(), "");
    // Each choice is played once as well as stored, in the order made. Switching the sound on
    // played nothing.
    QCOMPARE(f.coordinator.sounds, (QStringList{"Submarine", ""}));
    // A name from elsewhere never reaches the player: the bell rings.
    page.preview("../x");
    QCOMPARE(f.coordinator.sounds.last(), "");

    auto* atNotch = page.findChildren<QCheckBox*>().at(0);
    atNotch->click();
    QVERIFY(!settings.agentsAtNotch());
    // One refresh in the whole test: the click on this switch asked for it, while the sound
    // changes above did not.
    QCOMPARE(f.liveRefreshes, 1);
}

void SettingsPagesTest::updatesPageSaysThePackageManagerUpdates()
{
    SettingsFixture f;
    UpdateSettingsPage page(f.services);
    page.show();
    QCOMPARE(page.versionLabel()->text(), "1.4.0");
    QCOMPARE(page.aboutLabel()->text(),
             "Pindle doesn't update itself: new versions come from your package manager. It never checks for, "
             "downloads or installs anything.");
    QVERIFY(page.checksSwitch()->isHidden());
    QVERIFY(page.downloadsSwitch()->isHidden());
    // isVisibleTo also notices a hidden parent. isHidden would look at the button alone and miss
    // that.
    QVERIFY(!page.checkNowButton()->isVisibleTo(&page));
}

void SettingsPagesTest::versionTextShowsWhatIsKnown_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("text");
    // A version without a build number loses the parentheses, and a missing version becomes "?"
    // while the build is still shown, as in "? (7)".
    QTest::newRow("version and build") << "1.4.0" << "212" << "1.4.0 (212)";
    QTest::newRow("no build number") << "0.1.0" << "" << "0.1.0";
    QTest::newRow("no version") << "" << "7" << "? (7)";
    QTest::newRow("neither") << "" << "" << "?";
}

void SettingsPagesTest::versionTextShowsWhatIsKnown()
{
    QFETCH(QString, version);
    QFETCH(QString, build);
    QTEST(UpdateSettingsPage::versionText(version, build), "text");
}

void SettingsPagesTest::switchesAnswerAScreenReadersToggleAsAClick()
{
    enum class Page { general, clipboard, agents, updates };
    struct Case
    {
        Page page;
        // The text on the switch, by which it is found on the page. It also names the case when a
        // check fails.
        QString text;
        // What the switch stands for, read from where it is kept.
        std::function<bool(SettingsFixture&)> stored;
    };
    // Turns a getter of AppSettings into a function of the fixture. The object is looked up at
    // each call, because a new fixture is built for every run.
    const auto setting = [](bool (AppSettings::*get)() const) {
        return [get](SettingsFixture& f) { return (f.app().settings().*get)(); };
    };
    const auto agentSetting = [](bool (AgentCenter::*get)() const) {
        return [get](SettingsFixture& f) { return (f.app().agents().*get)(); };
    };
    // Ten switches, each flipped in two ways, make twenty runs. A switch added to a page is
    // covered only once it is listed here.
    const Case cases[] = {
        {Page::general, "Open Pindle at login", [](SettingsFixture& f) { return f.login->enabled; }},
        {Page::general, GeneralSettingsPage::livingNotchTitle, setting(&AppSettings::livingNotchEnabled)},
        {Page::general, "Enable virtual notch", setting(&AppSettings::virtualNotchEnabled)},
        {Page::clipboard, "Remember what I copy",
         [](SettingsFixture& f) { return f.app().settings().clipboardRecording() == ClipboardRecording::recording; }},
        {Page::clipboard, "Put the paper away after copying", setting(&AppSettings::clipboardClosesAfterCopy)},
        {Page::agents, "Show working agents at the notch", setting(&AppSettings::agentsAtNotch)},
        {Page::agents, "Paste and send my replies in the agent's app", agentSetting(&AgentCenter::typesReplies)},
        {Page::agents, "Show how much of my limits is left", agentSetting(&AgentCenter::usageOn)},
        {Page::updates, "Check for updates automatically",
         [](SettingsFixture& f) { return f.services.updater->checksAutomatically(); }},
        {Page::updates, "Download and install updates automatically",
         [](SettingsFixture& f) { return f.services.updater->downloadsAutomatically(); }},
    };
    for (const Case& each : cases) {
        // The same switch flipped by a click and by the toggle action that
        // AT-SPI's Toggle reaches: both must store the flip, and the switch
        // must show what is stored.
        for (const bool byScreenReader : {false, true}) {
            const QString what = each.text + (byScreenReader ? QStringLiteral(", toggled") : QStringLiteral(", clicked"));
            // Built anew for each run, so that the flip by click doesn't become the starting state
            // of the flip by toggle.
            SettingsFixture f;
            AppUpdater updater([](AppUpdater&) {
                auto framework = std::make_unique<FlagsFramework>();
                // Checking starts on and downloading off, so the two update cases flip in opposite
                // directions.
                framework->checks = true;
                return framework;
            });
            updater.setHonourTestGuard(false);
            updater.start(*f.coordinator.defaults);
            f.services.updater = &updater;
            // Declared last and so destroyed first, while the updater and the fixture it uses
            // still exist.
            std::unique_ptr<QWidget> page;
            switch (each.page) {
            case Page::general:
                page = std::make_unique<GeneralSettingsPage>(f.services);
                break;
            case Page::clipboard:
                page = std::make_unique<ClipboardSettingsPage>(f.services);
                break;
            case Page::agents:
                page = std::make_unique<AgentSettingsPage>(f.services);
                break;
            case Page::updates:
                page = std::make_unique<UpdateSettingsPage>(f.services);
                break;
            }
            page->show();
            QCheckBox* box = nullptr;
            for (QCheckBox* candidate : page->findChildren<QCheckBox*>())
                if (candidate->text() == each.text)
                    box = candidate;
            // A disabled check box ignores click, which would look like a flip that was not
            // stored. This check tells the two apart and names the case.
            QVERIFY2(box && box->isEnabled(), qPrintable(what));
            const bool before = each.stored(f);
            // The switch has to agree with the stored value before the flip, or the comparison
            // after it would prove little.
            QCOMPARE(box->isChecked(), before);

            if (byScreenReader) {
                // Qt owns the interface and keeps it with the widget, so it must not be deleted
                // here.
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
                QVERIFY2(accessible && accessible->actionInterface(), qPrintable(what));
                QAccessibleActionInterface* actions = accessible->actionInterface();
                // Checked first because doAction returns nothing: an action the widget doesn't
                // offer would simply have no effect.
                QVERIFY2(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()), qPrintable(what));
                actions->doAction(QAccessibleActionInterface::toggleAction());
            } else {
                box->click();
            }
            // Comparing with the opposite of the first value finds both a flip that was never
            // stored and one that was stored twice and so undone.
            QVERIFY2(each.stored(f) == !before, qPrintable(what));
            QVERIFY2(box->isChecked() == !before, qPrintable(what));
        }
    }
}

// Makes the main function with the application object that widgets need. The moc file has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(SettingsPagesTest)
#include "tst_settings_pages.moc"
