#include "support/fake_scheduler.h"
#include "system/caps_lock_monitor.h"

#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;

// Caps lock polling on virtual time, with the readings fed by the test.
class CapsLockMonitorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: the state at start, then a change of the key at a given
    // millisecond; the log holds every report with its time.
    void polling_data();
    void polling();
    void startTwiceKeepsOneTimer();
};

void CapsLockMonitorTest::polling_data()
{
    QTest::addColumn<bool>("onAtStart");
    QTest::addColumn<QList<int>>("togglesAt");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("off and untouched") << false << QList<int>{} << QStringList{};
    QTest::newRow("already on at start reports once, before the first tick")
        << true << QList<int>{} << QStringList{"0ms on"};
    QTest::newRow("a press shows at the next quarter second")
        << false << QList<int>{100} << QStringList{"250ms on"};
    QTest::newRow("on then off") << false << QList<int>{100, 600} << QStringList{"250ms on", "750ms off"};
    QTest::newRow("toggled twice between ticks goes unseen") << false << QList<int>{260, 400} << QStringList{};
}

void CapsLockMonitorTest::polling()
{
    QFETCH(bool, onAtStart);
    QFETCH(QList<int>, togglesAt);

    FakeScheduler scheduler;
    const auto start = scheduler.now();
    bool key = onAtStart;
    CapsLockMonitor monitor(scheduler, [&] { return key; });
    QStringList log;
    connect(&monitor, &CapsLockMonitor::changed, this, [&](bool on) {
        QCOMPARE(monitor.isOn(), on);
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - start).count();
        log << QString::number(at) + "ms " + (on ? "on" : "off");
    });
    monitor.start();
    for (int at : togglesAt) {
        scheduler.advance(std::chrono::duration_cast<Scheduler::Duration>(start + std::chrono::milliseconds(at) - scheduler.now()));
        key = !key;
    }
    scheduler.advance(5s);
    QTEST(log, "expected");
}

void CapsLockMonitorTest::startTwiceKeepsOneTimer()
{
    FakeScheduler scheduler;
    int reads = 0;
    CapsLockMonitor monitor(scheduler, [&] {
        ++reads;
        return false;
    });
    monitor.start();
    monitor.start();
    QCOMPARE(scheduler.pendingCount(), 1);
    scheduler.advance(1s);
    QCOMPARE(reads, 1 + 4);
}

QTEST_GUILESS_MAIN(CapsLockMonitorTest)
#include "tst_caps_lock_monitor.moc"
