/*
 * Drives CountdownTimer on virtual time, so minutes pass without waiting. The table-driven test
 * turns strings such as "advance 60" into calls on the timer or the scheduler, lets the timer's
 * two signals write a log and compares that log with the expected lines. Two further tests cover
 * what the log leaves out: the exact moments of waking, and that destruction drops the pending
 * wait. The scheduler is built before the timer that refers to it, so it also outlives it.
 */
#include "system/countdown_timer.h"
#include "support/fake_scheduler.h"

#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;

class CountdownTimerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is a little script run on virtual time; the log records every
    // change report (with the minutes left then, "-" for none) and every finish.
    void scripts_data();
    void scripts();

    void wakesOnlyAtMinuteBoundaries();
    void destroyedTimerLeavesNoWait();
};

void CountdownTimerTest::scripts_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("five minutes count down and finish once")
        << QStringList{"start 5", "advance 60", "advance 60", "advance 60", "advance 60", "advance 60",
                       "advance 600"}
        << QStringList{"0s: 5", "60s: 4", "120s: 3", "180s: 2", "240s: 1", "300s: -", "300s: finished 5"};
    // The restart at 30 s sets a new end at 30 + 300 = 330 s, so the minute boundaries move from
    // 60, 120 and so on to 90, 150 and so on. A line at 60 s would mean that the first countdown's
    // wait had survived.
    QTest::newRow("a restart replaces the running timer and reports even the same count")
        << QStringList{"start 5", "advance 30", "start 5", "advance 600"}
        << QStringList{"0s: 5", "30s: 5", "90s: 4", "150s: 3", "210s: 2", "270s: 1", "330s: -",
                       "330s: finished 5"};
    QTest::newRow("a shorter restart reports the new count at once")
        << QStringList{"start 10", "advance 30", "start 2", "advance 600"}
        << QStringList{"0s: 10", "30s: 2", "90s: 1", "150s: -", "150s: finished 2"};
    QTest::newRow("cancel with nothing running does nothing") << QStringList{"cancel", "advance 60"}
                                                              << QStringList{};
    QTest::newRow("cancel reports once and never finishes")
        << QStringList{"start 5", "advance 90", "cancel", "cancel", "advance 600"}
        << QStringList{"0s: 5", "60s: 4", "90s: -"};
    // The empty step is needed: start only reports the count, and the end comes when the scheduler
    // next runs what is due, even with no time passing.
    QTest::newRow("zero minutes finish at the first step")
        << QStringList{"start 0", "advance 0"} << QStringList{"0s: 0", "0s: -", "0s: finished 0"};
    QTest::newRow("fewer than zero minutes finish too")
        << QStringList{"start -3", "advance 0"} << QStringList{"0s: -3", "0s: -", "0s: finished -3"};
    // The count follows the wall clock: after it jumps (or the machine slept),
    // the next step corrects the count or finishes.
    QTest::newRow("wall clock jumps past the end")
        << QStringList{"start 5", "advance 10", "shift 600", "advance 50"}
        << QStringList{"0s: 5", "60s: -", "60s: finished 5"};
    // At 60 s of scheduler time the wall clock stands at 60 + 180 = 240 s, leaving 60 of the 300
    // seconds. The count drops from 5 straight to 1, with no reports for 4, 3 or 2.
    QTest::newRow("wall clock jumps three minutes ahead")
        << QStringList{"start 5", "advance 10", "shift 180", "advance 50"}
        << QStringList{"0s: 5", "60s: 1"};
}

void CountdownTimerTest::scripts()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);

    FakeScheduler scheduler;
    // Stamps count scheduler time, so a "shift" step moves the timer's wall clock but not the
    // times in the log.
    const auto start = scheduler.now();
    CountdownTimer timer(scheduler.wallClock(), scheduler);
    QStringList log;
    auto stamp = [&]() -> QString {
        return QString::number(std::chrono::duration_cast<std::chrono::seconds>(scheduler.now() - start).count())
            + "s: ";
    };
    connect(&timer, &CountdownTimer::changed, this, [&] {
        log << stamp() + (timer.minutesLeft() ? QString::number(*timer.minutesLeft()) : QString("-"));
        // The end time and the count must appear and vanish together. On a mismatch QCOMPARE
        // returns from this lambda only, so the script runs on although the test has failed.
        QCOMPARE(timer.endsAt().has_value(), timer.minutesLeft().has_value());
    });
    connect(&timer, &CountdownTimer::finished, this,
            [&](int minutes) { log << stamp() + "finished " + QString::number(minutes); });

    for (const QString& line : script) {
        const QStringList words = line.split(' ');
        // "cancel" has no second word; value(1) then gives an empty string, which toInt turns into
        // 0, where an index would be out of range.
        const int value = words.value(1).toInt();
        if (words[0] == "start")
            timer.start(value);
        else if (words[0] == "cancel")
            timer.cancel();
        else if (words[0] == "advance")
            scheduler.advance(std::chrono::seconds(value));
        else if (words[0] == "shift")
            scheduler.shiftWallClock(std::chrono::seconds(value));
        else
            QFAIL(qPrintable("unknown step " + line));
    }
    QCOMPARE(log, expected);
}

void CountdownTimerTest::wakesOnlyAtMinuteBoundaries()
{
    FakeScheduler scheduler;
    CountdownTimer timer(scheduler.wallClock(), scheduler);
    timer.start(2);
    QCOMPARE(timer.endsAt(), scheduler.wallNow().addSecs(120));
    QCOMPARE(timer.minutes(), 2);

    // 29.5 s in, 90.5 s remain: still two minutes, and the next wake is 30.5 s
    // later, exactly when one minute remains.
    scheduler.advance(29500ms);
    QCOMPARE(timer.minutesLeft(), 2);
    // This stops at 59.999 s, one millisecond before the boundary, to show that the count does not
    // change early.
    scheduler.advance(30499ms);
    QCOMPARE(timer.minutesLeft(), 2);
    scheduler.advance(1ms);
    QCOMPARE(timer.minutesLeft(), 1);
    // One wait at a time: the next is set when the last has run, not one for each minute at the
    // start.
    QCOMPARE(scheduler.pendingCount(), 1);

    scheduler.advance(60s);
    QCOMPARE(timer.minutesLeft(), std::nullopt);
    QCOMPARE(timer.endsAt(), std::nullopt);
    QCOMPARE(timer.minutes(), 2); // the length stays after the end
    QCOMPARE(scheduler.pendingCount(), 0);
}

void CountdownTimerTest::destroyedTimerLeavesNoWait()
{
    FakeScheduler scheduler;
    {
        CountdownTimer timer(scheduler.wallClock(), scheduler);
        timer.start(5);
        QCOMPARE(scheduler.pendingCount(), 1);
    }
    QCOMPARE(scheduler.pendingCount(), 0);
    scheduler.advance(10min); // nothing left to call
}

QTEST_GUILESS_MAIN(CountdownTimerTest)
#include "tst_countdown_timer.moc"
