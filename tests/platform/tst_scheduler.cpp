/*
 * Checks how often a scheduled action runs when its wait is left alone, cancelled, destroyed or
 * replaced, with one table run against both the system scheduler and the fake one. The other tests
 * use the fake scheduler alone, where time moves by advance(), so order, clock readings and tick
 * counts can be compared exactly. A wait lives only as long as its WaitHandle, so each test keeps
 * the handle in a variable that outlasts the time it lets pass.
 */
#include "platform/scheduler.h"
#include "support/fake_scheduler.h"

#include <QtTest>

#include <memory>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;

class SchedulerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The cancel paths, on both schedulers. Each row schedules one wait,
    // disturbs it in one way and says how often the action must have run.
    void cancelPaths_data();
    void cancelPaths();

    void fakeRunsInDueOrderAndMovesTheClocks();
    void repeatingWaitTicksUntilCancelledFromItsOwnAction();
    void waitScheduledDuringAdvanceRunsWhenDue();
};

enum class Disturbance {
    none,
    cancelBefore,
    cancelAfterFiring,
    destroyHandleBefore,
    cancelFromOwnAction,
    destroySchedulerFirst,
    moveAssignOverPending,
};
// The data table stores its cells by meta type, which is how the enum travels from addColumn to
// QFETCH.
Q_DECLARE_METATYPE(Disturbance)

void SchedulerTest::cancelPaths_data()
{
    QTest::addColumn<bool>("real");
    QTest::addColumn<Disturbance>("disturbance");
    QTest::addColumn<int>("expectedRuns");

    const struct {
        const char* name;
        Disturbance disturbance;
        int runs;
    } rows[] = {
        {"runs once", Disturbance::none, 1},
        {"cancelled before it is due", Disturbance::cancelBefore, 0},
        {"cancelled after it fired", Disturbance::cancelAfterFiring, 1},
        {"handle destroyed before it is due", Disturbance::destroyHandleBefore, 0},
        {"cancels itself while running", Disturbance::cancelFromOwnAction, 1},
        {"scheduler destroyed before the handle", Disturbance::destroySchedulerFirst, 0},
        {"handle replaced by another wait", Disturbance::moveAssignOverPending, 0},
    };
    // Seven rows on two schedulers give fourteen cases, tagged like "fake: runs once".
    for (bool real : {false, true}) {
        for (const auto& row : rows) {
            QTest::addRow("%s: %s", real ? "system" : "fake", row.name) << real << row.disturbance << row.runs;
        }
    }
}

void SchedulerTest::cancelPaths()
{
    QFETCH(bool, real);
    QFETCH(Disturbance, disturbance);
    QFETCH(int, expectedRuns);

    std::unique_ptr<Scheduler> scheduler;
    // Borrowed from the scheduler and set only while a fake one is alive; letTimePass also uses it
    // to choose how time passes.
    FakeScheduler* fake = nullptr;
    if (real) {
        scheduler = std::make_unique<SystemScheduler>();
    } else {
        auto owned = std::make_unique<FakeScheduler>();
        fake = owned.get();
        scheduler = std::move(owned);
    }
    // The real scheduler gets zero delays, so no test waits on wall time: a
    // zero-delay timer fires on the next pass of the event loop.
    const auto delay = real ? 0ms : 100ms;
    const auto letTimePass = [&] {
        if (fake) {
            fake->advance(1s);
        } else {
            // One pass is enough for the expected run; the further ones give an unwanted second
            // run the chance to be counted.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }
    };

    int runs = 0;
    // Held by pointer so that a row can destroy the handle at a chosen moment. The action captures
    // it by reference and so sees the handle assigned below.
    auto handle = std::make_unique<WaitHandle>();
    *handle = scheduler->after(delay, [&] {
        ++runs;
        if (disturbance == Disturbance::cancelFromOwnAction)
            handle->cancel();
    });
    QVERIFY(handle->isPending());

    switch (disturbance) {
    case Disturbance::cancelBefore:
        handle->cancel();
        QVERIFY(!handle->isPending());
        break;
    case Disturbance::destroyHandleBefore:
        handle.reset();
        break;
    case Disturbance::destroySchedulerFirst:
        // Cleared before the scheduler goes, or the later letTimePass calls would advance a
        // destroyed object.
        fake = nullptr;
        scheduler.reset();
        break;
    case Disturbance::moveAssignOverPending:
        *handle = WaitHandle();
        break;
    // The remaining rows leave the wait alone until it fires.
    default:
        break;
    }

    letTimePass();
    if (disturbance == Disturbance::cancelAfterFiring) {
        QVERIFY(!handle->isPending());
        handle->cancel();
        // Cancelling a wait that has already fired must not make it run again.
        letTimePass();
    }
    handle.reset(); // after the scheduler may be gone: must be harmless
    letTimePass();
    QCOMPARE(runs, expectedRuns);
}

// The waits are scheduled out of order, and two share a due time: those two must run in the order
// they were scheduled.
void SchedulerTest::fakeRunsInDueOrderAndMovesTheClocks()
{
    FakeScheduler scheduler;
    const QDateTime wallStart = scheduler.wallNow();
    const auto start = scheduler.now();
    QStringList order;
    QList<qint64> seenAt;
    auto record = [&](const QString& name) {
        order << name;
        // Reads the clock from inside the action, which shows that it stands at each wait's due
        // time and not at the end of the advance.
        seenAt << std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - start).count();
    };
    WaitHandle late = scheduler.after(300ms, [&] { record("late"); });
    WaitHandle early = scheduler.after(100ms, [&] { record("early"); });
    WaitHandle tieA = scheduler.after(200ms, [&] { record("tieA"); });
    WaitHandle tieB = scheduler.after(200ms, [&] { record("tieB"); });

    scheduler.advance(250ms);
    QCOMPARE(order, QStringList({"early", "tieA", "tieB"}));
    QCOMPARE(seenAt, QList<qint64>({100, 200, 200}));
    QCOMPARE(scheduler.pendingCount(), 1);
    QCOMPARE(scheduler.wallNow(), wallStart.addMSecs(250));

    // 250 + 50 reaches exactly 300, so a wait due at the very end of an advance runs within it.
    scheduler.advance(50ms);
    QCOMPARE(order.last(), QString("late"));
    QCOMPARE(scheduler.pendingCount(), 0);
}

void SchedulerTest::repeatingWaitTicksUntilCancelledFromItsOwnAction()
{
    FakeScheduler scheduler;
    int ticks = 0;
    // Declared before it is assigned because the action cancels it by reference.
    WaitHandle poll;
    poll = scheduler.every(500ms, [&] {
        if (++ticks == 3)
            poll.cancel();
    }, 200ms);
    // The last argument of every() does not bring the first tick forward: 400ms is short of the
    // 500ms interval.
    scheduler.advance(400ms);
    QCOMPARE(ticks, 0);
    // Ten seconds have room for about twenty more ticks, so stopping at three is the cancel's
    // doing.
    scheduler.advance(10s);
    QCOMPARE(ticks, 3);
    QVERIFY(!poll.isPending());
}

void SchedulerTest::waitScheduledDuringAdvanceRunsWhenDue()
{
    FakeScheduler scheduler;
    QStringList order;
    // Lives outside the action, since a handle local to it would be destroyed on return and take
    // the new wait with it.
    WaitHandle second;
    WaitHandle first = scheduler.after(100ms, [&] {
        order << "first";
        second = scheduler.after(100ms, [&] { order << "second"; });
    });
    scheduler.advance(150ms);
    QCOMPARE(order, QStringList({"first"}));
    // The second wait counts from 100ms, when the first action ran, and is due at 200ms. Counted
    // from the end of the advance it would be due at 250ms and miss this step.
    scheduler.advance(50ms);
    QCOMPARE(order, QStringList({"first", "second"}));
}

QTEST_GUILESS_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
