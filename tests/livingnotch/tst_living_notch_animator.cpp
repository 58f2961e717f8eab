/*
 * Plays steps through the living notch's animator on a clock ticked by hand, so the test picks
 * every frame's time and nothing waits for real time. A play takes a list of steps and the stage
 * they lead to, and starts the clock if there is something to move; each tick then advances the
 * animator's time and frame until the steps run out and the clock stops. The onAdvance and onCue
 * callbacks let the tests see what is reported and when, even from inside play(). Steps made by
 * makeSteps() start from the frame passed in, so that frame has to be the one the animator holds.
 */
#include "character/frame_clock.h"
#include "livingnotch/living_notch_animator.h"

#include <QtTest>

using namespace pindle;

namespace {

const LivingNotchTiming& NT = LivingNotchTiming::standard();
// Also the frame a new animator holds, which is why tests can play from it without a jump first.
const LivingNotchFrame resting{0, 0, 1, 0};
const LivingNotchFrame peekFrame{1, paperTip, 1, 0};

} // namespace

class LivingNotchAnimatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyListPublishesAndNeverStartsTheClock();
    void peekPlaysToItsExactEndWithTheCueAtTheStart();
    void stallAdvancesAtMostATenthOfASecond();
    void firstFrameMovesAFramesWorth_data();
    void firstFrameMovesAFramesWorth();
    void deliveryCueFiresBeforeTheLastFrameIsPublished();
    void cueThatPlaysAnewDropsTheOldTick();
};

// With no steps the stage still changes and listeners hear one advance, at time 0, but the frame
// stays and the clock is left alone.
void LivingNotchAnimatorTest::emptyListPublishesAndNeverStartsTheClock()
{
    ManualFrameClock clock;
    LivingNotchAnimator animator(clock);
    QList<double> advances;
    animator.onAdvance = [&](double t) { advances.append(t); };
    animator.play({}, LivingNotchStage::peek);
    QCOMPARE(advances, QList<double>{0.0});
    QCOMPARE(clock.startCount(), 0);
    QVERIFY(!animator.isPlaying());
    QCOMPARE(animator.frame(), resting);
    QCOMPARE(animator.stage(), LivingNotchStage::peek);
}

void LivingNotchAnimatorTest::peekPlaysToItsExactEndWithTheCueAtTheStart()
{
    ManualFrameClock clock;
    LivingNotchAnimator animator(clock);
    QList<LivingNotchCue> cues;
    animator.onCue = [&](LivingNotchCue cue) { cues.append(cue); };
    animator.play(LivingNotchStep::makeSteps(LivingNotchStage::peek, NT, false, resting, 0), LivingNotchStage::peek);
    // Checked before any tick: the opening cue comes from play() itself.
    QCOMPARE(cues, QList<LivingNotchCue>{LivingNotchCue::pocketOpens});
    QVERIFY(clock.isRunning());
    double now = 10;
    clock.tick(now);
    // The limit of 12, two seconds after the first tick, keeps a clock that never stops from
    // hanging the test.
    while (clock.isRunning() && now < 12)
        clock.tick(now += 1.0 / 60);
    QVERIFY(!clock.isRunning());
    QVERIFY(!animator.isPlaying());
    // A spring ends exactly on its target, not wherever its curve was.
    QCOMPARE(animator.frame(), peekFrame);
    QCOMPARE(cues.size(), 1);
    // The play ends on the first tick at or after pocketOpen, so it may run up to a frame over;
    // two frames are allowed. The 1e-9 absorbs rounding from adding up sixtieths.
    QVERIFY(now - 10 >= NT.pocketOpen - 1e-9 && now - 10 < NT.pocketOpen + 1.0 / 30);
}

void LivingNotchAnimatorTest::stallAdvancesAtMostATenthOfASecond()
{
    ManualFrameClock clock;
    LivingNotchAnimator animator(clock);
    animator.setSpeed(2);
    animator.play({{peekFrame, 1.0, PoseCurve::easeInOut(), std::nullopt}}, LivingNotchStage::peek);
    clock.tick(5);
    QCOMPARE(animator.time(), 0.0);
    clock.tick(7); // two seconds later
    // The cap comes before the speed: two seconds count as 0.1, and at speed 2 that plays 0.2.
    QCOMPARE(animator.time(), 0.2);
    clock.tick(6); // backwards counts as nothing
    QCOMPARE(animator.time(), 0.2);
}

void LivingNotchAnimatorTest::firstFrameMovesAFramesWorth_data()
{
    // When the clock's first tick comes after the play (none: the clock
    // cannot tell the time), and how far the first two ticks have played.
    QTest::addColumn<std::optional<double>>("firstTickAfter");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    const double frame = 1.0 / 60;
    // Half a millisecond is raised to a whole frame, about 0.0167 s. A longer wait, as in the
    // two-frame row, counts in full.
    QTest::newRow("at once") << std::optional(0.0005) << frame << 2 * frame;
    QTest::newRow("a frame later") << std::optional(frame) << frame << 2 * frame;
    QTest::newRow("two frames later") << std::optional(2 * frame) << 2 * frame << 3 * frame;
    // Not knowing when the play began, the first tick only marks the start; the second is the
    // first to move.
    QTest::newRow("clock without time") << std::optional<double>() << 0.0 << frame;
}

// A clock that the play starts ticks at once; its first frame still moves
// the notch one frame's worth rather than painting the still picture again.
// Later frames move by the time that passed.
void LivingNotchAnimatorTest::firstFrameMovesAFramesWorth()
{
    QFETCH(std::optional<double>, firstTickAfter);
    QFETCH(double, first);
    QFETCH(double, second);
    ManualFrameClock clock;
    double now = 10;
    // Reads the test's own time, so play() sees 10 and the tick below comes firstTickAfter later.
    // Left unset, the clock has no time to give.
    if (firstTickAfter)
        clock.time = [&now] { return now; };
    LivingNotchAnimator animator(clock);
    animator.play(LivingNotchStep::makeSteps(LivingNotchStage::peek, NT, false, resting, 0), LivingNotchStage::peek);
    QCOMPARE(animator.frame(), resting);
    now += firstTickAfter.value_or(0);
    clock.tick(now);
    QVERIFY(qAbs(animator.time() - first) < 1e-9);
    if (first > 0)
        QVERIFY(animator.frame().pocket > 0.01);
    clock.tick(now += 1.0 / 60);
    QVERIFY(qAbs(animator.time() - second) < 1e-9);
}

void LivingNotchAnimatorTest::deliveryCueFiresBeforeTheLastFrameIsPublished()
{
    ManualFrameClock clock;
    LivingNotchAnimator animator(clock);
    // Where the paper ends up once dispensed; the frame at the cue is compared with it.
    const LivingNotchFrame out{1, 1, 1, 0};
    std::optional<LivingNotchFrame> frameAtCue;
    animator.onCue = [&](LivingNotchCue cue) {
        if (cue == LivingNotchCue::paperDelivered)
            frameAtCue = animator.frame();
    };
    // Puts the notch at the end of a peek without playing one, to match the frame given to
    // makeSteps().
    animator.jump(LivingNotchStage::peek, peekFrame);
    animator.play(LivingNotchStep::makeSteps(LivingNotchStage::dispensed, NT, false, peekFrame, 0),
                  LivingNotchStage::dispensed);
    double now = 1;
    clock.tick(now);
    while (clock.isRunning() && now < 3)
        clock.tick(now += 1.0 / 60);
    QVERIFY(frameAtCue);
    // The paper is reported delivered while the animator still holds an earlier frame; the final
    // one follows.
    QVERIFY(*frameAtCue != out);
    QCOMPARE(animator.frame(), out);
}

// A callback may start a new play while the old play() is still running. The peek fires
// pocketOpens, the handler plays resting, and that inner play reports its one advance. Back in the
// outer call, the peek must stop there: carrying on would make the count 2.
void LivingNotchAnimatorTest::cueThatPlaysAnewDropsTheOldTick()
{
    ManualFrameClock clock;
    LivingNotchAnimator animator(clock);
    int advances = 0;
    animator.onAdvance = [&](double) { ++advances; };
    animator.onCue = [&](LivingNotchCue cue) {
        if (cue == LivingNotchCue::pocketOpens)
            animator.play(LivingNotchStep::makeSteps(LivingNotchStage::resting, NT, false, animator.frame(), 0),
                          LivingNotchStage::resting);
    };
    animator.play(LivingNotchStep::makeSteps(LivingNotchStage::peek, NT, false, resting, 0), LivingNotchStage::peek);
    // The resting play ran its own first tick; the peek's was dropped.
    QCOMPARE(advances, 1);
    QCOMPARE(animator.stage(), LivingNotchStage::resting);
    QVERIFY(animator.isPlaying());
}

// No GUI application is created, so this test runs without a display.
QTEST_GUILESS_MAIN(LivingNotchAnimatorTest)
#include "tst_living_notch_animator.moc"
