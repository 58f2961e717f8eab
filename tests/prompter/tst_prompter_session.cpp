/*
 * Drives a PrompterSession by hand, with a fake clock and a fake listener in place of real frames
 * and a microphone. Run builds the script, gives both fakes to the session and keeps plain
 * pointers to them, so a test can send in frame times and heard words and read back position,
 * cursor and clock state. At a set speed the frames move the position and the cursor follows it;
 * in voice mode heard words move the cursor and the frames ease the position towards it. In both
 * modes the first frame after play only sets the starting time.
 */
#include "character/frame_clock.h"
#include "prompter/prompter_session.h"

#include <QtTest>

using namespace pindle;
using Follow = PrompterSession::Follow;

namespace {

// Frames only when the test says so.
class ManualClock final : public FrameClock
{
public:
    bool running = false;
    bool isRunning() const override { return running; }
    void start() override { running = true; }
    void stop() override { running = false; }
    void frame(double time)
    {
        // A stopped clock swallows frames, so a test can go on sending them after the session has
        // paused.
        if (running && onFrame)
            onFrame(time);
    }
};

class FakeListener final : public PrompterListening
{
public:
    std::function<void(const QStringList&)> onHeard;
    std::function<void(const PrompterProblem&)> onProblem;
    int starts = 0;
    void start(std::function<void(const QStringList&)> heard,
               std::function<void(const PrompterProblem&)> problem) override
    {
        ++starts;
        onHeard = std::move(heard);
        onProblem = std::move(problem);
    }
    void stop() override
    {
        // An empty onHeard is what listening() reads as stopped. Calling an empty std::function
        // throws, so the callbacks may be called only between start() and stop().
        onHeard = nullptr;
        onProblem = nullptr;
    }
    bool listening() const { return bool(onHeard); }
};

struct Run
{
    // The session owns both fakes, so these two pointers are valid only as long as it lives.
    ManualClock* clock;
    FakeListener* listener;
    std::unique_ptr<PrompterSession> session;

    Run(Follow follow, int words = 100, double speed = 140)
    {
        QStringList text;
        for (int i = 0; i < words; ++i)
            text << QStringLiteral("w%1").arg(i);
        auto ownedClock = std::make_unique<ManualClock>();
        auto ownedListener = std::make_unique<FakeListener>();
        // Taken before the moves below, which leave both unique_ptrs empty.
        clock = ownedClock.get();
        listener = ownedListener.get();
        session = std::make_unique<PrompterSession>(PrompterScript::make(text.join(QLatin1Char(' '))), follow, speed,
                                                    std::move(ownedClock), std::move(ownedListener));
        // The callback captures the session itself and not this Run, and it is kept in a clock
        // that the session owns.
        clock->onFrame = [s = session.get()](double time) { s->handleFrame(time); };
    }

    // Frames at 60 Hz from `from` seconds for `count` frames.
    void frames(double from, int count)
    {
        // Dividing by 60.0 keeps the fraction, and working out each time from i avoids adding up
        // rounding errors.
        for (int i = 0; i < count; ++i)
            clock->frame(from + i / 60.0);
    }
};

} // namespace

class PrompterSessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setSpeedMovesByWordsPerMinute();
    void stepsAreCappedAndHoverHolds();
    void theEndPausesExactlyThere();
    void voiceEasesTowardsTheCursor();
    void seeking_data();
    void seeking();
    void aProblemFallsBackToASetSpeed();
    void modesAndListening();
    void minutesLeft();
};

void PrompterSessionTest::setSpeedMovesByWordsPerMinute()
{
    Run run(Follow::speed);
    run.session->play();
    QVERIFY(run.clock->running);
    run.clock->frame(10.0); // the first frame after play moves nothing
    QCOMPARE(run.session->position(), 0.0);
    run.clock->frame(10.0 + 1 / 60.0);
    QVERIFY(qAbs(run.session->position() - 140.0 / 60 / 60) < 1e-9); // about 0.0389 words
    QCOMPARE(run.session->tracker().cursor, 0);
    // These frames end 61/60 s after the first one, about 2.37 words in, so the cursor should be
    // 2: at a set speed it is the position with its fraction cut off.
    run.frames(10.0 + 2 / 60.0, 60);
    QCOMPARE(run.session->tracker().cursor, int(run.session->position()));
}

void PrompterSessionTest::stepsAreCappedAndHoverHolds()
{
    Run run(Follow::speed);
    run.session->play();
    run.clock->frame(1.0);
    run.clock->frame(3.0); // two seconds late: a tenth of a second's worth
    QVERIFY(qAbs(run.session->position() - 0.1 * 140 / 60) < 1e-9);
    const double held = run.session->position();
    run.session->setHovered(true);
    run.frames(3.1, 30);
    QCOMPARE(run.session->position(), held);
    // Hovering holds the text but keeps the clock going, so letting go needs no new play().
    QVERIFY(run.clock->running);
    run.session->setHovered(false);
    // More than six seconds have passed since the last frame, yet only a tenth of a second counts,
    // about 0.233 words.
    run.clock->frame(10.0);
    QVERIFY(qAbs(run.session->position() - held - 0.1 * 140 / 60) < 1e-9);
    run.clock->frame(9.0); // time going backwards moves nothing
    QVERIFY(qAbs(run.session->position() - held - 0.1 * 140 / 60) < 1e-9);
}

void PrompterSessionTest::theEndPausesExactlyThere()
{
    Run run(Follow::speed, 3, 260);
    run.session->play();
    // 260 words a minute is about 4.33 a second, so three words take about 0.69 s. The 60 frames
    // span 0.98 s and would reach about 4.26 if the position did not stop at the end.
    run.frames(0, 60);
    QCOMPARE(run.session->position(), 3.0);
    QVERIFY(!run.session->isPlaying());
    QVERIFY(!run.clock->running);
    // Playing at the end starts again from the top.
    run.session->play();
    QCOMPARE(run.session->position(), 0.0);
    QCOMPARE(run.session->tracker().cursor, 0);
}

void PrompterSessionTest::voiceEasesTowardsTheCursor()
{
    Run run(Follow::voice);
    run.session->play();
    QVERIFY(run.listener->listening());
    // w9 is the last match, so the cursor goes to 10 at once. The position follows only with the
    // frames below.
    run.listener->onHeard({QStringLiteral("w8"), QStringLiteral("w9")});
    QCOMPARE(run.session->tracker().cursor, 10);
    run.clock->frame(0);
    // 0.22 s in steps of at most a tenth: 63 % of the way.
    run.clock->frame(0.1);
    run.clock->frame(0.2);
    run.clock->frame(0.22);
    // The time constant is 0.22 s, after which 1/e of the way is left, so the position is about
    // 6.32. What is left shrinks by a factor at each step, so steps of 0.1, 0.1 and 0.02 s give
    // the same as a single one of 0.22 s.
    QVERIFY(qAbs(run.session->position() - 10 * (1 - std::exp(-1.0))) < 1e-9);
    for (int i = 1; i < 40; ++i)
        run.clock->frame(0.22 + i * 0.1);
    // Easing alone would still be about 7e-8 short after these 3.9 s, more than QCOMPARE forgives
    // at 10, so the session has to settle exactly on the cursor.
    QCOMPARE(run.session->position(), 10.0);
    // Voice mode does not pause at the end and ignores hovering.
    run.session->setHovered(true);
    run.listener->onHeard({QStringLiteral("w10"), QStringLiteral("w11")});
    run.clock->frame(10.0);
    QVERIFY(run.session->position() > 10.0);
}

void PrompterSessionTest::seeking_data()
{
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("cursor");
    // seek() rounds to the nearest word for the cursor and keeps the fraction in the position,
    // while playing at a set speed cuts the fraction off.
    QTest::newRow("halves round away from zero") << 3.5 << 3.5 << 4;
    QTest::newRow("before the start") << -2.0 << 0.0 << 0;
    QTest::newRow("past the end") << 500.0 << 100.0 << 100;
    // NaN compares false with every number, so a clamp made of plain comparisons could let it
    // through. The start is expected instead.
    QTest::newRow("not a number") << qQNaN() << 0.0 << 0;
}

void PrompterSessionTest::seeking()
{
    QFETCH(double, to);
    QFETCH(double, position);
    QFETCH(int, cursor);
    Run run(Follow::speed);
    run.session->seek(to);
    QCOMPARE(run.session->position(), position);
    QCOMPARE(run.session->tracker().cursor, cursor);
}

void PrompterSessionTest::aProblemFallsBackToASetSpeed()
{
    Run run(Follow::voice);
    run.session->play();
    const PrompterProblem problem{QStringLiteral("No microphone is connected."), std::nullopt};
    run.listener->onProblem(problem);
    // The session changes mode and pauses by itself, and it keeps the problem readable until the
    // next play().
    QCOMPARE(run.session->follow(), Follow::speed);
    QCOMPARE(run.session->problem(), std::optional<PrompterProblem>(problem));
    QVERIFY(!run.session->isPlaying());
    QVERIFY(!run.clock->running);
    // Play clears it and moves at the set speed, without listening.
    run.session->play();
    QCOMPARE(run.session->problem(), std::nullopt);
    QVERIFY(!run.listener->listening());
    // Sets the starting time only; the movement comes from the 0.05 s up to the next frame.
    run.clock->frame(0);
    run.clock->frame(0.05);
    QVERIFY(run.session->position() > 0);
}

void PrompterSessionTest::modesAndListening()
{
    Run run(Follow::speed);
    run.session->switchFollow(Follow::voice); // paused: only the mode changes
    QCOMPARE(run.listener->starts, 0);
    run.session->pause();
    run.session->play();
    QCOMPARE(run.listener->starts, 1);
    // Switching during play ends the listening but leaves the clock running, so the text goes on
    // at the set speed.
    run.session->switchFollow(Follow::speed);
    QVERIFY(!run.listener->listening());
    QVERIFY(run.clock->running);
    // Heard words while in speed mode, or paused, change nothing.
    run.session->handleHeard({QStringLiteral("w40"), QStringLiteral("w41"), QStringLiteral("w42")});
    QCOMPARE(run.session->tracker().cursor, 0);
}

void PrompterSessionTest::minutesLeft()
{
    Run run(Follow::voice, 100, 140);
    // The estimate uses the set speed in voice mode too: 100 words at 140 a minute take about
    // 0.714 minutes.
    QVERIFY(qAbs(run.session->minutesLeft() - 100.0 / 140) < 1e-12);
    run.session->seek(100);
    QCOMPARE(run.session->minutesLeft(), 0.0);
}

QTEST_GUILESS_MAIN(PrompterSessionTest)
#include "tst_prompter_session.moc"
