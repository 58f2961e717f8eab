// The Clipboard page over a real clip store: the recording switch, a smaller
// limit applied at once, the ignore list (running apps, desktop files,
// duplicates) and clearing with its confirmation and failure.

#include "clipboard/clipboard_service.h"
#include "settings/shortcut_recorder.h"
#include "settings/shortcut_registry.h"
#include "support/await_completion.h"
#include "support/clipboard_service_fixture.h"
#include "support/fake_hot_key_service.h"
#include "windows/clipboard_settings_page.h"
#include "windows/settings_fixture.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <unistd.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// Shortcut monitoring that does nothing. The fixture's recorder needs one to be built, and both
// handlers passed to start are dropped, so no key press reaches the recorder in these tests.
class NoKeys final : public ShortcutKeyMonitoring
{
public:
    void start(KeyHandler, EndHandler) override {}
    void stop() override {}
};

// Everything a ClipboardSettingsPage takes, gathered in one SettingsServices. The order of the
// members matters: registry is built from clipboard.settings and hotKeys, and recorder from
// registry, so each has to come after what it uses. The lambdas hold this, so a fixture must stay
// where it was built, and a test declares it before its page so that the page is destroyed first.
struct PageFixture
{
    ClipboardServiceFixture clipboard;
    FakeHotKeyService hotKeys;
    ShortcutRegistry registry{clipboard.settings, hotKeys};
    ShortcutRecorder recorder{registry, std::make_unique<NoKeys>()};
    // Shared with services, so a test can change the apps after the fixture is built and the page
    // still sees them.
    std::shared_ptr<FakeRunningApps> running = std::make_shared<FakeRunningApps>();
    // The answer of the file chooser; empty means that no file was chosen.
    std::optional<QString> nextDesktopFile;
    // The confirmations asked for, oldest first, kept whether the answer was yes or no.
    QList<Confirmation> asked;
    bool confirms = true;
    SettingsServices services;

    PageFixture()
    {
        services.settings = &clipboard.settings;
        services.shortcuts = &registry;
        services.recorder = &recorder;
        services.clipboard = clipboard.service.get();
        services.runningApps = running;
        // Different from the default pid of 100 in app(), so a made-up app counts as ours just
        // where a test says so.
        services.ownProcessId = 4242;
        services.canSendKeys = [] { return true; };
        // This and confirm read the fixture's members when they are called, so a test can change
        // the answer between two calls.
        services.chooseDesktopFile = [this](QWidget*) { return nextDesktopFile; };
        services.confirm = [this](QWidget*, const Confirmation& confirmation) {
            asked << confirmation;
            return confirms;
        };
    }
};

// Builds a running app whose identifier doubles as its wmClass. Tests pass a pid only where the
// process matters.
ActiveApplication app(const QString& identifier, const QString& name, qint64 pid = 100)
{
    ActiveApplication application;
    application.identifier = identifier;
    application.name = name;
    application.wmClass = identifier;
    application.processId = pid;
    return application;
}

} // namespace

class ClipboardSettingsPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the _data slot first, then the slot of the same name once for each row.
    void runningAppsLeaveOutOursAndExcluded_data();
    void runningAppsLeaveOutOursAndExcluded();
    void recordingSwitchNeverPausesWhatNeverStarted();
    void smallerLimitKeepsTheNewestAtOnce();
    void appsAreExcludedOnceAndByTheirDesktopFile();
    void clearingAsksAndReportsFailure();
};

// Each row holds the open windows, the excluded identifiers and the entries expected from them, as
// identifier and name in menu order.
void ClipboardSettingsPageTest::runningAppsLeaveOutOursAndExcluded_data()
{
    using Apps = QList<ActiveApplication>;
    using Entries = QList<ClipboardSettingsPage::RunningApp>;
    QTest::addColumn<Apps>("windows");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<Entries>("entries");
    // A plain comparison would give Alpha, Zed, beta, because capitals sort before small letters.
    QTest::newRow("sorted ignoring case")
        << Apps{app("Zed", "Zed"), app("beta", "beta"), app("Alpha", "Alpha")} << QStringList()
        << Entries{{"Alpha", "Alpha"}, {"beta", "beta"}, {"Zed", "Zed"}};
    QTest::newRow("ours left out") << Apps{app("pindle", "Pindle", 4242), app("gedit", "Text Editor")}
                                   << QStringList() << Entries{{"gedit", "Text Editor"}};
    // The excluded entry differs from the window's identifier in case and by its suffix, so both
    // differences have to be evened out before comparing.
    QTest::newRow("excluded left out, case and .desktop aside")
        << Apps{app("org.keepassxc.KeePassXC", "KeePassXC"), app("firefox", "Firefox")}
        << QStringList{"org.keepassxc.keepassxc.desktop"} << Entries{{"firefox", "Firefox"}};
    // The process ids differ, 5 and 6, so the two windows can only be merged by what they share,
    // the app.
    QTest::newRow("two windows of one app") << Apps{app("kitty", "kitty", 5), app("kitty", "kitty", 6)}
                                            << QStringList() << Entries{{"kitty", "kitty"}};
    QTest::newRow("window naming no app") << Apps{app("", "")} << QStringList() << Entries{};
    // Without a name the identifier is shown in its place.
    QTest::newRow("nameless") << Apps{app("xterm", "")} << QStringList() << Entries{{"xterm", "xterm"}};
}

void ClipboardSettingsPageTest::runningAppsLeaveOutOursAndExcluded()
{
    QFETCH(QList<ActiveApplication>, windows);
    QFETCH(QStringList, excluded);
    // runningApps is static, so no page is needed. QTEST compares its result with the entries
    // column of the current row.
    QTEST(ClipboardSettingsPage::runningApps(windows, excluded, 4242), "entries");
}

// The switch looks off both when recording never started and when it is paused, but the status
// line tells the two apart. Switching off must therefore lead to paused only from recording.
void ClipboardSettingsPageTest::recordingSwitchNeverPausesWhatNeverStarted()
{
    PageFixture f;
    AppSettings& settings = f.clipboard.settings;
    settings.setClipboardRecording(ClipboardRecording::notStarted);
    f.clipboard.start();
    ClipboardSettingsPage page(f.services);
    QVERIFY(!page.rememberSwitch()->isChecked());
    QCOMPARE(page.statusLine()->text(), "Off. Nothing has been recorded.");
    // Called directly, since a click here would switch on. Off while already off has to leave
    // notStarted alone.
    page.setRemembering(false);
    QCOMPARE(settings.clipboardRecording(), ClipboardRecording::notStarted);

    page.rememberSwitch()->click();
    QCOMPARE(settings.clipboardRecording(), ClipboardRecording::recording);
    // The setting is checked right after the click, while the status line is given time in the
    // event loop to catch up.
    QTRY_VERIFY(page.statusLine()->text().isEmpty());
    page.rememberSwitch()->click();
    QCOMPARE(settings.clipboardRecording(), ClipboardRecording::paused);
    QTRY_COMPARE(page.statusLine()->text(), "Paused. Your saved clips are still available.");
    page.setRemembering(false); // paused stays paused
    QCOMPARE(settings.clipboardRecording(), ClipboardRecording::paused);
}

// Records 200 clips, pins the two oldest and lowers the limit to 25. What stays is 25 unpinned
// clips and the 2 pinned ones, 27 in all.
void ClipboardSettingsPageTest::smallerLimitKeepsTheNewestAtOnce()
{
    PageFixture f;
    AppSettings& settings = f.clipboard.settings;
    // Above the 200 clips to come, so none is trimmed before the page lowers the limit.
    settings.setClipboardMaxItems(500);
    f.clipboard.start();
    for (int i = 0; i < 200; ++i)
        QVERIFY(f.clipboard.record(ClipPayload::text(QStringLiteral("clip %1").arg(i)), std::chrono::milliseconds(10)));
    // Newest first: index 0 is "clip 199", and indexes 198 and 199 are "clip 1" and "clip 0".
    QList<ClipEntry> entries = f.clipboard.entries();
    QCOMPARE(entries.size(), 200);
    // Two old clips pinned: they stay whatever the limit.
    for (int i : {198, 199}) {
        // Pinning reports back through done. Waiting for it makes sure that both pins are in place
        // before the limit drops, or the old clips could be trimmed.
        QVERIFY(awaitCompletion<ClipboardStore::Result<void>>([&](QObject* context, auto done) {
            f.clipboard.service->setPinned(true, entries[i].id, context, done);
        }));
    }

    ClipboardSettingsPage page(f.services);
    // Taken by position, so the accessible name is checked next to be sure it is the right box.
    auto* recent = page.findChildren<QComboBox*>().at(0);
    QCOMPARE(recent->accessibleName(), "Recent clips");
    const int index = recent->findText("25");
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is sent by
    // hand.
    recent->setCurrentIndex(index);
    Q_EMIT recent->activated(index);
    QCOMPARE(settings.clipboardMaxItems(), 25);
    QTRY_COMPARE(f.clipboard.entries().size(), 27);
    entries = f.clipboard.entries();
    int unpinned = 0;
    for (const ClipEntry& entry : entries) {
        // Skipping the five characters of "clip " leaves the number. With 200 clips and a limit of
        // 25 the newest are 175 to 199; the pinned 0 and 1 are exempt.
        if (!entry.isPinned)
            QVERIFY(entry.preview.mid(5).toInt() >= 175);
        unpinned += entry.isPinned ? 0 : 1;
    }
    QCOMPARE(unpinned, 25);
}

// Excludes apps from the menu and from a desktop file, tries each a second time, then takes one
// off the list again.
void ClipboardSettingsPageTest::appsAreExcludedOnceAndByTheirDesktopFile()
{
    PageFixture f;
    AppSettings& settings = f.clipboard.settings;
    settings.setClipboardIgnoredApps({});
    f.running->apps = {app("gedit", "Text Editor"), app("kitty", "kitty")};
    ClipboardSettingsPage page(f.services);
    auto notes = page.excludedList()->findChildren<SettingsNote*>();
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first()->text(), "No apps are excluded.");

    QMenu* menu = page.addRunningAppButton()->menu();
    // The menu fills itself on aboutToShow. Emitting it by hand builds the entries without opening
    // a popup.
    Q_EMIT menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 2);
    // Sorted by name without regard to case, kitty comes before Text Editor, so the last action is
    // gedit.
    QCOMPARE(menu->actions().first()->text(), "kitty");
    menu->actions().last()->trigger();
    QCOMPARE(settings.clipboardIgnoredApps(), QStringList{"gedit"});
    // The menu was built before: choosing the same app again adds nothing.
    menu->actions().last()->trigger();
    QCOMPARE(settings.clipboardIgnoredApps(), QStringList{"gedit"});
    // Built anew, the menu leaves out gedit and just kitty remains.
    Q_EMIT menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 1);

    QTemporaryDir folder;
    // The file has no Name line; the identifier expected below is its file name without the
    // suffix.
    const QString desktopFile = folder.filePath("org.example.Notes.desktop");
    {
        QFile file(desktopFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Exec is never read, let alone run.
        file.write("[Desktop Entry]\nType=Application\nExec=touch " + QFile::encodeName(folder.filePath("ran"))
                   + "\n");
    }
    f.nextDesktopFile = desktopFile;
    page.chooseApp();
    QCOMPARE(settings.clipboardIgnoredApps(), (QStringList{"gedit", "org.example.Notes"}));
    page.chooseApp();
    QCOMPARE(settings.clipboardIgnoredApps().size(), 2);
    // The Exec line would have created this file had it been run.
    QVERIFY(!QFile::exists(folder.filePath("ran")));
    // Not an application's desktop file: nothing.
    f.nextDesktopFile = folder.path();
    page.chooseApp();
    // A chooser that returns no file has to change nothing either.
    f.nextDesktopFile.reset();
    page.chooseApp();
    QCOMPARE(settings.clipboardIgnoredApps().size(), 2);

    // Uninstalled, nameless: the identifier stands for the name.
    QCOMPARE(ClipboardSettingsPage::appName("org.example.Notes"), "org.example.Notes");
    // Each excluded app has its own remove button, and the last one belongs to the app added last.
    auto* remove = page.excludedList()->findChildren<QToolButton*>().last();
    QCOMPARE(remove->accessibleName(), "Stop excluding org.example.Notes");
    remove->click();
    QTRY_COMPARE(settings.clipboardIgnoredApps(), QStringList{"gedit"});
}

// Goes through a refused clearing, one that fails on disk and one that works, all on the same
// page.
void ClipboardSettingsPageTest::clearingAsksAndReportsFailure()
{
    PageFixture f;
    f.clipboard.start();
    QVERIFY(f.clipboard.record(ClipPayload::text("keep me")));
    ClipboardSettingsPage page(f.services);
    // Even when refused the question is recorded, so its wording can be checked while the clip
    // stays.
    f.confirms = false;
    page.confirmClear(ClipboardSettingsPage::Clearing::unpinned);
    QCOMPARE(f.asked.size(), 1);
    QCOMPARE(f.asked.first().title, "Clear all but pinned and favorite clips?");
    QCOMPARE(f.asked.first().action, "Clear the Rest");
    QVERIFY(f.asked.first().destructive);
    QCOMPARE(f.clipboard.entries().size(), 1);

    // A history that can't be written: the red text, until a clearing works.
    const QString store = f.clipboard.storeFolder();
    f.confirms = true;
    // Without write permission nothing can be created or removed in the folder, though it can
    // still be read and entered.
    QVERIFY(QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Root is not bound by permission bits, so the failure can't be brought about there and this
    // part is skipped.
    if (::geteuid() != 0) {
        page.confirmClear(ClipboardSettingsPage::Clearing::all);
        QTRY_COMPARE(page.clearError()->text(), "The history couldn't be cleared.");
        QCOMPARE(page.clearError()->kind(), SettingsNote::Kind::failure);
    }
    // Write access has to come back before the next clearing can succeed.
    QVERIFY(QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    page.confirmClear(ClipboardSettingsPage::Clearing::all);
    QCOMPARE(f.asked.last().title, "Clear all clipboard history?");
    QTRY_COMPARE(f.clipboard.entries().size(), 0);
    QVERIFY(page.clearError()->text().isEmpty());
}

QTEST_MAIN(ClipboardSettingsPageTest)
#include "tst_clipboard_settings_page.moc"
