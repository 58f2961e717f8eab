/*
 * Checks when CapsLockMonitor reports a change, both when it polls the key and when it is told of
 * it. A FakeScheduler supplies the time, a local bool stands for the key, and FakeCapsLockWatching
 * delivers notices on demand. Each test moves the clock to an event's millisecond, changes the
 * key, and finally compares a log of timed reports with the row's expected list. The counts of
 * readings and pending timers show whether polling was going on.
 */
#include "support/fake_scheduler.h"
#include "system/caps_lock_monitor.h"

#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;

namespace {

// Plays the keyboard's notices: the test switches the key and says whether
// the notice comes, or breaks the watching off.
class FakeCapsLockWatching final : public CapsLockWatching
{
public:
    explicit FakeCapsLockWatching(bool canWatch) : canWatch_(canWatch) {}

    bool start(std::function<void(bool)> changed, std::function<void()> lost) override
    {
        // A refusal keeps neither callback, so notify() and breakOff() then do nothing.
        if (!canWatch_)
            return false;
        changed_ = std::move(changed);
        lost_ = std::move(lost);
        return true;
    }
    void notify(bool on) const
    {
        if (changed_)
            changed_(on);
    }
    void breakOff()
    {
        // Both callbacks are cleared before lost() is called, so it runs at most once per start,
        // and a notify() from then on reaches no one.
        const auto lost = std::exchange(lost_, nullptr);
        changed_ = nullptr;
        if (lost)
            lost();
    }

private:
    bool canWatch_;
    std::function<void(bool)> changed_;
    std::function<void()> lost_;
};

} // namespace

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
    // Each row: whether the switch can be watched, then events at given
    // milliseconds ("press": the key flips and its notice comes; "silent":
    // it flips with no notice; "lost": watching breaks off).
    void watching_data();
    void watching();
};

void CapsLockMonitorTest::polling_data()
{
    QTest::addColumn<bool>("onAtStart");
    QTest::addColumn<QList<int>>("togglesAt");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("off and untouched") << false << QList<int>{} << QStringList{};
    // The report at 0ms comes from the reading that start() itself makes.
    QTest::newRow("already on at start reports once, before the first tick")
        << true << QList<int>{} << QStringList{"0ms on"};
    QTest::newRow("a press shows at the next quarter second")
        << false << QList<int>{100} << QStringList{"250ms on"};
    // Ticks fall every 250ms from the start, so the change at 100 is read at 250 and the one at
    // 600 at 750.
    QTest::newRow("on then off") << false << QList<int>{100, 600} << QStringList{"250ms on", "750ms off"};
    // Both changes fall between the ticks at 250 and 500, and by 500 the key is off again.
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
    // Connected before start(), which may already report. The check inside requires isOn() to hold
    // the new state by the time the signal arrives.
    connect(&monitor, &CapsLockMonitor::changed, this, [&](bool on) {
        QCOMPARE(monitor.isOn(), on);
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - start).count();
        log << QString::number(at) + "ms " + (on ? "on" : "off");
    });
    monitor.start();
    for (int at : togglesAt) {
        // advance() takes a span, not a moment: after a change at 100, one at 600 moves the clock
        // by 500ms. The key flips only afterwards, so earlier ticks see the old state.
        scheduler.advance(std::chrono::duration_cast<Scheduler::Duration>(start + std::chrono::milliseconds(at) - scheduler.now()));
        key = !key;
    }
    // Lets twenty more ticks pass, so the last change is read and any repeated report of an
    // unchanged state would show in the log.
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
    // The second start() must not add a timer of its own, which would double the readings counted
    // below.
    QCOMPARE(scheduler.pendingCount(), 1);
    scheduler.advance(1s);
    // One reading at the start, then the ticks at 250, 500, 750 and 1000ms.
    QCOMPARE(reads, 1 + 4);
}

void CapsLockMonitorTest::watching_data()
{
    QTest::addColumn<bool>("canWatch");
    QTest::addColumn<QStringList>("events"); // "ms what"
    QTest::addColumn<QStringList>("expected");
    // Timers still pending at the end: 1 while the monitor polls, 0 while it relies on notices.
    QTest::addColumn<int>("waitsAtEnd");

    QTest::newRow("a switch is reported at once, with nothing polled")
        << true << QStringList{"100 press", "1000 press"} << QStringList{"100ms on", "1000ms off"} << 0;
    QTest::newRow("left alone, nothing runs") << true << QStringList{} << QStringList{} << 0;
    QTest::newRow("cannot watch: polled") << false << QStringList{"100 silent"} << QStringList{"250ms on"} << 1;
    // The ticks count from the break: lost at 300, the first one comes at 550 and finds the silent
    // change made at 400.
    QTest::newRow("watching breaks off: polled from then on")
        << true << QStringList{"100 press", "300 lost", "400 silent"} << QStringList{"100ms on", "550ms off"} << 1;
}

void CapsLockMonitorTest::watching()
{
    QFETCH(bool, canWatch);
    QFETCH(QStringList, events);
    QFETCH(int, waitsAtEnd);

    FakeScheduler scheduler;
    const auto start = scheduler.now();
    bool key = false;
    int reads = 0;
    auto watchingOwned = std::make_unique<FakeCapsLockWatching>(canWatch);
    // The monitor takes ownership below, so this reference is good only as long as the monitor
    // lives.
    FakeCapsLockWatching& fake = *watchingOwned;
    CapsLockMonitor monitor(
        scheduler,
        [&] {
            ++reads;
            return key;
        },
        std::move(watchingOwned));
    QStringList log;
    connect(&monitor, &CapsLockMonitor::changed, this, [&](bool on) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - start).count();
        log << QString::number(at) + "ms " + (on ? "on" : "off");
    });
    monitor.start();
    // The state at the start is read once, whether or not the switch can be watched.
    QCOMPARE(reads, 1);
    for (const QString& event : events) {
        const int at = event.section(' ', 0, 0).toInt();
        scheduler.advance(std::chrono::duration_cast<Scheduler::Duration>(start + std::chrono::milliseconds(at)
                                                                          - scheduler.now()));
        const QString what = event.section(' ', 1);
        if (what == "lost") {
            fake.breakOff();
            // Losing the watch is not a key press, so the key keeps its state.
            continue;
        }
        // Flipped before the notice, so that a reading made in answer to it would agree. A
        // "silent" event stops here, and only a poll can find it.
        key = !key;
        if (what == "press")
            fake.notify(key);
    }
    scheduler.advance(5s);
    QTEST(log, "expected");
    // Tells the two ways of working apart even where the log would be the same.
    QCOMPARE(scheduler.pendingCount(), waitsAtEnd);
    if (canWatch && waitsAtEnd == 0)
        QCOMPARE(reads, 1); // the keyboard was asked only at the start
}

QTEST_GUILESS_MAIN(CapsLockMonitorTest)
#include "tst_caps_lock_monitor.moc"
