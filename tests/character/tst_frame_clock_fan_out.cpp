// One screen's frame clock shared by many animations: every running receiver
// sees each frame once, the shared clock runs only while one of them does,
// and receivers started, stopped or destroyed in the middle of a frame (and
// the fan-out itself going away there) neither get a second frame nor leave
// anything ticking.

#include "character/frame_clock_fan_out.h"

#include <QtTest>

using namespace pindle;

namespace {

struct Hub
{
    ManualFrameClock* source = nullptr;
    std::shared_ptr<FrameClockFanOut> fanOut;
    std::vector<std::unique_ptr<FrameClock>> clocks;
    std::vector<QList<double>> frames;

    explicit Hub(int receivers)
    {
        auto manual = std::make_unique<ManualFrameClock>();
        source = manual.get();
        fanOut = FrameClockFanOut::make(std::move(manual));
        frames.resize(receivers);
        for (int i = 0; i < receivers; ++i) {
            clocks.push_back(fanOut->makeClock());
            clocks.back()->onFrame = [this, i](double t) { frames[i] << t; };
        }
    }
};

} // namespace

class TestFrameClockFanOut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void receiversTellTheSharedClocksTime()
    {
        Hub hub(1);
        QCOMPARE(hub.clocks[0]->currentTime(), std::nullopt);
        hub.source->time = [] { return 7.5; };
        QCOMPARE(hub.clocks[0]->currentTime(), std::optional<double>(7.5));
        hub.fanOut.reset();
        QCOMPARE(hub.clocks[0]->currentTime(), std::nullopt);
    }

    void eachRunningReceiverGetsEveryFrameOnce()
    {
        Hub hub(3);
        QVERIFY(!hub.source->isRunning());
        hub.clocks[0]->start();
        hub.clocks[0]->start(); // twice is once
        hub.clocks[1]->start();
        QVERIFY(hub.source->isRunning());
        QCOMPARE(hub.source->startCount(), 1);
        QCOMPARE(hub.fanOut->runningCount(), 2);
        QVERIFY(hub.source->tick(1.0));
        QVERIFY(hub.source->tick(1.5));
        QCOMPARE(hub.frames[0], QList<double>({1.0, 1.5}));
        QCOMPARE(hub.frames[1], QList<double>({1.0, 1.5}));
        QVERIFY(hub.frames[2].isEmpty());

        // Still receivers leave; the last one stops the shared clock.
        hub.clocks[0]->stop();
        QVERIFY(hub.source->isRunning());
        hub.clocks[1]->stop();
        QVERIFY(!hub.clocks[1]->isRunning());
        QVERIFY(!hub.source->isRunning());
        QCOMPARE(hub.fanOut->runningCount(), 0);

        // And the next start runs it again.
        hub.clocks[2]->start();
        QVERIFY(hub.source->isRunning());
        QCOMPARE(hub.source->startCount(), 2);
        QVERIFY(hub.source->tick(2.0));
        QCOMPARE(hub.frames[2], QList<double>({2.0}));
        QCOMPARE(hub.frames[0].size(), 2);
    }

    void changesInTheMiddleOfAFrame_data()
    {
        QTest::addColumn<QString>("change");
        // The frames receivers 0, 1 and 2 see of the two ticks at 1 and 2,
        // receiver 0 changing things on its first frame.
        QTest::addColumn<QList<int>>("framesSeen");
        QTest::addColumn<bool>("runsAfter");
        QTest::newRow("starts a still one") << "start 2" << QList<int>{2, 2, 1} << true;
        QTest::newRow("stops one not reached yet") << "stop 1" << QList<int>{2, 0, 2} << true;
        QTest::newRow("stops and starts one not reached yet") << "restart 1" << QList<int>{2, 1, 2} << true;
        QTest::newRow("destroys one not reached yet") << "destroy 1" << QList<int>{2, 0, 2} << true;
        QTest::newRow("stops itself") << "stop 0" << QList<int>{1, 2, 2} << true;
        QTest::newRow("stops everyone") << "stop all" << QList<int>{1, 0, 0} << false;
        QTest::newRow("drops the fan-out") << "drop hub" << QList<int>{1, 0, 0} << false;
    }

    void changesInTheMiddleOfAFrame()
    {
        QFETCH(QString, change);
        QFETCH(QList<int>, framesSeen);
        QFETCH(bool, runsAfter);
        Hub hub(3);
        ManualFrameClock* source = hub.source;
        std::weak_ptr<FrameClockFanOut> weak = hub.fanOut;
        for (int i = 0; i < 3; ++i) {
            if (change != QLatin1String("start 2") || i != 2)
                hub.clocks[i]->start();
        }
        bool changed = false;
        hub.clocks[0]->onFrame = [&](double t) {
            hub.frames[0] << t;
            if (std::exchange(changed, true))
                return;
            if (change == QLatin1String("start 2")) {
                hub.clocks[2]->start();
            } else if (change == QLatin1String("stop 1")) {
                hub.clocks[1]->stop();
            } else if (change == QLatin1String("restart 1")) {
                hub.clocks[1]->stop();
                hub.clocks[1]->start();
            } else if (change == QLatin1String("destroy 1")) {
                hub.clocks[1].reset();
            } else if (change == QLatin1String("stop 0")) {
                hub.clocks[0]->stop();
            } else if (change == QLatin1String("stop all")) {
                for (auto& clock : hub.clocks)
                    clock->stop();
            } else if (change == QLatin1String("drop hub")) {
                hub.fanOut.reset();
                // The frame in progress holds it until it ends.
                QVERIFY(!weak.expired());
            }
        };
        if (change == QLatin1String("drop hub")) {
            QVERIFY(source->tick(1));
            QVERIFY(weak.expired());
            // Receivers that outlive it never run again.
            hub.clocks[1]->start();
            QVERIFY(!hub.clocks[1]->isRunning());
            QCOMPARE(hub.frames[0].size(), 1);
            QVERIFY(hub.frames[1].isEmpty());
            return;
        }
        source->tick(1);
        source->tick(2);
        QList<int> seen;
        for (const QList<double>& frames : hub.frames)
            seen << int(frames.size());
        QCOMPARE(seen, framesSeen);
        QCOMPARE(source->isRunning(), runsAfter);
        for (const QList<double>& frames : hub.frames)
            QCOMPARE(QSet<double>(frames.cbegin(), frames.cend()).size(), frames.size());
    }
};

QTEST_GUILESS_MAIN(TestFrameClockFanOut)
#include "tst_frame_clock_fan_out.moc"
