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
};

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

QTEST_GUILESS_MAIN(PointerMonitorTest)
#include "tst_pointer_monitor.moc"
