// The clipboard monitor on a fake clipboard, fake apps and virtual time:
// what a poll reads, own writes, the ignore list, where a copy came from,
// and reads that finish after the poll returned.

#include "clipboard/clipboard_monitor.h"
#include "clipboard/clipboard_service.h"
#include "support/fake_app_tracker.h"
#include "support/fake_pasteboard.h"
#include "support/fake_scheduler.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeAppTracker;
using pindle::testing::FakePasteboard;
using pindle::testing::FakeScheduler;
using PollResult = ClipboardMonitor::PollResult;
using Kind = ClipboardMonitor::PollResult::Kind;
using Apps = QList<ActiveApplication>;

// Columns of a data table travel through Qt's meta-type system, so the list and the optional are
// declared here before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(Apps)
Q_DECLARE_METATYPE(std::optional<pindle::ClipSource>)

namespace {

// Each test builds its own, so no clipboard state, timer or app list passes from one row to the
// next.
struct Fixture
{
    // The two default names differ in form on purpose: one is a bare window class, the other a
    // desktop file name with its suffix. The lambda below keeps its own copy of the list, since
    // the monitor calls it long after the constructor has returned.
    explicit Fixture(QStringList ignoreList = {QStringLiteral("keepassxc"),
                                               QStringLiteral("org.gnome.seahorse.Application.desktop")})
        : monitor(
              pasteboard, apps,
              [ignoreList](const QString& name) { return ClipboardService::ignoreListContains(ignoreList, name); },
              scheduler.wallClock(), scheduler)
    {
        // Both callbacks hold this, so a Fixture has to stay where it was built. A test that sets
        // its own capture callback leaves captured empty.
        monitor.setOnCapture([this](const CapturedClip& clip) { captured.append(clip); });
        monitor.setOnAccessDenied([this] { ++denials; });
    }

    // Declaration order matters: the monitor is handed the scheduler, the pasteboard and the app
    // tracker, so they must be built before it and destroyed after it.
    FakeScheduler scheduler;
    FakePasteboard pasteboard;
    FakeAppTracker apps;
    ClipboardMonitor monitor;
    QList<CapturedClip> captured;
    int denials = 0;
};

// The first two arguments come back as the ClipSource that the attribution tests expect.
const ActiveApplication editor = FakeAppTracker::app("org.gnome.TextEditor", "Text Editor", 301, "Gnome-text-editor");
const ActiveApplication browser = FakeAppTracker::app("firefox-esr", "Firefox ESR", 302, "firefox-esr");

} // namespace

class ClipboardMonitorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pollWithoutChangeReadsNothing();
    void ownWriteIsSkippedOnce();
    void keepsTheSixteenNewestOwnWrites();
    void startingTwiceKeepsTheFirstChangeCount();
    void copiesWhileStoppedAreNeverCaptured();
    // Qt Test runs a slot ending in _data first to fill the table, then runs the slot of the same
    // name once per row.
    void looksOnlyWhenTheClipboardChanges_data();
    void looksOnlyWhenTheClipboardChanges();
    void copyDuringASlowReadIsLookedAtAfterIt();
    void ignoredAppsBlockTheCopy_data();
    void ignoredAppsBlockTheCopy();
    void attributesTheCopyToTheOnlyRecentApp_data();
    void attributesTheCopyToTheOnlyRecentApp();
    void deniedAccessReadsNothing();
    void readThatTakesTimeFinishesThePollLater();
    void readUnderWayIsDroppedWhenStopped();
};

// The poll compares change counts before it touches the contents. The second poll shows that the
// first one left nothing behind that would look like a change.
void ClipboardMonitorTest::pollWithoutChangeReadsNothing()
{
    Fixture f;
    f.monitor.start();
    QCOMPARE(f.monitor.poll(), PollResult::unchanged());
    QCOMPARE(f.monitor.poll(), PollResult::unchanged());
    QCOMPARE(f.pasteboard.typeReads, 0);
    QVERIFY(f.pasteboard.dataReads.isEmpty());
}

// A write returns the change count it produced, and markSelfWrite stores that count. The poll that
// meets the count skips it and uses the mark up, so the next copy, with a count of its own, is
// captured as usual.
void ClipboardMonitorTest::ownWriteIsSkippedOnce()
{
    Fixture f;
    f.monitor.start();
    const std::optional<qint64> count = f.pasteboard.write(ClipboardCapture::pasteboardItems(ClipPayload::text("mine")));
    QVERIFY(count);
    f.monitor.markSelfWrite(*count);

    QCOMPARE(f.monitor.poll(), PollResult::skipped(ClipboardCapture::Skip::selfWritten));
    QVERIFY(f.monitor.selfWrites().empty());
    // Own writes are recognised by their count, not by their text, so not even the types were
    // read.
    QCOMPARE(f.pasteboard.typeReads, 0);

    f.pasteboard.copyText("theirs");
    const PollResult result = f.monitor.poll();
    QCOMPARE(result.kind, Kind::captured);
    QCOMPARE(result.clip->payload, ClipPayload::text("theirs"));
    QCOMPARE(f.captured.size(), 1);
}

// Marks 1 to 17 make one too many: the lowest, 1, is dropped and 2 to 17 stay. The limit keeps the
// set from growing when marks are never met by a poll, as here, where the monitor is not even
// started.
void ClipboardMonitorTest::keepsTheSixteenNewestOwnWrites()
{
    Fixture f;
    for (qint64 count = 1; count <= 17; ++count)
        f.monitor.markSelfWrite(count);
    std::set<qint64> expected;
    for (qint64 count = 2; count <= 17; ++count)
        expected.insert(count);
    QCOMPARE(f.monitor.selfWrites(), expected);
}

// The first start takes the current change count as already seen. If a second start took it again,
// the copy made in between would count as old and the poll would return unchanged.
void ClipboardMonitorTest::startingTwiceKeepsTheFirstChangeCount()
{
    Fixture f;
    f.monitor.start();
    f.pasteboard.copyText("between the starts");
    f.monitor.start();
    QCOMPARE(f.monitor.poll().kind, Kind::captured);
}

void ClipboardMonitorTest::copiesWhileStoppedAreNeverCaptured()
{
    Fixture f;
    f.pasteboard.copyText("before the start");
    f.monitor.start();
    QCOMPARE(f.monitor.poll(), PollResult::unchanged());

    f.monitor.stop();
    QVERIFY(!f.monitor.isRunning());
    f.pasteboard.copyText("while stopped");
    // A stopped monitor arms no look for a change. The restart then takes the present count as
    // seen, so the two seconds that follow, well past the half-second wait, bring nothing either.
    QCOMPARE(f.scheduler.pendingCount(), 0);
    f.monitor.start();
    f.scheduler.advance(2s);
    QVERIFY(f.captured.isEmpty());
    QCOMPARE(f.pasteboard.typeReads, 0);
}

// Each row: what is copied when (milliseconds after the start; "ours:" marks
// a write of our own), and every clip captured with the time it was read.
// Between changes no wait may be armed.
void ClipboardMonitorTest::looksOnlyWhenTheClipboardChanges_data()
{
    QTest::addColumn<QStringList>("copies"); // "ms text"
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing copied") << QStringList{} << QStringList{};
    QTest::newRow("a copy after a quiet half second is read at once")
        << QStringList{"1200 one"} << QStringList{"1200 one"};
    QTest::newRow("copies far apart are each read at once")
        << QStringList{"0 one", "2000 two", "2600 three"} << QStringList{"0 one", "2000 two", "2600 three"};
    // The read at 0 starts a wait that ends at 500. The copies at 100 and 300 both fall inside it,
    // and the single look at 500 finds only what the clipboard holds by then.
    QTest::newRow("copies within half a second of a read collapse to the last one")
        << QStringList{"0 one", "100 two", "300 three"} << QStringList{"0 one", "500 three"};
    // At 499 one millisecond of the wait is left, so "two" is read at 500. That read starts a new
    // wait until 1000, which is over by 1200.
    QTest::newRow("a copy just after a read waits out the half second")
        << QStringList{"0 one", "499 two", "1200 three"} << QStringList{"0 one", "500 two", "1200 three"};
    // The look at 0 skips our own write but still starts the half second, so the copy at 300 is
    // read at 500 and not at once.
    QTest::newRow("our own write is looked at but never captured")
        << QStringList{"0 ours:mine", "300 theirs"} << QStringList{"500 theirs"};
}

void ClipboardMonitorTest::looksOnlyWhenTheClipboardChanges()
{
    QFETCH(QStringList, copies);

    Fixture f;
    const auto start = f.scheduler.now();
    const auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(f.scheduler.now() - start).count();
    };
    QStringList log;
    // Replaces the fixture's callback, so each capture is logged with the virtual time at which it
    // arrived.
    f.monitor.setOnCapture([&](const CapturedClip& clip) {
        log << QString::number(elapsed()) + " " + clip.payload.string();
    });
    f.monitor.start();
    QCOMPARE(f.scheduler.pendingCount(), 0);
    for (const QString& copy : copies) {
        const int at = copy.section(' ', 0, 0).toInt();
        // advance takes a step, not a point in time, so rows must list their copies in rising
        // order. With 2000 gone and the next copy at 2600, the step is 600.
        f.scheduler.advance(std::chrono::milliseconds(at - elapsed()));
        const QString text = copy.section(' ', 1);
        // The prefix is five characters long, hence mid(5). The mark must be set before runDue
        // lets the monitor look, or our own text would be captured as a foreign copy.
        if (text.startsWith("ours:")) {
            const auto count = f.pasteboard.write(ClipboardCapture::pasteboardItems(ClipPayload::text(text.mid(5))));
            f.monitor.markSelfWrite(*count);
        } else {
            f.pasteboard.copyText(text);
        }
        // Runs what is due now without moving the clock; this is what gives a copy after a quiet
        // spell the same time in the log as its own.
        f.scheduler.runDue();
    }
    // Long enough for a wait left by the last copy to run out; after that nothing may still be
    // armed.
    f.scheduler.advance(3s);
    QTEST(log, "expected");
    QCOMPARE(f.scheduler.pendingCount(), 0);
}

// With deferReads set, a read stays open until finishReads. The change at 100 ms therefore meets a
// read under way and must be remembered, not read in parallel and not lost.
void ClipboardMonitorTest::copyDuringASlowReadIsLookedAtAfterIt()
{
    Fixture f;
    f.pasteboard.deferReads = true;
    f.monitor.start();
    f.pasteboard.copyText("slow owner");
    f.scheduler.runDue();
    QVERIFY(f.monitor.isReading());
    f.scheduler.advance(100ms);
    f.pasteboard.copyText("next");
    f.scheduler.advance(2s);
    QCOMPARE(f.pasteboard.waitingReads(), 1); // one read at a time

    f.pasteboard.finishReads(); // long after the half second: the next look follows at once
    // No virtual time passes between the two calls: finishing the first read started the second
    // one directly.
    QCOMPARE(f.pasteboard.waitingReads(), 1);
    f.pasteboard.finishReads();
    QCOMPARE(f.captured.size(), 2);
    QCOMPARE(f.captured.last().payload, ClipPayload::text("next"));
    QCOMPARE(f.scheduler.pendingCount(), 0);
}

void ClipboardMonitorTest::ignoredAppsBlockTheCopy_data()
{
    QTest::addColumn<Apps>("activated"); // in order, between two polls
    // The kind is stored as an int, which needs no meta-type declaration and is cast back in the
    // test.
    QTest::addColumn<int>("kind");

    const ActiveApplication keepass =
        FakeAppTracker::app("org.keepassxc.KeePassXC", "KeePassXC", 401, "KeePassXC", "keepassxc");
    const ActiveApplication seahorse = FakeAppTracker::app("org.gnome.seahorse.Application", "Passwords", 402);
    // Only the last argument matches the list, and only when case is ignored: neither the id nor
    // the class "Vault" is on it.
    const ActiveApplication byInstance = FakeAppTracker::app("com.example.Vault", "Vault", 403, "Vault", "KEEPASSXC");

    QTest::newRow("ignored app in front") << Apps{keepass} << int(Kind::ignoredApp);
    // By the time of the poll the ignored app is no longer in front. It still blocks the copy,
    // because each app activated since the previous poll could have made it.
    QTest::newRow("ignored app in front for a moment, then another")
        << Apps{editor, keepass, browser} << int(Kind::ignoredApp);
    QTest::newRow("listed by its desktop file, any case") << Apps{seahorse} << int(Kind::ignoredApp);
    QTest::newRow("listed by its window class instance") << Apps{byInstance} << int(Kind::ignoredApp);
    QTest::newRow("no ignored app") << Apps{editor, browser} << int(Kind::captured);
}

void ClipboardMonitorTest::ignoredAppsBlockTheCopy()
{
    QFETCH(Apps, activated);
    QFETCH(int, kind);

    Fixture f;
    f.monitor.start();
    for (const ActiveApplication& app : activated)
        f.apps.activate(app);
    f.pasteboard.copyText("secret-ish");
    QCOMPARE(int(f.monitor.poll().kind), kind);
    if (kind == int(Kind::ignoredApp)) {
        QVERIFY(f.captured.isEmpty());
        QCOMPARE(f.pasteboard.typeReads, 0); // what an ignored app copied is never read
    }
}

void ClipboardMonitorTest::attributesTheCopyToTheOnlyRecentApp_data()
{
    QTest::addColumn<Apps>("activated");
    QTest::addColumn<std::optional<ClipSource>>("source");

    // An empty name has to arrive as no name at all, not as an empty string.
    const ActiveApplication nameless = FakeAppTracker::app("XTerm", "", 303);
    const ActiveApplication ourWindow = FakeAppTracker::app("pindle", "Pindle", 4242);

    QTest::newRow("one app") << Apps{editor} << std::optional(ClipSource{"org.gnome.TextEditor", "Text Editor"});
    QTest::newRow("an app without a name") << Apps{nameless} << std::optional(ClipSource{"XTerm", std::nullopt});
    // Either app could have made the copy, so the source stays empty instead of naming the wrong
    // one.
    QTest::newRow("two apps within one interval") << Apps{editor, browser} << std::optional<ClipSource>();
    QTest::newRow("no app in front") << Apps{} << std::optional<ClipSource>();
    // Our own window does not count as a candidate, so the browser remains the only one.
    QTest::newRow("our own window in front after another app")
        << Apps{browser, ourWindow} << std::optional(ClipSource{"firefox-esr", "Firefox ESR"});
}

void ClipboardMonitorTest::attributesTheCopyToTheOnlyRecentApp()
{
    QFETCH(Apps, activated);
    QFETCH(std::optional<ClipSource>, source);

    Fixture f;
    f.monitor.start();
    f.monitor.poll(); // the list starts from the app in front at the start
    for (const ActiveApplication& app : activated)
        f.apps.activate(app);
    // Time alone does not wear the source out: the app activated two seconds ago is still the one
    // in front.
    f.scheduler.advance(2s);
    f.pasteboard.copyText("copied");
    const PollResult result = f.monitor.poll();
    QCOMPARE(result.kind, Kind::captured);
    QCOMPARE(result.clip->source, source);
    QCOMPARE(result.clip->capturedAt, f.scheduler.wallNow());
}

void ClipboardMonitorTest::deniedAccessReadsNothing()
{
    Fixture f;
    f.pasteboard.accessDenied = true;
    f.monitor.start();
    // Denied access is reported only when there is a change to read; with an unchanged count the
    // poll ends earlier and the callback stays silent.
    QCOMPARE(f.monitor.poll(), PollResult::unchanged());
    QCOMPARE(f.denials, 0);

    f.pasteboard.copyText("hidden");
    QCOMPARE(f.monitor.poll(), PollResult::accessDenied());
    QCOMPARE(f.denials, 1);
    QCOMPARE(f.pasteboard.typeReads, 0);

    const std::optional<qint64> count = f.pasteboard.write(ClipboardCapture::pasteboardItems(ClipPayload::text("ours")));
    f.monitor.markSelfWrite(*count);
    // The own-write check comes before the access check, so our own write is skipped without a
    // second denial.
    QCOMPARE(f.monitor.poll(), PollResult::skipped(ClipboardCapture::Skip::selfWritten));
    QCOMPARE(f.denials, 1);
}

void ClipboardMonitorTest::readThatTakesTimeFinishesThePollLater()
{
    Fixture f;
    QSignalSpy polled(&f.monitor, &ClipboardMonitor::polled);
    f.pasteboard.deferReads = true;
    f.monitor.start();
    f.apps.activate(editor);
    f.pasteboard.copyText("slow owner");
    QCOMPARE(f.monitor.poll(), PollResult::reading());
    QVERIFY(f.monitor.isReading());

    // Another change while the owner is still answering waits its turn.
    f.apps.activate(browser);
    f.pasteboard.copyText("next");
    // The second poll starts no read of its own; it only reports the one under way, and the change
    // stays unseen until that one is done.
    QCOMPARE(f.monitor.poll(), PollResult::reading());
    QCOMPARE(f.pasteboard.waitingReads(), 1);

    f.pasteboard.finishReads();
    QVERIFY(!f.monitor.isReading());
    QCOMPARE(f.captured.size(), 1);
    // The signal belongs to the finished read. The two polls that returned reading() did not emit
    // it.
    QCOMPARE(polled.size(), 1);
    // The source is the app that was in front when the change was seen.
    QCOMPARE(f.captured.first().source, std::optional(ClipSource{"org.gnome.TextEditor", "Text Editor"}));

    // No virtual time has passed since the first look, so the half second is not over and the test
    // polls for the next copy itself.
    QCOMPARE(f.monitor.poll(), PollResult::reading());
    f.pasteboard.finishReads();
    QCOMPARE(f.captured.size(), 2);
    QCOMPARE(f.captured.last().payload, ClipPayload::text("next"));
}

// Stopping cannot call the owner's answer back, so the answer is dropped when it comes: no
// capture, no polled signal, and the monitor no longer counts as reading.
void ClipboardMonitorTest::readUnderWayIsDroppedWhenStopped()
{
    Fixture f;
    QSignalSpy polled(&f.monitor, &ClipboardMonitor::polled);
    f.pasteboard.deferReads = true;
    f.monitor.start();
    f.pasteboard.copyText("too late");
    QCOMPARE(f.monitor.poll(), PollResult::reading());
    f.monitor.stop();
    f.pasteboard.finishReads();
    QVERIFY(f.captured.isEmpty());
    QCOMPARE(polled.size(), 0);
    QVERIFY(!f.monitor.isReading());
}

// Runs on a plain core application without a display, which works because the clipboard, the apps
// and the timers are all fakes.
QTEST_GUILESS_MAIN(ClipboardMonitorTest)
#include "tst_clipboard_monitor.moc"
