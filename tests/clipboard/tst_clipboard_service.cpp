// The clipboard service over a real clip store in a temporary folder, with
// a fake clipboard, fake apps and virtual time: opening, recording while
// recording is on, retention, the revision counter, the status, and the
// three log lines.

#include "clipboard/clipboard_monitor.h"
#include "clipboard/clipboard_service.h"
#include "clipboard/sqlite_database.h"
#include "support/await_completion.h"
#include "support/clipboard_service_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::awaitCompletion;
using pindle::testing::FakeAppTracker;
using Status = ClipboardService::Status;
using StatusKind = ClipboardService::Status::Kind;

// Registering these types with Qt's meta-type system lets them travel inside a QVariant, which
// addColumn() and QFETCH need for the data-driven tests below.
Q_DECLARE_METATYPE(pindle::ClipboardRecording)
Q_DECLARE_METATYPE(pindle::ClipboardService::Status)

namespace {

// Adds to the shared fixture a list of the clips that the service announces as copied, plus
// shorter calls for recording text and awaiting changes. Constructing it does not open the
// history; a test calls start() when its folder, settings and fake clipboard are prepared.
struct Fixture : pindle::testing::ClipboardServiceFixture
{
    explicit Fixture(ClipboardLimits limits = {}) : ClipboardServiceFixture(limits)
    {
        // Installed before start(), so the first captured copy is already collected. The callback
        // holds this, so a Fixture has to stay where it was built.
        service->setOnCopied([this](const ClipPayload& payload) { copied.append(payload); });
    }

    // Hides the base overload of the same name. A test that needs an image or the extra time
    // argument has to call ClipboardServiceFixture::record by its qualified name.
    bool record(const QString& text) { return ClipboardServiceFixture::record(ClipPayload::text(text)); }

    // Runs one asynchronous change, waits for its completion and reduces the result to success or
    // failure. The error itself is dropped, so a test that cares about the code has to await the
    // result directly.
    template <typename Call>
    bool succeeds(Call call)
    {
        return bool(awaitCompletion<ClipboardStore::Result<void>>(call));
    }

    QList<ClipPayload> copied;
};

// Plants a database whose user_version is 9, above the version 2 that the store writes, so opening
// it has to be refused. Call it before start(), while the service has not yet touched the folder.
void makeNewerHistory(const QString& folder)
{
    // SQLite creates a missing database file but not a missing folder, so the folder comes first.
    QDir().mkpath(folder);
    auto database = SQLiteDatabase::open(folder + "/history.sqlite");
    database->execute("CREATE TABLE clips (id TEXT PRIMARY KEY); PRAGMA user_version = 9;");
}

} // namespace

// Each test builds its own Fixture, so no history, setting or revision carries over from one to
// the next. A slot ending in _data fills the table for the test of the same name, which then runs
// once per row.
class ClipboardServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsWhatTheMonitorCaptures();
    void damagedHistoryStartsFresh();
    void newerHistoryIsRefusedWithoutALogLine();
    void historyThatCannotOpenIsLogged();
    void recordsNothingUnlessRecording_data();
    void recordsNothingUnlessRecording();
    void sameTextTwiceKeepsOneEntry();
    void clipTheStoreRefusesIsLoggedAndDropped();
    void aFailingWriteShowsInTheStatusUntilOneSucceeds();
    void aCopyTooLargeToReadIsLoggedAsTheStoreWould_data();
    void aCopyTooLargeToReadIsLoggedAsTheStoreWould();
    void retentionThatRemovesNothingKeepsTheRevision();
    void unpinningAppliesRetentionButUnstarringDoesNot();
    void clearingKeepsWhatItShould();
    void touchingAGoneEntryStillRaisesTheRevision();
    void statusTakesTheFirstRuleThatApplies_data();
    void statusTakesTheFirstRuleThatApplies();
    void monitorFollowsTheRecordingSetting();
};

void ClipboardServiceTest::recordsWhatTheMonitorCaptures()
{
    Fixture f;
    QVERIFY(f.folder.isValid());
    // The status follows the setting even before start(), so it already reads recording while
    // nothing has been opened.
    QCOMPARE(f.service->status(), Status::of(StatusKind::recording));
    f.start();
    QVERIFY(f.service->isReady());
    QVERIFY(f.service->monitor().isRunning());

    // The app has to be active before the copy is noticed, because the clip's source is taken from
    // it.
    f.apps->activate(FakeAppTracker::app("org.gnome.TextEditor", "Text Editor", 301));
    f.pasteboard->copyText("hello");
    f.scheduler.advance(ClipboardMonitor::pollInterval);
    // Virtual time triggers the poll at once, but the store answers through the event loop, so the
    // revision is awaited rather than read directly.
    QTRY_COMPARE(f.service->revision(), 1);
    const QList<ClipEntry> entries = f.entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().preview, QString("hello"));
    QCOMPARE(entries.first().source, std::optional(ClipSource{"org.gnome.TextEditor", "Text Editor"}));
    QCOMPARE(f.copied, QList<ClipPayload>{ClipPayload::text("hello")});

    // Clips recorded directly (screenshots, picked colours) raise no notice.
    QVERIFY(f.record("direct"));
    QCOMPARE(f.copied.size(), 1);
}

void ClipboardServiceTest::damagedHistoryStartsFresh()
{
    Fixture f;
    QDir().mkpath(f.storeFolder());
    QFile damaged(f.storeFolder() + "/history.sqlite");
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // 8192 bytes of the letter x have no SQLite header, so the file cannot be read as a database.
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();

    f.start();
    // Damage is reported as a notice beside the status, not as an unavailable history: a fresh
    // database took over, so recording goes on.
    QCOMPARE(f.service->notice(), std::optional(ClipboardService::damagedHistoryNotice()));
    QCOMPARE(f.service->status(), Status::of(StatusKind::recording));
    QVERIFY(f.entries().isEmpty());

    // The notice stays until it is set to nothing, which is how it gets dismissed.
    f.service->setNotice(std::nullopt);
    QVERIFY(!f.service->notice());
}

void ClipboardServiceTest::newerHistoryIsRefusedWithoutALogLine()
{
    Fixture f;
    makeNewerHistory(f.storeFolder());
    QTest::failOnWarning(QRegularExpression("Clipboard history unavailable"));
    f.start();
    QCOMPARE(f.service->status(), Status::unavailable("This history was made by a newer version of Pindle."));
    QVERIFY(!f.service->isReady());
    QVERIFY(!f.service->monitor().isRunning());
}

void ClipboardServiceTest::historyThatCannotOpenIsLogged()
{
    Fixture f;
    // A file where the history's folder should be.
    QFile blocker(f.storeFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // ignoreMessage() also fails the test if the message does not arrive, so this checks that the
    // log line exists. It has to be set up before start(), which prints it.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Clipboard history unavailable: storage\\(text: .+\\)$"));
    f.start();
    QCOMPARE(f.service->status(), Status::unavailable("Clipboard history can't be saved right now."));
    QVERIFY(!f.service->monitor().isRunning());
    // The store's operations fail from now on; recording stores nothing.
    QTest::ignoreMessage(QtInfoMsg, "Clip not recorded: notOpen");
    QVERIFY(!f.record("lost"));
}

void ClipboardServiceTest::recordsNothingUnlessRecording_data()
{
    QTest::addColumn<ClipboardRecording>("setting");
    QTest::newRow("paused") << ClipboardRecording::paused;
    QTest::newRow("not started") << ClipboardRecording::notStarted;
}

void ClipboardServiceTest::recordsNothingUnlessRecording()
{
    // The history is open and only the setting stands in the way, so a refusal here cannot come
    // from a failed start.
    QFETCH(ClipboardRecording, setting);
    Fixture f;
    f.start();
    f.settings.setClipboardRecording(setting);
    // Changing the setting alone does not reach the monitor; updateRecording() applies it.
    f.service->updateRecording();
    QVERIFY(!f.record("not wanted"));
    QCOMPARE(f.service->revision(), 0);
    QVERIFY(f.entries().isEmpty());
}

void ClipboardServiceTest::sameTextTwiceKeepsOneEntry()
{
    Fixture f;
    f.start();
    QSignalSpy revisions(f.service.get(), &ClipboardService::revisionChanged);
    QVERIFY(f.record("twice"));
    QVERIFY(f.ClipboardServiceFixture::record(ClipPayload::text("twice"), 1min));
    // Both copies raise the revision although only one row exists, because the second one changes
    // the entry's time and so its place in the list.
    QCOMPARE(revisions.size(), 2);
    const QList<ClipEntry> entries = f.entries();
    QCOMPARE(entries.size(), 1);
    // The entry carries the time of the repeat, not that of the first copy.
    QCOMPARE(entries.first().lastUsedAt, f.scheduler.wallNow());
}

void ClipboardServiceTest::clipTheStoreRefusesIsLoggedAndDropped()
{
    ClipboardLimits limits;
    // The text below has 23 ASCII characters, so 23 bytes against a limit of 10.
    limits.maxTextBytes = 10;
    Fixture f(limits);
    f.start();
    QTest::ignoreMessage(QtInfoMsg, "Clip not recorded: textTooLarge");
    QVERIFY(!f.record("far more than ten bytes"));
    QCOMPARE(f.service->revision(), 0);
}

void ClipboardServiceTest::aFailingWriteShowsInTheStatusUntilOneSucceeds()
{
    Fixture f;
    f.start();
    QVERIFY(f.record("before"));
    QCOMPARE(f.service->status(), Status::of(StatusKind::recording));

    // A file where the image folder should be: pictures cannot be saved.
    const QString payloads = f.storeFolder() + "/payloads";
    // The store made this folder when it opened. It has to go first, or a file of the same name
    // could not be created.
    QVERIFY(QDir(payloads).removeRecursively());
    QFile blocker(payloads);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A real picture is needed: the store refuses undecodable bytes before it writes, which would
    // give another error than the storage failure wanted here.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    QSignalSpy statusChanges(f.service.get(), &ClipboardService::statusChanged);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Clip not recorded: storage\\(text: .+\\)$"));
    QVERIFY(!f.ClipboardServiceFixture::record(ClipPayload::image(png, "image/png")));
    QCOMPARE(f.service->status(), Status::unavailable("Clipboard history can't be saved right now."));
    QVERIFY(statusChanges.count() >= 1);
    // Recording goes on, so the history heals once writing works again.
    QVERIFY(f.service->monitor().isRunning());
    // The blocker is still in place, but text goes into the database and needs no payload file, so
    // this write succeeds and clears the failed state.
    QVERIFY(f.record("after"));
    QCOMPARE(f.service->status(), Status::of(StatusKind::recording));
}

void ClipboardServiceTest::aCopyTooLargeToReadIsLoggedAsTheStoreWould_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("text") << "UTF8_STRING" << "Clip not recorded: textTooLarge";
    QTest::newRow("picture") << "image/png" << "Clip not recorded: imageTooLarge";
}

void ClipboardServiceTest::aCopyTooLargeToReadIsLoggedAsTheStoreWould()
{
    QFETCH(QString, type);
    QFETCH(QString, message);
    Fixture f;
    f.start();
    // The fake reports this type as too large and offers no bytes for it, so the log line has to
    // be chosen from the type alone.
    f.pasteboard->tooLarge = {type};
    f.pasteboard->copy({{type, QByteArray()}});
    QTest::ignoreMessage(QtInfoMsg, qPrintable(message));
    f.scheduler.advance(ClipboardMonitor::pollInterval);
    QCOMPARE(f.service->revision(), 0);
    // An oversized copy is a refusal, not a failed write, so the status stays at recording.
    QCOMPARE(f.service->status(), Status::of(StatusKind::recording));
}

void ClipboardServiceTest::retentionThatRemovesNothingKeepsTheRevision()
{
    Fixture f;
    f.start();
    QVERIFY(f.record("kept"));
    QCOMPARE(f.service->revision(), 1);
    // applyRetention() calls back without a value, while awaitCompletion() waits for one, so the
    // wrapper passes a dummy true. The same wrapper serves touch() further down.
    awaitCompletion<bool>([&](QObject* context, std::function<void(bool)> done) {
        f.service->applyRetention(context, [done] { done(true); });
    });
    // The count still stands at the 1 from the recording, so views are not told to reload for
    // nothing.
    QCOMPARE(f.service->revision(), 1);
}

void ClipboardServiceTest::unpinningAppliesRetentionButUnstarringDoesNot()
{
    Fixture f;
    f.settings.setClipboardRetention(ClipboardRetentionPeriod::oneDay);
    f.start();
    QVERIFY(f.record("pinned"));
    QVERIFY(f.record("starred"));
    QList<ClipEntry> entries = f.entries();
    // Entries come newest first, so the clip recorded last is at 0. The ids are read before
    // pinning, which would change the order.
    const QUuid pinned = entries.at(1).id;
    const QUuid starred = entries.at(0).id;
    QVERIFY(f.succeeds([&](QObject* c, auto done) { f.service->setPinned(true, pinned, c, done); }));
    QVERIFY(f.succeeds([&](QObject* c, auto done) { f.service->setFavorite(true, starred, c, done); }));

    // Both clips are now two days old under a retention of one day, so only their marks keep them.
    f.scheduler.shiftWallClock(std::chrono::hours(48));
    const qint64 before = f.service->revision();
    QVERIFY(f.succeeds([&](QObject* c, auto done) { f.service->setFavorite(false, starred, c, done); }));
    // One step for the unstarring itself. A retention pass would have removed the expired clip and
    // raised the count further.
    QCOMPARE(f.service->revision(), before + 1);
    QVERIFY(f.succeeds([&](QObject* c, auto done) { f.service->setPinned(false, pinned, c, done); }));
    // Retention removed both old entries (revision +1), then the unpin counted (+1).
    QCOMPARE(f.service->revision(), before + 3);
    QVERIFY(f.entries().isEmpty());
}

void ClipboardServiceTest::clearingKeepsWhatItShould()
{
    Fixture f;
    f.start();
    for (const QString text : {"plain", "pinned", "starred"})
        QVERIFY(f.record(text));
    const QList<ClipEntry> entries = f.entries();
    // Recorded in the order plain, pinned, starred, so the newest-first list holds starred at 0
    // and pinned at 1.
    QVERIFY(f.succeeds([&](QObject* c, auto done) { f.service->setPinned(true, entries.at(1).id, c, done); }));
    QVERIFY(f.succeeds([&](QObject* c, auto done) { f.service->setFavorite(true, entries.at(0).id, c, done); }));

    QVERIFY(f.succeeds([&](QObject* c, auto done) { f.service->clearUnpinned(c, done); }));
    // The starred clip survives although it is not pinned; only the plain one goes.
    QCOMPARE(f.entries().size(), 2);
    const qint64 before = f.service->revision();
    QVERIFY(f.succeeds([&](QObject* c, auto done) { f.service->clearAll(c, done); }));
    // Clearing counts as one change however many entries it removes, here two.
    QCOMPARE(f.service->revision(), before + 1);
    QVERIFY(f.entries().isEmpty());
}

void ClipboardServiceTest::touchingAGoneEntryStillRaisesTheRevision()
{
    Fixture f;
    f.start();
    awaitCompletion<bool>([&](QObject* context, std::function<void(bool)> done) {
        f.service->touch(QUuid::createUuid(), context, [done] { done(true); });
    });
    // The revision goes from 0 to 1 because it counts finished touches, without asking whether a
    // row matched. Retention differs: it counts only when something was removed.
    QCOMPARE(f.service->revision(), 1);
}

void ClipboardServiceTest::statusTakesTheFirstRuleThatApplies_data()
{
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<ClipboardRecording>("setting");
    QTest::addColumn<bool>("accessDenied");
    QTest::addColumn<Status>("status");

    // The rows follow the order of precedence: unavailable, not started, paused, access denied,
    // recording. Each row but the last also meets a lower rule's condition, so a swapped check
    // gives a wrong status.
    const Status newer = Status::unavailable(ClipboardService::newerSchemaProblem());
    QTest::newRow("unavailable over paused") << true << ClipboardRecording::paused << false << newer;
    QTest::newRow("unavailable over denied access") << true << ClipboardRecording::recording << true << newer;
    QTest::newRow("not started") << false << ClipboardRecording::notStarted << true
                                 << Status::of(StatusKind::notStarted);
    QTest::newRow("paused over denied access") << false << ClipboardRecording::paused << true
                                               << Status::of(StatusKind::paused);
    QTest::newRow("denied access, monitor still runs") << false << ClipboardRecording::recording << true
                                                       << Status::of(StatusKind::accessDenied);
    QTest::newRow("recording") << false << ClipboardRecording::recording << false
                               << Status::of(StatusKind::recording);
}

void ClipboardServiceTest::statusTakesTheFirstRuleThatApplies()
{
    QFETCH(bool, openFails);
    QFETCH(ClipboardRecording, setting);
    QFETCH(bool, accessDenied);
    QFETCH(Status, status);

    Fixture f;
    if (openFails)
        makeNewerHistory(f.storeFolder());
    // Setting and access are fixed before start(), so this checks the state that a launch arrives
    // at, not a later change.
    f.settings.setClipboardRecording(setting);
    f.pasteboard->accessDenied = accessDenied;
    f.start();
    QCOMPARE(f.service->status(), status);
    const bool running = !openFails && setting == ClipboardRecording::recording;
    QCOMPARE(f.service->monitor().isRunning(), running);
    // Denied access is reported only while the monitor runs. In the row "paused over denied
    // access" the clipboard refuses, yet the service reports false.
    QCOMPARE(f.service->accessDenied(), running && accessDenied);
}

void ClipboardServiceTest::monitorFollowsTheRecordingSetting()
{
    Fixture f;
    f.start();
    QSignalSpy statusChanges(f.service.get(), &ClipboardService::statusChanged);
    f.settings.setClipboardRecording(ClipboardRecording::paused);
    // The status is derived from the setting, so it changes at once and is signalled once, ahead
    // of the monitor.
    QCOMPARE(statusChanges.size(), 1);
    QVERIFY(f.service->monitor().isRunning()); // until the changer says so
    f.service->updateRecording();
    QVERIFY(!f.service->monitor().isRunning());
    f.settings.setClipboardRecording(ClipboardRecording::recording);
    f.service->updateRecording();
    QVERIFY(f.service->monitor().isRunning());
}

// No display is needed: QImage works with a plain QCoreApplication. The generated moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ClipboardServiceTest)
#include "tst_clipboard_service.moc"
