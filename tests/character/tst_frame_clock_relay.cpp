// A clock fixed for its owner's life whose frames come from a clock that can
// change: the run moves with it, a clock left inside its own frame stays
// valid to the end of that frame, and a followed clock whose source went is
// dropped for the fallback rather than leaving the owner frozen.

#include "character/frame_clock_fan_out.h"
#include "character/frame_clock_relay.h"

#include <QtTest>

using namespace pindle;

class TestFrameClockRelay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theRunMovesWithTheClockFollowed_data()
    {
        QTest::addColumn<bool>("runningWhenMoved");
        QTest::addColumn<bool>("movedInsideAFrame");
        QTest::newRow("still") << false << false;
        QTest::newRow("running") << true << false;
        QTest::newRow("running, moved by its own frame") << true << true;
    }

    void theRunMovesWithTheClockFollowed()
    {
        QFETCH(bool, runningWhenMoved);
        QFETCH(bool, movedInsideAFrame);
        ManualFrameClock fallback;
        auto screenSource = std::make_unique<ManualFrameClock>();
        ManualFrameClock* screen = screenSource.get();
        const std::shared_ptr<FrameClockFanOut> fanOut = FrameClockFanOut::make(std::move(screenSource));
        FrameClockRelay relay(fallback);
        QList<double> frames;
        bool moveNow = false;
        relay.onFrame = [&](double t) {
            frames << t;
            if (moveNow) {
                moveNow = false;
                relay.follow(fanOut->makeClock());
            }
        };

        if (runningWhenMoved) {
            relay.start();
            QVERIFY(fallback.isRunning());
            QVERIFY(fallback.tick(1));
        }
        if (movedInsideAFrame) {
            moveNow = true;
            QVERIFY(fallback.tick(2));
        } else {
            relay.follow(fanOut->makeClock());
        }
        QVERIFY(relay.followsOther());
        QVERIFY(!fallback.isRunning());
        QCOMPARE(screen->isRunning(), runningWhenMoved);
        QCOMPARE(relay.isRunning(), runningWhenMoved);
        relay.start();
        QVERIFY(screen->isRunning());
        QVERIFY(!fallback.tick(3));
        QVERIFY(screen->tick(4));
        relay.stop();
        QVERIFY(!screen->isRunning());
        QList<double> expected;
        if (runningWhenMoved)
            expected << 1;
        if (movedInsideAFrame)
            expected << 2;
        expected << 4;
        QCOMPARE(frames, expected);

        // Back to the fallback, from inside a frame of the screen's clock.
        relay.start();
        relay.onFrame = [&](double t) {
            frames << t;
            relay.follow(nullptr);
        };
        QVERIFY(screen->tick(5));
        QVERIFY(!relay.followsOther());
        QVERIFY(!screen->isRunning());
        QVERIFY(fallback.isRunning());
        QVERIFY(fallback.tick(6));
        QCOMPARE(frames.mid(frames.size() - 2), QList<double>({5, 6}));
    }

    void aFollowedClockWhoseScreenWentGivesWayToTheFallback()
    {
        ManualFrameClock fallback;
        FrameClockRelay relay(fallback);
        int frames = 0;
        relay.onFrame = [&](double) { ++frames; };
        auto fanOut = FrameClockFanOut::make(std::make_unique<ManualFrameClock>());
        relay.follow(fanOut->makeClock());
        relay.start();
        fanOut.reset(); // the screen went while the owner moved
        QVERIFY(!relay.isRunning());
        relay.start();
        QVERIFY(!relay.followsOther());
        QVERIFY(relay.isRunning());
        QVERIFY(fallback.tick(1));
        QCOMPARE(frames, 1);
    }
};

QTEST_GUILESS_MAIN(TestFrameClockRelay)
#include "tst_frame_clock_relay.moc"
