// The update bridge over a fake framework: carrying the older automatic-check
// choice over, making the framework once (and never under a test run), the
// flags, and the version a scheduled check found.

#include "platform/user_defaults.h"
#include "windows/app_updater.h"

#include <QtTest>

#include <QSignalSpy>

using namespace pindle;

namespace {

// What the fake framework reads and writes, kept outside it because the updater owns the fake. A
// test can thus set it up before the framework exists and read it afterwards. It has to be
// declared before the updater, so that it is destroyed after it.
struct FrameworkProbe
{
    bool checks = true;
    bool downloads = false;
    bool storedCheckSetting = false;
    QStringList calls;
    int made = 0;
};

class FakeFramework final : public UpdateFramework
{
public:
    explicit FakeFramework(FrameworkProbe& probe) : probe_(probe) {}
    bool checksAutomatically() const override { return probe_.checks; }
    // Logged as well as stored, so that a test can check its place in relation to the start call.
    void setChecksAutomatically(bool on) override
    {
        probe_.checks = on;
        probe_.calls << QStringLiteral("checks=%1").arg(on);
    }
    bool downloadsAutomatically() const override { return probe_.downloads; }
    // Stored without an entry in calls, so lists of expected calls leave it out.
    void setDownloadsAutomatically(bool on) override { probe_.downloads = on; }
    bool hasStoredCheckSetting() const override { return probe_.storedCheckSetting; }
    std::optional<QDateTime> lastCheckDate() const override { return std::nullopt; }
    void startUpdater() override { probe_.calls << QStringLiteral("start"); }
    void checkForUpdates() override { probe_.calls << QStringLiteral("check"); }

private:
    FrameworkProbe& probe_;
};

// Returns the function the updater calls when it wants its framework. It counts each making, and
// it holds the probe by reference, so the count shows in the test's own variable.
AppUpdater::FrameworkMaker maker(FrameworkProbe& probe)
{
    return [&probe](AppUpdater&) {
        ++probe.made;
        return std::make_unique<FakeFramework>(probe);
    };
}

} // namespace

class AppUpdaterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void olderChoiceIsCarriedOver_data();
    void olderChoiceIsCarriedOver();
    void startMakesOneFrameworkAndNoneUnderTests();
    void withoutFrameworkThereIsNoController();
    void flagsCountEveryWrite();
    void onlyScheduledChecksAnnounceAVersion();
};

// Only a stored boolean false, with no setting of the framework's own, turns the checks off. In
// the other rows the probe's initial true stands.
void AppUpdaterTest::olderChoiceIsCarriedOver_data()
{
    QTest::addColumn<QVariant>("older");
    QTest::addColumn<bool>("frameworkHasItsOwn");
    QTest::addColumn<bool>("checksAfterwards");
    QTest::newRow("false, framework has none") << QVariant(false) << false << false;
    QTest::newRow("false, framework has its own") << QVariant(false) << true << true;
    QTest::newRow("absent") << QVariant() << false << true;
    QTest::newRow("true") << QVariant(true) << false << true;
    // QVariant would convert this text, and the 0 in the next row, to false. The two rows pin down
    // that the stored type counts and not just what it converts to.
    QTest::newRow("string false") << QVariant(QStringLiteral("false")) << false << true;
    QTest::newRow("integer 0") << QVariant(qint64(0)) << false << true;
}

void AppUpdaterTest::olderChoiceIsCarriedOver()
{
    QFETCH(QVariant, older);
    QFETCH(bool, frameworkHasItsOwn);
    QFETCH(bool, checksAfterwards);
    InMemoryDefaults defaults;
    // An invalid variant stands for a key that was never written, so nothing is stored, and
    // reading the key at the end must give an invalid variant again.
    if (older.isValid())
        defaults.set(AppUpdater::automaticChecksKey, older);
    FrameworkProbe probe;
    probe.storedCheckSetting = frameworkHasItsOwn;
    AppUpdater updater(maker(probe));
    // Has to come before start, which makes no framework under a test run while the guard is
    // honoured.
    updater.setHonourTestGuard(false);
    updater.start(defaults);
    QVERIFY(updater.hasController());
    QCOMPARE(updater.checksAutomatically(), checksAfterwards);
    // The flag is set before the updater starts, and the older key is never
    // written.
    QCOMPARE(probe.calls.last(), QStringLiteral("start"));
    QCOMPARE(defaults.object(AppUpdater::automaticChecksKey), older);
}

void AppUpdaterTest::startMakesOneFrameworkAndNoneUnderTests()
{
    InMemoryDefaults defaults;
    FrameworkProbe probe;
    AppUpdater guarded(maker(probe));
    guarded.start(defaults); // this is a test run
    QVERIFY(!guarded.hasController());
    QCOMPARE(probe.made, 0);

    AppUpdater updater(maker(probe));
    updater.setHonourTestGuard(false);
    updater.start(defaults);
    UpdateFramework* first = updater.controller();
    // The second start must neither make another framework nor start the first one again, which
    // the count, the pointer and the call list each check.
    updater.start(defaults);
    QCOMPARE(probe.made, 1);
    QCOMPARE(updater.controller(), first);
    // The whole list is compared: with no older choice stored, the check flag is not written at
    // all.
    QCOMPARE(probe.calls, QStringList{"start"});
    updater.checkForUpdates();
    QCOMPARE(probe.calls.last(), QStringLiteral("check"));
}

void AppUpdaterTest::withoutFrameworkThereIsNoController()
{
    InMemoryDefaults defaults;
    // Made without a maker, so even with the guard off start has nothing to make.
    AppUpdater updater;
    updater.setHonourTestGuard(false);
    updater.start(defaults);
    QVERIFY(!updater.hasController());
    updater.checkForUpdates(); // nothing to ask, nothing happens
    QVERIFY(!updater.checksAutomatically());
    QVERIFY(!updater.downloadsAutomatically());
    QCOMPARE(updater.menuItemTitle(), QStringLiteral("Check for Updates…"));
}

void AppUpdaterTest::flagsCountEveryWrite()
{
    InMemoryDefaults defaults;
    FrameworkProbe probe;
    AppUpdater updater(maker(probe));
    // Listens from before the first write, so that its count can be held against the updater's
    // own.
    QSignalSpy changes(&updater, &AppUpdater::settingChangesChanged);
    // The value is not kept for later either: the probe still says true, and the framework that
    // start makes afterwards gets no false from here.
    updater.setChecksAutomatically(false); // no controller yet: only counted
    QCOMPARE(updater.settingChanges(), 1);
    QVERIFY(probe.checks);
    updater.setHonourTestGuard(false);
    updater.start(defaults);
    updater.setDownloadsAutomatically(true);
    updater.setDownloadsAutomatically(true); // the same value counts too
    QVERIFY(updater.downloadsAutomatically());
    // One write before the start and two after it; starting adds none.
    QCOMPARE(updater.settingChanges(), 3);
    QCOMPARE(changes.count(), 3);
}

void AppUpdaterTest::onlyScheduledChecksAnnounceAVersion()
{
    // Needs neither a framework nor a start, as the notes about found versions are given to the
    // updater directly.
    AppUpdater updater;
    QVERIFY(updater.allowsQuietReminders());
    QSignalSpy changed(&updater, &AppUpdater::pendingVersionChanged);
    // The second argument is true for a check the user asked for, and such a find leaves the menu
    // title alone.
    updater.noteFoundUpdate(QStringLiteral("2.0"), true);
    QCOMPARE(updater.menuItemTitle(), QStringLiteral("Check for Updates…"));
    updater.noteFoundUpdate(QStringLiteral("2.0"), false);
    QCOMPARE(updater.menuItemTitle(), QStringLiteral("Update Available: 2.0…"));
    updater.noteFoundUpdate(QStringLiteral("2.0"), false);
    // The scheduled find signalled once; the same version again changes nothing and adds no
    // signal.
    QCOMPARE(changed.count(), 1);
    updater.noteUpdateAttended();
    QCOMPARE(updater.menuItemTitle(), QStringLiteral("Check for Updates…"));
    updater.noteFoundUpdate(QStringLiteral("2.1"), false);
    updater.noteUpdateDone();
    QVERIFY(!updater.pendingVersion());
    updater.clearPendingVersion();
    // The signals add up as 2.0 found, attended, 2.1 found and done. Clearing when no version is
    // pending adds no fifth.
    QCOMPARE(changed.count(), 4);
}

QTEST_GUILESS_MAIN(AppUpdaterTest)
#include "tst_app_updater.moc"
