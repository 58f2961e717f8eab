#include "platform/serial_executor.h"
#include "support/await_completion.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace pindle;
using pindle::testing::awaitCompletion;

class SerialExecutorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jobsRunOneAtATimeInOrderOffTheMainThread();
    void completionIsDroppedWhenItsContextIsGone();
    void destroyingTheExecutorFinishesQueuedWorkAndDropsCompletions_data();
    void destroyingTheExecutorFinishesQueuedWorkAndDropsCompletions();
    void drainingWaitsForQueuedWorkWithinItsDeadline();
    void aThrowingJobDoesNotStopTheWorker();
};

void SerialExecutorTest::jobsRunOneAtATimeInOrderOffTheMainThread()
{
    SerialExecutor executor("test-serial");
    QObject context;
    std::vector<int> order; // touched only on the worker, read after it is idle
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> completions;
    std::vector<bool> completedOnMain;
    QThread* const mainThread = QThread::currentThread();

    for (int i = 0; i < 50; ++i) {
        executor.submit<int>(
            &context,
            [&, i] {
                if (running.fetch_add(1) != 0)
                    overlapped = true;
                order.push_back(i);
                const bool offMain = QThread::currentThread() != mainThread && executor.isWorkerThread();
                running.fetch_sub(1);
                return offMain ? i : -1;
            },
            [&](int value) {
                completions.push_back(value);
                completedOnMain.push_back(QThread::currentThread() == mainThread);
            });
    }
    QTRY_COMPARE(completions.size(), size_t(50));
    QVERIFY(!overlapped);
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(order[i], i);
        QCOMPARE(completions[i], i); // every job ran on the worker
        QVERIFY(completedOnMain[i]);
    }
}

void SerialExecutorTest::completionIsDroppedWhenItsContextIsGone()
{
    SerialExecutor executor;
    auto doomed = std::make_unique<QObject>();
    bool doomedCalled = false;
    std::atomic<bool> release{false};
    // The job waits until the context is gone, so its result always arrives late.
    executor.submit<int>(
        doomed.get(),
        [&] {
            while (!release)
                QThread::yieldCurrentThread();
            return 1;
        },
        [&](int) { doomedCalled = true; });
    doomed.reset();
    release = true;

    // A later job with a living context still completes, and completions are
    // delivered in order, so by then the dropped one would have run.
    const int later = awaitCompletion<int>(
        [&](QObject* context, std::function<void(int)> done) { executor.submit<int>(context, [] { return 2; }, done); });
    QCOMPARE(later, 2);
    QVERIFY(!doomedCalled);
}

void SerialExecutorTest::destroyingTheExecutorFinishesQueuedWorkAndDropsCompletions_data()
{
    QTest::addColumn<bool>("finishQueued");
    QTest::newRow("a store's writes are finished") << true;
    QTest::newRow("reads nobody waits for are dropped") << false;
}

void SerialExecutorTest::destroyingTheExecutorFinishesQueuedWorkAndDropsCompletions()
{
    QFETCH(bool, finishQueued);
    QObject context;
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> firstFinished{false};
    std::atomic<int> ran{0};
    int completed = 0;
    {
        SerialExecutor executor("test-serial",
                                finishQueued ? SerialExecutor::Queued::finish : SerialExecutor::Queued::drop);
        executor.submit<int>(
            &context,
            [&] {
                started = true;
                while (!release)
                    QThread::yieldCurrentThread();
                firstFinished = true;
                return 0;
            },
            [&](int) { ++completed; });
        for (int i = 0; i < 10; ++i)
            executor.submit<int>(&context, [&] { return ++ran; }, [&](int) { ++completed; });
        while (!started)
            QThread::yieldCurrentThread();
        release = true;
        // No event loop has run since: every completion is still queued when
        // the executor goes, and must never be delivered.
    }
    QVERIFY(firstFinished); // the running job was waited for, not cut off
    // Queued writes are not lost when the owner goes. (Dropped reads may have
    // started before the executor went, so their count is not fixed.)
    if (finishQueued)
        QCOMPARE(ran.load(), 10);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(completed, 0);
}

void SerialExecutorTest::drainingWaitsForQueuedWorkWithinItsDeadline()
{
    using namespace std::chrono_literals;
    std::atomic<int> ran{0};
    std::atomic<bool> release{false};
    {
        SerialExecutor executor;
        for (int i = 0; i < 20; ++i)
            executor.post([&] { ++ran; });
        QVERIFY(executor.drain(std::chrono::steady_clock::now() + 60s));
        QCOMPARE(ran.load(), 20);

        // A job that does not finish in time: draining gives up at the
        // deadline, and the jobs queued behind it are dropped, not run.
        executor.post([&] {
            while (!release)
                QThread::yieldCurrentThread();
        });
        for (int i = 0; i < 5; ++i)
            executor.post([&] { ++ran; });
        QVERIFY(!executor.drain(std::chrono::steady_clock::now() + 50ms));
        QTest::ignoreMessage(QtWarningMsg, "5 background jobs were dropped at the end of the quit's time limit.");
        release = true;
    }
    QCOMPARE(ran.load(), 20);
}

void SerialExecutorTest::aThrowingJobDoesNotStopTheWorker()
{
    SerialExecutor executor;
    QTest::ignoreMessage(QtWarningMsg, "A background job failed: broken");
    executor.post([] { throw std::runtime_error("broken"); });
    const int value = awaitCompletion<int>(
        [&](QObject* context, std::function<void(int)> done) { executor.submit<int>(context, [] { return 7; }, done); });
    QCOMPARE(value, 7);
}

QTEST_GUILESS_MAIN(SerialExecutorTest)
#include "tst_serial_executor.moc"
