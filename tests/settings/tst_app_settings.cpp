/*
 * Runs AppSettings over an in-memory or JSON-file store and checks both sides: the values the
 * getters give and the text, number or data left under each key. A settings object reads its store
 * when it is built, so a test fills the store first and builds a second AppSettings over the same
 * store to stand for the next start. Loading turns missing or unusable values into defaults, while
 * setters store what they are given and signal a change only when the value differs. The write
 * counter and the list of keys show that nothing else was written.
 */
#include "platform/user_defaults.h"
#include "settings/app_settings.h"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using namespace pindle;

namespace {

// Reads one property as text, so one table can check them all.
using Reader = std::function<QString(const AppSettings&)>;

// Spells a bool the way the table's expected column does, so bool settings can share one QString
// column with the others.
QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Gives the stored text of an action's shortcut, or "off" when the map has no entry for it. A
// disabled shortcut is an absent entry, not an empty binding, so the lookup must not use
// operator[] or value(), which would hide the difference.
QString shortcutText(const AppSettings& settings, ShortcutAction action)
{
    const auto it = settings.shortcuts().constFind(action);
    return it == settings.shortcuts().constEnd() ? QStringLiteral("off") : it->storedText();
}

} // namespace

// The table keeps its columns in QVariants, so the std::function type has to be known to Qt's
// meta-type system before addColumn<Reader> and QFETCH(Reader, ...) can use it.
Q_DECLARE_METATYPE(Reader)

class AppSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshStoreWritesOnlyTheRecordingChoice();
    void freshSettingsFileHoldsOnlyTheRecordingChoice();
    // QtTest calls the slot with the _data suffix first and then runs loadingNormalises once for
    // each row it made. The two names have to stay paired.
    void loadingNormalises_data();
    void loadingNormalises();
    void settersWriteAlwaysButNotifyOnlyOnChange();
    void historySizeIsStoredAsGivenAndReadBackNormalised();
    void changingOneShortcutWritesOnlyItsKey();
    void folderBookmark();
    void othersKeysAreLeftAlone();
};

// An empty store gives the default for every getter read here, yet only clipboardRecording is
// written. A default that reached the store would be frozen there and no longer follow a later
// change of the default in code.
void AppSettingsTest::freshStoreWritesOnlyTheRecordingChoice()
{
    InMemoryDefaults defaults;
    AppSettings settings(defaults);

    QCOMPARE(defaults.keys(), QStringList{"clipboardRecording"});
    // The key list alone would miss a key written twice, so the number of writes is checked too.
    QCOMPARE(defaults.writeCount(), 1);
    QCOMPARE(defaults.stringValue("clipboardRecording"), std::optional<QString>("recording"));

    // Every action has an entry on a fresh start, so no shortcut begins disabled. The size is
    // checked beside the loop because value() gives a default-built binding for a missing action.
    // A new action needs this number raised.
    QCOMPARE(settings.shortcuts().size(), 11);
    for (const ShortcutAction action : allShortcutActions)
        QCOMPARE(settings.shortcuts().value(action), defaultBinding(action));
    QCOMPARE(settings.displayPreference(), DisplayPreference::pointerDisplay);
    QCOMPARE(settings.clipboardRecording(), ClipboardRecording::recording);
    QCOMPARE(settings.clipboardMaxItems(), 100);
    QCOMPARE(settings.clipboardRetention(), ClipboardRetentionPeriod::sevenDays);
    QCOMPARE(settings.clipboardIgnoredApps(), AppSettings::defaultClipboardIgnoredApps());
    QCOMPARE(settings.clipboardReturnAction(), ClipboardReturnAction::copy);
    QVERIFY(settings.clipboardClosesAfterCopy());
    QVERIFY(settings.clipboardShowsCopied());
    QCOMPARE(settings.screenshotDefaultMode(), CaptureMode::area);
    QCOMPARE(settings.screenshotDestination(), ScreenshotDestination::copy);
    QCOMPARE(settings.screenshotSaveLocation(), ScreenshotSaveLocation::askEachTime);
    QCOMPARE(settings.screenshotAfterSelection(), ScreenshotAfterSelection::quickAnnotate);
    QVERIFY(!settings.screenshotFolderBookmark().has_value());
    QVERIFY(!settings.screenshotPermissionRequested());
    QVERIFY(!settings.hasSeenWelcome());
    QVERIFY(settings.livingNotchEnabled());
    QVERIFY(settings.virtualNotchEnabled());
    QVERIFY(settings.agentsAtNotch());
    QVERIFY(settings.agentCards());
    QVERIFY(!settings.agentSound());
    QCOMPARE(settings.agentAsksSound(), QStringLiteral("Ping"));
    QCOMPARE(settings.agentDoneSound(), QStringLiteral("Hero"));

    // A second start finds the choice and writes nothing.
    AppSettings again(defaults);
    // The count is still 1 from the first object: the stored choice was found, so the second one
    // had nothing to decide.
    QCOMPARE(defaults.writeCount(), 1);
}

// The same promise as above, checked on the real file. The path lies in a Pindle folder that the
// temporary directory does not hold yet, so the test also needs the store to create it.
void AppSettingsTest::freshSettingsFileHoldsOnlyTheRecordingChoice()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Pindle/settings.json");
    {
        // The inner scope ends both objects before the file is opened, settings first because it
        // refers to defaults. Whatever the store still writes as it goes is then on disk.
        JsonFileDefaults defaults(path);
        AppSettings settings(defaults);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto json = nlohmann::json::parse(file.readAll().toStdString());
    // nlohmann::json takes a list of pairs that each begin with a string as an object, so this is
    // one key with one value. Comparing whole objects makes any extra key in the file a failure.
    QCOMPARE(json, nlohmann::json({{"clipboardRecording", "recording"}}));
}

// Each row stores one raw value under one key and names the getter to read back. Rows for unusable
// input expect the default, so they prove something only where the default differs from what a
// lenient conversion would give.
void AppSettingsTest::loadingNormalises_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored"); // invalid: the key is missing
    QTest::addColumn<Reader>("read");
    QTest::addColumn<QString>("expected");

    const Reader display = [](const AppSettings& s) { return caseName(s.displayPreference()); };
    QTest::newRow("display: notched") << "displayPreference" << QVariant("notchedDisplay") << display << "notchedDisplay";
    // Case names are matched exactly: the capital N makes the text unknown and the default
    // pointerDisplay is read, not notchedDisplay.
    QTest::newRow("display: wrong case") << "displayPreference" << QVariant("NotchedDisplay") << display
                                         << "pointerDisplay";

    const Reader recording = [](const AppSettings& s) { return caseName(s.clipboardRecording()); };
    QTest::newRow("recording: paused") << "clipboardRecording" << QVariant("paused") << recording << "paused";
    QTest::newRow("recording: capitalised is no case name") << "clipboardRecording" << QVariant("Paused") << recording
                                                            << "recording";
    // The key set here is not the one read. With no clipboardRecording stored, a welcome already
    // seen gives notStarted, where an empty store gives recording, so someone who used the app
    // before does not find recording switched on.
    QTest::newRow("recording: seen the welcome before") << "hasSeenWelcome" << QVariant(true) << recording
                                                        << "notStarted";

    const Reader maxItems = [](const AppSettings& s) { return QString::number(s.clipboardMaxItems()); };
    // The number has to be one of the offered sizes; it is not rounded to a near one. 75 lies
    // between the valid 50 and 100 and still gives the default 100, as 0 and -50 do.
    QTest::newRow("max items: 75") << "clipboardMaxItems" << QVariant(75) << maxItems << "100";
    QTest::newRow("max items: 500") << "clipboardMaxItems" << QVariant(500) << maxItems << "500";
    QTest::newRow("max items: 25") << "clipboardMaxItems" << QVariant(25) << maxItems << "25";
    QTest::newRow("max items: missing") << "clipboardMaxItems" << QVariant() << maxItems << "100";
    QTest::newRow("max items: zero") << "clipboardMaxItems" << QVariant(0) << maxItems << "100";
    QTest::newRow("max items: negative") << "clipboardMaxItems" << QVariant(-50) << maxItems << "100";
    // The text "50" would convert to a valid size, so the expected 100 shows that the type is
    // checked before the value.
    QTest::newRow("max items: a string") << "clipboardMaxItems" << QVariant("50") << maxItems << "100";

    const Reader retention = [](const AppSettings& s) { return caseName(s.clipboardRetention()); };
    QTest::newRow("retention: one day") << "clipboardRetention" << QVariant("oneDay") << retention << "oneDay";
    QTest::newRow("retention: unknown") << "clipboardRetention" << QVariant("forever") << retention << "sevenDays";

    const Reader ignored = [](const AppSettings& s) { return s.clipboardIgnoredApps().join(','); };
    const QString defaultIgnored = AppSettings::defaultClipboardIgnoredApps().join(',');
    // An empty list is a choice of its own, to ignore no app, and must not be taken for a missing
    // key, which gives the default list in the next row.
    QTest::newRow("ignored: empty stays empty") << "clipboardIgnoredApps" << QVariant(QVariantList()) << ignored << "";
    QTest::newRow("ignored: missing") << "clipboardIgnoredApps" << QVariant() << ignored << defaultIgnored;
    QTest::newRow("ignored: own list") << "clipboardIgnoredApps" << QVariant(QStringList{"org.gnome.Terminal", "firefox"})
                                       << ignored << "org.gnome.Terminal,firefox";
    // One element of the wrong type discards the whole list: "a" is not kept on its own, the
    // default list is read instead.
    QTest::newRow("ignored: not all strings") << "clipboardIgnoredApps" << QVariant(QVariantList{"a", 5}) << ignored
                                              << defaultIgnored;
    QTest::newRow("ignored: a string") << "clipboardIgnoredApps" << QVariant("KeePassXC") << ignored << defaultIgnored;

    const Reader returnAction = [](const AppSettings& s) { return caseName(s.clipboardReturnAction()); };
    QTest::newRow("return: paste") << "clipboardReturnAction" << QVariant("paste") << returnAction << "paste";
    QTest::newRow("return: Paste") << "clipboardReturnAction" << QVariant("Paste") << returnAction << "copy";

    const Reader closes = [](const AppSettings& s) { return text(s.clipboardClosesAfterCopy()); };
    QTest::newRow("closes: false") << "clipboardClosesAfterCopy" << QVariant(false) << closes << "false";
    // The text "false" is not a bool, so the default true stands. A QVariant conversion with
    // toBool() would have given false here.
    QTest::newRow("closes: a string is not a bool") << "clipboardClosesAfterCopy" << QVariant("false") << closes
                                                    << "true";
    const Reader showsCopied = [](const AppSettings& s) { return text(s.clipboardShowsCopied()); };
    QTest::newRow("shows copied: false") << "clipboardShowsCopied" << QVariant(false) << showsCopied << "false";

    const Reader mode = [](const AppSettings& s) { return caseName(s.screenshotDefaultMode()); };
    QTest::newRow("mode: window") << "screenshotDefaultMode" << QVariant("window") << mode << "window";
    QTest::newRow("mode: Window") << "screenshotDefaultMode" << QVariant("Window") << mode << "area";
    const Reader destination = [](const AppSettings& s) { return caseName(s.screenshotDestination()); };
    QTest::newRow("destination: both") << "screenshotDestination" << QVariant("copyAndSave") << destination
                                        << "copyAndSave";
    QTest::newRow("destination: unknown") << "screenshotDestination" << QVariant("print") << destination << "copy";
    const Reader location = [](const AppSettings& s) { return caseName(s.screenshotSaveLocation()); };
    QTest::newRow("save location: folder") << "screenshotSaveLocation" << QVariant("folder") << location << "folder";
    QTest::newRow("save location: other") << "screenshotSaveLocation" << QVariant("desktop") << location
                                          << "askEachTime";
    const Reader after = [](const AppSettings& s) { return caseName(s.screenshotAfterSelection()); };
    QTest::newRow("after selection: standard") << "screenshotAfterSelection" << QVariant("standard") << after
                                               << "standard";
    QTest::newRow("after selection: other text") << "screenshotAfterSelection" << QVariant("Standard") << after
                                                 << "quickAnnotate";
    QTest::newRow("after selection: missing") << "screenshotAfterSelection" << QVariant() << after << "quickAnnotate";

    // Hex makes raw bytes comparable as text: the bytes 1 and 2 become "0102". An absent bookmark
    // reads "none", which no hex text can equal.
    const Reader bookmark = [](const AppSettings& s) {
        return s.screenshotFolderBookmark() ? QString::fromLatin1(s.screenshotFolderBookmark()->toHex())
                                            : QStringLiteral("none");
    };
    QTest::newRow("bookmark: data") << "screenshotFolderBookmark" << QVariant(QByteArray("\x01\x02", 2)) << bookmark
                                    << "0102";
    // A path stored as text is not taken for bookmark bytes; the setting reads as having no
    // folder.
    QTest::newRow("bookmark: not data") << "screenshotFolderBookmark" << QVariant("/home/me") << bookmark << "none";

    const Reader permission = [](const AppSettings& s) { return text(s.screenshotPermissionRequested()); };
    QTest::newRow("permission requested") << "screenshotPermissionRequested" << QVariant(true) << permission << "true";
    const Reader welcome = [](const AppSettings& s) { return text(s.hasSeenWelcome()); };
    QTest::newRow("has seen welcome") << "hasSeenWelcome" << QVariant(true) << welcome << "true";

    const Reader living = [](const AppSettings& s) { return text(s.livingNotchEnabled()); };
    QTest::newRow("living notch: off") << "livingNotchEnabled" << QVariant(false) << living << "false";
    // The number 0 would convert to false, but only a real bool counts, so the default true is
    // read.
    QTest::newRow("living notch: a number") << "livingNotchEnabled" << QVariant(0) << living << "true";
    const Reader drawnNotch = [](const AppSettings& s) { return text(s.virtualNotchEnabled()); };
    QTest::newRow("drawn notch: off") << "virtualNotchEnabled" << QVariant(false) << drawnNotch << "false";
    const Reader agentsAtNotch = [](const AppSettings& s) { return text(s.agentsAtNotch()); };
    QTest::newRow("agents at notch: off") << "agentsAtNotch" << QVariant(false) << agentsAtNotch << "false";
    const Reader cards = [](const AppSettings& s) { return text(s.agentCards()); };
    QTest::newRow("agent cards: off") << "agentCards" << QVariant(false) << cards << "false";
    const Reader sound = [](const AppSettings& s) { return text(s.agentSound()); };
    QTest::newRow("agent sound: on") << "agentSound" << QVariant(true) << sound << "true";

    const Reader asks = [](const AppSettings& s) { return s.agentAsksSound(); };
    // Empty text is accepted as a stored value and kept, unlike an unknown name or a missing key,
    // which both give Ping.
    QTest::newRow("asks sound: empty stays") << "agentAsksSound" << QVariant("") << asks << "";
    QTest::newRow("asks sound: Submarine") << "agentAsksSound" << QVariant("Submarine") << asks << "Submarine";
    QTest::newRow("asks sound: unknown") << "agentAsksSound" << QVariant("Klaxon") << asks << "Ping";
    QTest::newRow("asks sound: missing") << "agentAsksSound" << QVariant() << asks << "Ping";
    const Reader done = [](const AppSettings& s) { return s.agentDoneSound(); };
    QTest::newRow("done sound: Glass") << "agentDoneSound" << QVariant("Glass") << done << "Glass";
    // Sound names are case-sensitive as well: "Glass" is known in the row above, "glass" is not
    // and falls back to Hero.
    QTest::newRow("done sound: unknown") << "agentDoneSound" << QVariant("glass") << done << "Hero";

    const Reader timer = [](const AppSettings& s) { return shortcutText(s, ShortcutAction::timer); };
    QTest::newRow("timer: disabled") << "timerShortcut" << QVariant("disabled") << timer << "off";
    // The text needs both numbers after "key:". "key:46" has only the first, so the default
    // binding is used, whose own text is key:46:4608.
    QTest::newRow("timer: unreadable gives the default") << "timerShortcut" << QVariant("key:46") << timer
                                                         << "key:46:4608";
    // A key and modifier pair that equals a preset is the same binding as that preset, so its text
    // comes back as the preset's name and not as key:38:6400.
    QTest::newRow("timer: another binding") << "timerShortcut" << QVariant("key:38:6400") << timer
                                            << "controlOptionCommandJ";
    QTest::newRow("timer: not a string") << "timerShortcut" << QVariant(false) << timer << "key:46:4608";
    const Reader summon = [](const AppSettings& s) { return shortcutText(s, ShortcutAction::summon); };
    QTest::newRow("summon: preset name in the wrong case")
        << "summonShortcut" << QVariant("ControlShiftSpace") << summon << "controlShiftSpace";
    // Only the exact word "disabled" turns a shortcut off. With the capital D it is unreadable
    // text and the default comes back, so a damaged value cannot silently take a shortcut away.
    QTest::newRow("summon: Disabled is not disabled") << "summonShortcut" << QVariant("Disabled") << summon
                                                      << "controlShiftSpace";
}

// Stores the row's value, builds the settings over it and reads one property back. The store has
// to be filled before the settings are built, as that is when it is read.
void AppSettingsTest::loadingNormalises()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(Reader, read);
    QFETCH(QString, expected);

    InMemoryDefaults defaults;
    // An invalid QVariant marks a missing key. Storing it would test a key that holds nothing,
    // which is another case.
    if (stored.isValid())
        defaults.set(key, stored);
    // Taken before loading, so the later comparison can tell whether a bad value was replaced in
    // the store. A normalised value lives in the settings object alone: 75 stays stored while 100
    // is read.
    const QVariant before = defaults.object(key);
    AppSettings settings(defaults);
    QCOMPARE(read(settings), expected);
    // Loading writes nothing but the recording choice.
    if (key != QLatin1String("clipboardRecording"))
        QCOMPARE(defaults.object(key), before);
    // The recording choice is the exception: the value in use is always written back. For the row
    // with "Paused" the store ends up holding "recording", and for a seen welcome it holds
    // "notStarted".
    QCOMPARE(defaults.stringValue("clipboardRecording"), std::optional(caseName(settings.clipboardRecording())));
}

// Goes through setters of several types with a spy on each signal. The spies are made after the
// settings, so they count only what the setters below send.
void AppSettingsTest::settersWriteAlwaysButNotifyOnlyOnChange()
{
    InMemoryDefaults defaults;
    AppSettings settings(defaults);
    QSignalSpy living(&settings, &AppSettings::livingNotchEnabledChanged);
    QSignalSpy retention(&settings, &AppSettings::clipboardRetentionChanged);
    QSignalSpy ignored(&settings, &AppSettings::clipboardIgnoredAppsChanged);
    QSignalSpy asks(&settings, &AppSettings::agentAsksSoundChanged);

    // The same value: written, nobody told.
    int writes = defaults.writeCount();
    // Living notch is already true by default, so this sets the same value. It is still written,
    // which turns a default that was only assumed into a stored choice.
    settings.setLivingNotchEnabled(true);
    QCOMPARE(defaults.writeCount(), writes + 1);
    QCOMPARE(defaults.boolValue("livingNotchEnabled"), std::optional(true));
    QCOMPARE(living.count(), 0);

    settings.setLivingNotchEnabled(false);
    QCOMPARE(defaults.boolValue("livingNotchEnabled"), std::optional(false));
    QCOMPARE(living.count(), 1);
    QVERIFY(!settings.livingNotchEnabled());

    // sevenDays is the default, so again the key appears in the store without a signal; thirtyDays
    // then differs and sends one.
    settings.setClipboardRetention(ClipboardRetentionPeriod::sevenDays);
    QCOMPARE(retention.count(), 0);
    QCOMPARE(defaults.stringValue("clipboardRetention"), std::optional<QString>("sevenDays"));
    settings.setClipboardRetention(ClipboardRetentionPeriod::thirtyDays);
    QCOMPARE(retention.count(), 1);
    QCOMPARE(defaults.stringValue("clipboardRetention"), std::optional<QString>("thirtyDays"));

    settings.setClipboardIgnoredApps(AppSettings::defaultClipboardIgnoredApps());
    QCOMPARE(ignored.count(), 0);
    settings.setClipboardIgnoredApps({"org.keepassxc.KeePassXC"});
    QCOMPARE(ignored.count(), 1);
    QCOMPARE(defaults.arrayValue("clipboardIgnoredApps"), std::optional(QVariantList{"org.keepassxc.KeePassXC"}));

    // Sound names are stored as given; the next start reads an unknown one as the default.
    settings.setAgentAsksSound("Klaxon");
    QCOMPARE(asks.count(), 1);
    QCOMPARE(defaults.stringValue("agentAsksSound"), std::optional<QString>("Klaxon"));
    // A temporary settings object over the same store plays the next start. It finds a recording
    // choice already there and so does not disturb the store.
    QCOMPARE(AppSettings(defaults).agentAsksSound(), QStringLiteral("Ping"));

    settings.setHasSeenWelcome(true);
    settings.setClipboardRecording(ClipboardRecording::paused);
    // Built while the first object is still alive, so the values must have reached the store at
    // each setter call and not at destruction. The stored choice of paused also wins over the seen
    // welcome, which alone would give notStarted.
    AppSettings reloaded(defaults);
    QVERIFY(reloaded.hasSeenWelcome());
    QCOMPARE(reloaded.clipboardRecording(), ClipboardRecording::paused);
    QCOMPARE(reloaded.clipboardRetention(), ClipboardRetentionPeriod::thirtyDays);
    QVERIFY(!reloaded.livingNotchEnabled());
}

// The setter does not normalise: a value outside the choices is kept, stored and signalled as it
// is. Code that uses the getter as a limit therefore has to pass it through
// normalizedClipboardMaxItems.
void AppSettingsTest::historySizeIsStoredAsGivenAndReadBackNormalised()
{
    InMemoryDefaults defaults;
    AppSettings settings(defaults);
    QSignalSpy changed(&settings, &AppSettings::clipboardMaxItemsChanged);

    settings.setClipboardMaxItems(200);
    QCOMPARE(settings.clipboardMaxItems(), 200);
    QCOMPARE(changed.count(), 1);
    // What a caller stores is what it reads; only the next start (and
    // retention) treat a value outside the choices as 100.
    int changes = 1;
    // Each value differs from the one before it, 200, 0, -1, 75 and then the lowest qint64, so
    // each step must send exactly one more signal. Repeating a value in this list would break the
    // count.
    for (const qint64 bad : {qint64(0), qint64(-1), qint64(75), std::numeric_limits<qint64>::min()}) {
        settings.setClipboardMaxItems(bad);
        QCOMPARE(settings.clipboardMaxItems(), bad);
        QCOMPARE(defaults.integerValue("clipboardMaxItems"), std::optional<qint64>(bad));
        QCOMPARE(changed.count(), ++changes);
        QCOMPARE(AppSettings(defaults).clipboardMaxItems(), 100);
    }
    QCOMPARE(AppSettings::normalizedClipboardMaxItems(0), 100);
    QCOMPARE(AppSettings::normalizedClipboardMaxItems(50), 50);
}

// The shortcuts are set as one map but stored under one key per action, so the setter has to
// compare the maps and write only the entries that differ.
void AppSettingsTest::changingOneShortcutWritesOnlyItsKey()
{
    InMemoryDefaults defaults;
    AppSettings settings(defaults);
    QSignalSpy changed(&settings, &AppSettings::shortcutsChanged);

    // The same map: nothing written, nobody told.
    int writes = defaults.writeCount();
    // Unlike the setters for single values, an unchanged map writes nothing at all; otherwise
    // every default shortcut would be fixed in the store.
    settings.setShortcuts(settings.shortcuts());
    QCOMPARE(defaults.writeCount(), writes);
    QCOMPARE(changed.count(), 0);

    AppSettings::Shortcuts shortcuts = settings.shortcuts();
    shortcuts[ShortcutAction::timer] = KeyBinding{{38, 4608}};
    settings.setShortcuts(shortcuts);
    QCOMPARE(defaults.keys(), (QStringList{"clipboardRecording", "timerShortcut"}));
    QCOMPARE(defaults.stringValue("timerShortcut"), std::optional<QString>("key:38:4608"));
    QCOMPARE(changed.count(), 1);

    // Removing the entry disables the shortcut. The key is written as "disabled" and not deleted,
    // since a missing key would bring the default back at the next start.
    shortcuts.remove(ShortcutAction::summon);
    settings.setShortcuts(shortcuts);
    QCOMPARE(defaults.stringValue("summonShortcut"), std::optional<QString>("disabled"));
    QCOMPARE(defaults.keys().size(), 3);

    // Restoring a default writes its text: the key no longer falls back.
    shortcuts[ShortcutAction::summon] = defaultBinding(ShortcutAction::summon);
    settings.setShortcuts(shortcuts);
    QCOMPARE(defaults.stringValue("summonShortcut"), std::optional<QString>("controlShiftSpace"));

    AppSettings reloaded(defaults);
    // The whole map survives a reload: a changed timer, a restored summon and the remaining
    // actions, which have no key and come from the defaults.
    QCOMPARE(reloaded.shortcuts(), shortcuts);
}

// Follows the optional bookmark through set, repeat, quiet refresh and removal, with the signal
// count showing which steps listeners hear of.
void AppSettingsTest::folderBookmark()
{
    InMemoryDefaults defaults;
    AppSettings settings(defaults);
    QSignalSpy changed(&settings, &AppSettings::screenshotFolderBookmarkChanged);

    settings.setScreenshotFolderBookmark(QByteArray("bookmark"));
    QCOMPARE(defaults.dataValue("screenshotFolderBookmark"), std::optional(QByteArray("bookmark")));
    QCOMPARE(changed.count(), 1);
    settings.setScreenshotFolderBookmark(QByteArray("bookmark"));
    QCOMPARE(changed.count(), 1);
    // A refreshed reference is stored without telling anyone.
    settings.storeScreenshotFolderBookmark(QByteArray("refreshed"));
    QCOMPARE(defaults.dataValue("screenshotFolderBookmark"), std::optional(QByteArray("refreshed")));
    QCOMPARE(changed.count(), 1);
    // Clearing removes the key instead of storing empty data, so the next start reads no bookmark.
    // It counts as a change and brings the signals to 2, the quiet store having added none.
    settings.setScreenshotFolderBookmark(std::nullopt);
    QVERIFY(!defaults.contains("screenshotFolderBookmark"));
    QCOMPARE(changed.count(), 2);
}

// The store is shared with keys that AppSettings does not handle. Loading and two setters run over
// it, and each foreign key must still hold its exact text, so a setter may not rewrite or clear
// the store as a whole.
void AppSettingsTest::othersKeysAreLeftAlone()
{
    InMemoryDefaults defaults;
    const QStringList others{"restingPosition", "restingPositionByDisplay", "keepAwakeHoldsLid",
                             "prompterWordsPerMinute", "prompterFollowsVoice", "prompterDemoAdded",
                             "agentUsageOn", "agentTypesReplies", "automaticUpdateChecks"};
    for (const QString& key : others)
        defaults.set(key, QStringLiteral("theirs"));
    AppSettings settings(defaults);
    settings.setDisplayPreference(DisplayPreference::notchedDisplay);
    settings.setAgentSound(true);
    for (const QString& key : others)
        QCOMPARE(defaults.stringValue(key), std::optional<QString>("theirs"));
}

// Runs with a QCoreApplication, as nothing here needs a display.
QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_app_settings.moc"
