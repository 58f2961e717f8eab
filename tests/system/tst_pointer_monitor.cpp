#include "support/fake_pointer_asking.h"
#include "support/fake_pointer_motion.h"
#include "support/fake_scheduler.h"
#include "system/pointer_monitor.h"

#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;

// Pointer polling on virtual time, with the positions fed by the test.
class PointerMonitorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsAtStartAndOnMovesOnly();
    void restartReplacesTheHandler();
    void stopsLookingWhenStopped();
    void looksLessOftenWhileStill();
    void findsTheFirstMoveQuickly_data();
    void findsTheFirstMoveQuickly();
    void looksOnlyAfterMovesWhenToldOfThem_data();
    void looksOnlyAfterMovesWhenToldOfThem();
    void pollsWhenMovesCannotBeWatched_data();
    void pollsWhenMovesCannotBeWatched();
    void asksOnceAFrameWhileItMoves();
    void waitsForALateAnswer_data();
    void waitsForALateAnswer();
    void looksAtACrossingAtOnce();
    void looksWhenAnAnswerTellsNothing();
    void looksLessOftenFarFromEverything_data();
    void looksLessOftenFarFromEverything();
};

using FakeMotion = pindle::testing::FakePointerMotion;

void PointerMonitorTest::reportsAtStartAndOnMovesOnly()
{
    FakeScheduler scheduler;
    QPointF pointer(10, 20);
    PointerMonitor monitor(scheduler, [&] { return pointer; });
    QList<QPointF> seen;
    monitor.start([&](QPointF at) { seen << at; });
    QCOMPARE(seen, QList<QPointF>{QPointF(10, 20)}); // before the pointer moves

    scheduler.advance(100ms); // standing still (a click moves nothing)
    QCOMPARE(seen.size(), 1);
    pointer = QPointF(11, 20);
    scheduler.advance(16ms);
    pointer = QPointF(30, 5);
    scheduler.advance(16ms);
    QCOMPARE(seen, (QList<QPointF>{{10, 20}, {11, 20}, {30, 5}}));
}

void PointerMonitorTest::restartReplacesTheHandler()
{
    FakeScheduler scheduler;
    QPointF pointer(1, 1);
    PointerMonitor monitor(scheduler, [&] { return pointer; });
    int first = 0;
    int second = 0;
    monitor.start([&](QPointF) { ++first; });
    monitor.start([&](QPointF) { ++second; });
    QCOMPARE(scheduler.pendingCount(), 1);
    pointer = QPointF(2, 2);
    scheduler.advance(16ms);
    QCOMPARE(first, 1);
    QCOMPARE(second, 2); // the restart reports the position at once again
}

void PointerMonitorTest::stopsLookingWhenStopped()
{
    FakeScheduler scheduler;
    int looks = 0;
    PointerMonitor monitor(scheduler, [&] {
        ++looks;
        return QPointF(looks, 0);
    });
    monitor.start([&](QPointF) {});
    monitor.stop();
    QVERIFY(!monitor.isTracking());
    scheduler.advance(1s);
    QCOMPARE(looks, 1);
    QCOMPARE(scheduler.pendingCount(), 0);

    // A handler may stop the monitor from inside a report.
    monitor.start([&](QPointF) { monitor.stop(); });
    scheduler.advance(1s);
    QVERIFY(!monitor.isTracking());
}

void PointerMonitorTest::looksLessOftenWhileStill()
{
    FakeScheduler scheduler;
    const auto started = scheduler.now();
    std::vector<std::chrono::milliseconds> looks; // since the start
    PointerMonitor monitor(scheduler, [&] {
        looks.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - started));
        return QPointF(5, 5);
    });
    monitor.start([](QPointF) {});
    scheduler.advance(10s);

    // Every frame until the pointer has stood still for the settling time,
    // then the slower rate, and no gap is longer than that.
    QVERIFY(looks.size() > 2);
    size_t slowFrom = 1;
    while (slowFrom < looks.size() && looks[slowFrom] - looks[slowFrom - 1] == PointerMonitor::interval)
        ++slowFrom;
    QVERIFY(slowFrom < looks.size());
    const auto settledAt = looks[slowFrom - 1];
    QVERIFY2(settledAt > PointerMonitor::settleAfter - PointerMonitor::interval
                 && settledAt <= PointerMonitor::settleAfter,
             qPrintable(QStringLiteral("slowed down at %1 ms").arg(settledAt.count())));
    for (size_t i = slowFrom; i < looks.size(); ++i)
        QCOMPARE((looks[i] - looks[i - 1]).count(), PointerMonitor::stillInterval.count());
    QVERIFY(looks.size() < 10s / PointerMonitor::interval / 2);
    QVERIFY(monitor.isTracking());
}

// However long the pointer stood still, its first move is reported within the
// slower rate, and the moves after it every frame again.
void PointerMonitorTest::findsTheFirstMoveQuickly_data()
{
    QTest::addColumn<int>("stillMs");
    QTest::addColumn<int>("firstWithinMs");

    QTest::newRow("just stopped") << 100 << int(PointerMonitor::interval.count());
    QTest::newRow("settling") << int(PointerMonitor::settleAfter.count()) - 1
                              << int(PointerMonitor::stillInterval.count());
    QTest::newRow("long still") << 60'000 << int(PointerMonitor::stillInterval.count());
}

void PointerMonitorTest::findsTheFirstMoveQuickly()
{
    QFETCH(int, stillMs);
    QFETCH(int, firstWithinMs);

    FakeScheduler scheduler;
    QPointF pointer(100, 100);
    PointerMonitor monitor(scheduler, [&] { return pointer; });
    QList<QPointF> seen;
    monitor.start([&](QPointF at) { seen << at; });
    scheduler.advance(std::chrono::milliseconds(stillMs));
    QCOMPARE(seen.size(), 1);

    // Every moment within a look's gap: the move must be seen by the bound.
    pointer = QPointF(101, 100);
    scheduler.advance(std::chrono::milliseconds(firstWithinMs));
    QCOMPARE(seen.size(), 2);

    // Moving on: every frame, for as long as it moves.
    for (int step = 0; step < 40; ++step) {
        pointer += QPointF(3, 1);
        scheduler.advance(PointerMonitor::interval);
        QCOMPARE(seen.size(), 3 + step);
        QCOMPARE(seen.last(), pointer);
    }
}

// Told of a move, it looks at once, then, deaf to further moves, once a
// frame for as long as it finds the pointer moving; two frames without a
// move make it listen again and look once more (a move made before the
// display heard that would go unseen). Never while none come; the last
// position is always read.
void PointerMonitorTest::looksOnlyAfterMovesWhenToldOfThem_data()
{
    QTest::addColumn<QList<int>>("movesAt");
    QTest::addColumn<QList<int>>("looksAt");

    QList<int> steady;
    for (int at = 100; at <= 160; at += 4)
        steady << at;
    QTest::newRow("still") << QList<int>{} << QList<int>{0};
    QTest::newRow("one move") << QList<int>{100} << QList<int>{0, 100, 116, 132, 132};
    QTest::newRow("moves within a frame") << QList<int>{100, 104, 108} << QList<int>{0, 100, 116, 132, 148, 148};
    QTest::newRow("moves every 4 ms") << steady << QList<int>{0, 100, 116, 132, 148, 164, 180, 196, 196};
    QTest::newRow("after a pause, at once") << QList<int>{100, 300}
                                            << QList<int>{0, 100, 116, 132, 132, 300, 316, 332, 332};
    QTest::newRow("a move just after starting") << QList<int>{5} << QList<int>{0, 5, 21, 37, 37};
}

void PointerMonitorTest::looksOnlyAfterMovesWhenToldOfThem()
{
    QFETCH(QList<int>, movesAt);
    QFETCH(QList<int>, looksAt);

    FakeScheduler scheduler;
    const auto started = scheduler.now();
    auto elapsed = [&] {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - started).count());
    };
    QPointF pointer(10, 10);
    QList<int> looks;
    auto motion = std::make_unique<FakeMotion>();
    FakeMotion& fake = *motion;
    PointerMonitor monitor(
        scheduler,
        [&] {
            looks << elapsed();
            return pointer;
        },
        std::move(motion));
    QList<QPointF> seen;
    monitor.start([&](QPointF at) { seen << at; });
    QVERIFY(monitor.isWatchingMotion());

    int movesHeard = 0;
    for (int at : movesAt) {
        scheduler.advance(std::chrono::milliseconds(at - elapsed()));
        pointer += QPointF(1, 0);
        // The display sends no moves while they are held back.
        if (!fake.paused) {
            ++movesHeard;
            fake.moved();
        }
    }
    // Nothing wakes it while the pointer stands still.
    scheduler.advance(60s);
    QCOMPARE(looks, looksAt);
    // Only moves are reported.
    for (qsizetype i = 1; i < seen.size(); ++i)
        QVERIFY(seen.at(i) != seen.at(i - 1));
    QCOMPARE(seen.last(), pointer);
    QCOMPARE(scheduler.pendingCount(), 0);
    QVERIFY(!fake.paused);
    QCOMPARE(fake.pauses, movesHeard);

    // A warp is not told of as a move: it stays unseen until one of the
    // owner's windows says the pointer crossed it, then one look finds it.
    pointer = QPointF(500, 400);
    scheduler.advance(10s);
    QVERIFY(seen.last() != pointer);
    monitor.pointerMayHaveMoved();
    QCOMPARE(seen.last(), pointer);
    QCOMPARE(looks.size(), looksAt.size() + 1);
    // Crossings come with the motion they are part of: the frames' looks
    // see them, then the one after listening again.
    for (int i = 0; i < 5; ++i) {
        monitor.pointerMayHaveMoved();
        fake.moved();
    }
    scheduler.advance(10s);
    QCOMPARE(looks.size(), looksAt.size() + 4);
    QCOMPARE(scheduler.pendingCount(), 0);

    monitor.stop();
    QVERIFY(!monitor.isTracking());
    QVERIFY(!fake.isWatching());
}

// Where moves cannot be watched, or watching breaks off, it polls.
void PointerMonitorTest::pollsWhenMovesCannotBeWatched_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<int>("lostAt");

    QTest::newRow("refused") << false << -1;
    QTest::newRow("broke off") << true << 100;
}

void PointerMonitorTest::pollsWhenMovesCannotBeWatched()
{
    QFETCH(bool, available);
    QFETCH(int, lostAt);

    FakeScheduler scheduler;
    QPointF pointer(10, 10);
    int looks = 0;
    auto motion = std::make_unique<FakeMotion>();
    FakeMotion& fake = *motion;
    fake.available = available;
    PointerMonitor monitor(
        scheduler,
        [&] {
            ++looks;
            return pointer;
        },
        std::move(motion));
    QList<QPointF> seen;
    monitor.start([&](QPointF at) { seen << at; });
    QCOMPARE(monitor.isWatchingMotion(), available);
    if (lostAt >= 0) {
        scheduler.advance(std::chrono::milliseconds(lostAt));
        QCOMPARE(looks, 1);
        fake.lost();
        QVERIFY(!monitor.isWatchingMotion());
    }

    // A move no one tells of is found by looking.
    const int before = looks;
    pointer = QPointF(40, 50);
    scheduler.advance(PointerMonitor::interval);
    QVERIFY(looks > before);
    QCOMPARE(seen.last(), pointer);
    QVERIFY(monitor.isTracking());
    monitor.stop();
    QCOMPARE(scheduler.pendingCount(), 0);
}

namespace {

// A monitor told of moves and asking without waiting, on virtual time, with
// the waited-for reads counted.
struct AskingMonitor
{
    FakeScheduler scheduler;
    QPointF pointer{10, 10};
    int reads = 0;
    // When each question was asked, in ms since the start.
    QList<int> askedAt;
    QList<QPointF> seen;
    pindle::testing::FakePointerMotion* motion = nullptr;
    pindle::testing::FakePointerAsking* asking = nullptr;
    std::unique_ptr<PointerMonitor> monitor;

    AskingMonitor()
    {
        auto ownMotion = std::make_unique<pindle::testing::FakePointerMotion>();
        const auto started = scheduler.now();
        auto ownAsking = std::make_unique<pindle::testing::FakePointerAsking>([this, started] {
            askedAt << int(std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - started).count());
            return pointer;
        });
        motion = ownMotion.get();
        asking = ownAsking.get();
        monitor = std::make_unique<PointerMonitor>(
            scheduler,
            [this] {
                ++reads;
                return pointer;
            },
            std::move(ownMotion), std::move(ownAsking));
        monitor->start([this](QPointF at) { seen << at; });
    }

    // The pointer moves, and the display tells of it (not while paused).
    void move(QPointF by)
    {
        pointer += by;
        if (!motion->paused)
            motion->moved();
    }
};

} // namespace

// A moving pointer is read once a frame by a question asked at one frame and
// answered by the next, so no read waits for the display (each would be a
// wake-up of its own): only the first move and the last look, once it stood
// still, are read at once.
void PointerMonitorTest::asksOnceAFrameWhileItMoves()
{
    AskingMonitor m;
    QCOMPARE(m.reads, 1);
    m.move({1, 0});
    QCOMPARE(m.reads, 2);
    QCOMPARE(m.seen.last(), m.pointer);
    QVERIFY(m.motion->paused);
    QVERIFY(m.asking->running);

    // A hand moving for a second, a move every 4 ms.
    static_assert(PointerMonitor::interval == 16ms);
    QList<QPointF> atFrames;
    for (int frame = 1; frame <= 60; ++frame) {
        for (int i = 0; i < 4; ++i) {
            m.move({1, 1});
            m.scheduler.advance(4ms);
        }
        atFrames << m.pointer;
        QCOMPARE(m.asking->asks, frame);
    }
    QCOMPARE(m.reads, 2);
    QCOMPARE(m.asking->forgotten, 0);
    // Each frame reports where the frame before found the pointer.
    QCOMPARE(m.seen.mid(2), atFrames.first(59));

    // Standing still: the last answer, two frames alike, then one read as
    // it listens again; nothing is left asked or pending.
    m.scheduler.advance(10s);
    QCOMPARE(m.seen.last(), m.pointer);
    QCOMPARE(m.reads, 3);
    QCOMPARE(m.asking->asks, 62);
    QVERIFY(!m.motion->paused);
    QVERIFY(!m.asking->running);
    QCOMPARE(m.asking->forgotten, 0);
    QCOMPARE(m.scheduler.pendingCount(), 0);
}

// An answer that has not come by the next frame is waited for: no new
// question is asked meanwhile (a late answer must never be taken for a later
// question's), and when it comes it tells where the pointer was when asked.
void PointerMonitorTest::waitsForALateAnswer_data()
{
    QTest::addColumn<int>("lateFrames");
    QTest::newRow("one frame") << 1;
    QTest::newRow("five frames") << 5;
}

void PointerMonitorTest::waitsForALateAnswer()
{
    QFETCH(int, lateFrames);
    AskingMonitor m;
    m.move({1, 0});
    m.scheduler.advance(8ms);
    m.move({2, 0});
    m.scheduler.advance(8ms); // asks
    const QPointF asked = m.pointer;
    QCOMPARE(m.asking->asks, 1);
    m.asking->late = true;
    for (int frame = 0; frame < lateFrames; ++frame) {
        m.move({5, 0});
        m.scheduler.advance(PointerMonitor::interval);
    }
    QCOMPARE(m.asking->asks, 1);
    QCOMPARE(m.seen.size(), 2);
    QVERIFY(m.motion->paused);

    m.asking->late = false;
    m.scheduler.advance(PointerMonitor::interval);
    QCOMPARE(m.seen.size(), 3);
    QCOMPARE(m.seen.last(), asked);
    QCOMPARE(m.asking->asks, 2);
    m.scheduler.advance(PointerMonitor::interval);
    QCOMPARE(m.seen.last(), m.pointer);
    QCOMPARE(m.reads, 2);
    QCOMPARE(m.asking->forgotten, 0);
}

// The owner's window says the pointer crossed it (onto the notch, or a warp):
// read at once, not a frame late, and the open question, older than that
// read, is asked again; more crossings in the same frame read nothing more.
void PointerMonitorTest::looksAtACrossingAtOnce()
{
    AskingMonitor m;
    m.move({1, 0});
    m.scheduler.advance(PointerMonitor::interval);
    QVERIFY(m.asking->open);
    m.pointer = QPointF(500, 4);
    m.monitor->pointerMayHaveMoved();
    QCOMPARE(m.seen.last(), QPointF(500, 4));
    QCOMPARE(m.reads, 3);
    QCOMPARE(m.asking->forgotten, 1);
    m.pointer = QPointF(502, 4);
    m.monitor->pointerMayHaveMoved();
    QCOMPARE(m.reads, 3);
    // The question asked with the read answers at the next frame, and the
    // frame after finds the pointer where it went since.
    m.scheduler.advance(PointerMonitor::interval);
    QCOMPARE(m.seen.last(), QPointF(500, 4));
    m.scheduler.advance(PointerMonitor::interval);
    QCOMPARE(m.seen.last(), QPointF(502, 4));
    m.scheduler.advance(10s);
    QCOMPARE(m.scheduler.pendingCount(), 0);
}

// An answer without a position (the pointer on another screen of the
// display, or a failed question) is made up for by a read.
void PointerMonitorTest::looksWhenAnAnswerTellsNothing()
{
    AskingMonitor m;
    m.move({1, 0});
    m.asking->fails = true;
    m.scheduler.advance(PointerMonitor::interval);
    m.move({3, 0});
    m.scheduler.advance(PointerMonitor::interval);
    QCOMPARE(m.reads, 3);
    QCOMPARE(m.seen.last(), m.pointer);
}

// Far from anything that reacts to the pointer, a moving pointer is looked at
// less often: each look comes before the pointer could have got anywhere
// from where the look before last found it (answers are a gap old), never
// less than a frame nor more than the longest gap apart; coming near brings
// a look every frame back.
void PointerMonitorTest::looksLessOftenFarFromEverything_data()
{
    QTest::addColumn<int>("leewayMs");
    QTest::addColumn<int>("meanGapMs");
    QTest::newRow("near") << 0 << 16;
    QTest::newRow("a frame's reach away") << 20 << 16;
    QTest::newRow("further") << 60 << 30;
    QTest::newRow("across the screen") << 2000 << int(PointerMonitor::longestGap.count());
}

void PointerMonitorTest::looksLessOftenFarFromEverything()
{
    QFETCH(int, leewayMs);
    QFETCH(int, meanGapMs);
    AskingMonitor m;
    int leeway = leewayMs;
    m.monitor->setLeeway([&](QPointF) { return std::chrono::milliseconds(leeway); });
    m.move({1, 0});
    for (int i = 0; i < 250; ++i) {
        m.move({1, 0});
        m.scheduler.advance(4ms);
    }
    const QList<int> asked = m.askedAt;
    QVERIFY(asked.size() > 5);
    for (qsizetype i = 1; i < asked.size(); ++i) {
        QVERIFY(asked.at(i) - asked.at(i - 1) >= int(PointerMonitor::interval.count()));
        QVERIFY(asked.at(i) - asked.at(i - 1) <= int(PointerMonitor::longestGap.count()));
        if (i >= 2)
            QVERIFY(asked.at(i) - asked.at(i - 2) <= std::max(leewayMs, 2 * int(PointerMonitor::interval.count())));
    }
    const double meanGap = double(asked.last() - asked.at(1)) / double(asked.size() - 2);
    QVERIFY2(qAbs(meanGap - meanGapMs) <= 2, qPrintable(QString::number(meanGap)));

    // Near now: the next look comes a frame after the one that found it so.
    leeway = 0;
    const qsizetype before = m.askedAt.size();
    for (int i = 0; i < 2 * int(PointerMonitor::longestGap / 4ms); ++i) {
        m.move({1, 0});
        m.scheduler.advance(4ms);
    }
    QVERIFY(m.askedAt.size() >= before + 3);
    QCOMPARE(m.askedAt.last() - m.askedAt.at(m.askedAt.size() - 2), 16);

    // Far again, then a crossing of the owner's window near a notch: looks
    // every frame from that crossing on.
    leeway = leewayMs;
    for (int i = 0; i < 2 * int(PointerMonitor::longestGap / 4ms); ++i) {
        m.move({1, 0});
        m.scheduler.advance(4ms);
    }
    leeway = 0;
    m.monitor->pointerMayHaveMoved();
    const int crossedAt = m.askedAt.last();
    m.move({1, 0});
    m.scheduler.advance(PointerMonitor::interval);
    QVERIFY(m.askedAt.last() > crossedAt && m.askedAt.last() <= crossedAt + 16);
    m.scheduler.advance(10s);
    QCOMPARE(m.scheduler.pendingCount(), 0);
    QCOMPARE(m.reads, 4);
}

QTEST_GUILESS_MAIN(PointerMonitorTest)
#include "tst_pointer_monitor.moc"
