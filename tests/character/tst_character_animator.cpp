/*
 * Steps a CharacterAnimator through time by hand and checks what it shows and when it wakes or
 * rests. Fixture supplies a manual frame clock and a fake scheduler, so frames and timer delays
 * happen only when a test asks for them. A test starts work with play, snapToPose or a setter,
 * advances frames, then reads the pose, paper stage, completions and signals. Much depends on
 * whether the clock is running: motion has to start it, and it has to stop once nothing moves.
 * Each test builds its own Fixture, so no state passes from one to the next.
 */
#include "character/character_animator.h"
#include "support/fake_scheduler.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace pindle;
using pindle::testing::FakeScheduler;
using namespace std::chrono_literals;

namespace {

// The pose is neutral apart from its x offset, so moveTo(0, ...) is a step that changes no pose
// value. The braced return fills ChoreographyStep by position; reordering that struct's members
// would change what these values mean.
ChoreographyStep moveTo(double x, double duration, PoseCurve curve = PoseCurve::easeInOut(),
                        std::optional<PaperStage> paper = std::nullopt)
{
    CharacterPose p;
    p.offset = {x, 0};
    return {CharacterPhase::travelling, p, duration, curve, paper, std::nullopt};
}

// The clock and scheduler are handed to the animator's constructor, so they must stay declared
// above it: members are built in declaration order and destroyed in reverse, which lets both
// outlive the animator.
struct Fixture
{
    ManualFrameClock clock;
    FakeScheduler scheduler;
    // Absolute seconds, of which only the differences matter. The first tick carries 100 + dt.
    double time = 100;
    // The callback ignores its range and returns 3.0, which fixes the wait before a blink at 3 s.
    // The blink tests count on that exact value.
    CharacterAnimator animator{CharacterPose{}, clock, scheduler, IdleAnimationTiming::standard(),
                               [](double, double) { return 3.0; }};

    // One frame `dt` seconds after the last.
    void frame(double dt = 1.0 / 60)
    {
        time += dt;
        clock.tick(time);
    }
    // Frames until the clock stops (at most `limit`).
    int runUntilStill(int limit = 1000)
    {
        // Returns 0 if the clock is already stopped, and `limit` if it never stops, so an upper
        // bound below `limit` in a caller also catches an endless run.
        int frames = 0;
        while (clock.isRunning() && frames < limit) {
            frame();
            ++frames;
        }
        return frames;
    }
};

} // namespace

// Qt Test runs each private slot as a test and pairs idleBlink with idleBlink_data by name, so the
// two must be renamed together.
class TestCharacterAnimator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replacingTellsTheOldCompletion();
    void completionThatPlaysAgainKeepsTheNewTimeline();
    void emptyStepsEndOnTheFirstFrame();
    void stallAdvancesAtMostATenth();
    void pointerTarget();
    void idleBlink_data();
    void idleBlink();
    void stillMascotRunsNoClock();
    void snapKeepsPaperAndClock();
    void paperTransitions();
    void carryLeanDecays();
    void publishesOnlyChanges();
};

void TestCharacterAnimator::replacingTellsTheOldCompletion()
{
    Fixture f;
    QStringList log;
    f.animator.play({moveTo(10, 0.5)}, AnimationPriority::utility, std::nullopt,
                    [&](bool done) { log << QStringLiteral("A %1").arg(done); });
    f.frame();
    // The log is checked right after this call with no frame in between, so the old completion
    // must be called with false from inside play. B also logs whether a priority is still set: "B
    // 1 0" means the animator had cleared it before calling the completion.
    f.animator.play({moveTo(20, 0.1)}, AnimationPriority::lifecycle, std::nullopt, [&](bool done) {
        log << QStringLiteral("B %1 %2").arg(done).arg(f.animator.priority().has_value());
    });
    QCOMPARE(log, QStringList{QStringLiteral("A 0")});
    QCOMPARE(f.animator.priority(), std::optional(AnimationPriority::lifecycle));
    f.runUntilStill();
    QCOMPARE(log, (QStringList{QStringLiteral("A 0"), QStringLiteral("B 1 0")}));
    QCOMPARE(f.animator.priority(), std::nullopt);
    QCOMPARE(f.animator.pose().offset, (Vector2{20, 0}));
    QVERIFY(f.animator.player() && !f.animator.player()->isPlaying); // kept after its end
}

void TestCharacterAnimator::completionThatPlaysAgainKeepsTheNewTimeline()
{
    Fixture f;
    int secondDone = 0;
    // This completion calls play again while the animator is still handling the end of the first
    // timeline. If the animator reset its player, priority or clock after the callback, it would
    // wipe out the timeline just started.
    f.animator.play({moveTo(10, 0.1)}, AnimationPriority::idle, std::nullopt, [&](bool done) {
        if (done)
            f.animator.play({moveTo(30, 0.2)}, AnimationPriority::utility, std::nullopt,
                            [&](bool) { ++secondDone; });
    });
    // Eight frames are about 0.133 s: past the first timeline's 0.1 s, but well before the second
    // one's 0.2 s are over.
    for (int i = 0; i < 8; ++i)
        f.frame();
    QVERIFY(f.animator.player()->isPlaying);
    QCOMPARE(f.animator.priority(), std::optional(AnimationPriority::utility));
    QVERIFY(f.clock.isRunning());
    f.runUntilStill();
    QCOMPARE(secondDone, 1);
    QCOMPARE(f.animator.pose().offset, (Vector2{30, 0}));
}

void TestCharacterAnimator::emptyStepsEndOnTheFirstFrame()
{
    Fixture f;
    std::optional<bool> result;
    // A timeline without steps still ends through a tick: play starts the clock, and the next
    // frame reports true and stops it.
    f.animator.play({}, AnimationPriority::idle, std::nullopt, [&](bool done) { result = done; });
    QVERIFY(f.clock.isRunning());
    f.frame();
    QCOMPARE(result, std::optional(true));
    QVERIFY(!f.clock.isRunning());
}

void TestCharacterAnimator::stallAdvancesAtMostATenth()
{
    Fixture f;
    f.animator.play({moveTo(10, 1, PoseCurve::easeIn())}, AnimationPriority::idle);
    f.frame(); // the first frame counts as 1/60 s
    QCOMPARE(f.animator.player()->time, 1.0 / 60);
    // Two seconds pass but only 0.1 s is played, giving about 0.117 s in total, so a stall can't
    // skip most of the one-second step.
    f.frame(2.0);
    QCOMPARE(f.animator.player()->time, 1.0 / 60 + 0.1);
    f.frame(-5.0); // a clock going backwards stands still
    QCOMPARE(f.animator.player()->time, 1.0 / 60 + 0.1);
}

void TestCharacterAnimator::pointerTarget()
{
    Fixture f;
    // Targets are rounded to tenths, halves away from zero: 0.04 becomes 0 and -0.05 becomes -0.1.
    f.animator.setPointerTarget({0.04, -0.05});
    QCOMPARE(f.animator.targetPointerGaze(), (Vector2{0, -0.1}));
    QCOMPARE(f.clock.startCount(), 1);
    // Stopped by hand so that a wake would show. The next target, (0.03, -0.1), rounds to the same
    // (0, -0.1).
    f.clock.stop();
    f.animator.setPointerTarget({0.03, -0.1});
    QVERIFY(!f.clock.isRunning()); // unchanged: no wake
    // A NaN coordinate counts as 0, and 0.96 rounds up to 1.
    f.animator.setPointerTarget({std::nan(""), 0.96});
    QCOMPARE(f.animator.targetPointerGaze(), (Vector2{0, 1}));
    // The eyes ease there and the clock stops once they arrive.
    QSignalSpy gazes(&f.animator, &CharacterAnimator::pointerGazeChanged);
    const int frames = f.runUntilStill();
    QVERIFY(frames > 5 && frames < 200);
    QCOMPARE(f.animator.pointerGaze(), (Vector2{0, 1}));
    // One signal a frame means that no frame is wasted, neither before the eyes move nor after
    // they arrive.
    QCOMPARE(gazes.count(), frames);
}

void TestCharacterAnimator::idleBlink_data()
{
    QTest::addColumn<double>("eyeOpenness");
    QTest::addColumn<double>("mouthOpen");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<bool>("blinks");
    // Every other row changes a single value of this neutral pose, so a missing blink can be put
    // down to that value alone.
    QTest::newRow("neutral") << 1.0 << 0.0 << 1.0 << true;
    QTest::newRow("eyes 0.85") << 0.85 << 0.0 << 1.0 << false;
    QTest::newRow("mouth 0.1") << 1.0 << 0.1 << 1.0 << false;
    QTest::newRow("opacity 0.4") << 1.0 << 0.0 << 0.4 << false;
}

void TestCharacterAnimator::idleBlink()
{
    QFETCH(double, eyeOpenness);
    QFETCH(double, mouthOpen);
    QFETCH(double, opacity);
    QFETCH(bool, blinks);
    Fixture f;
    CharacterPose base;
    base.eyeOpenness = eyeOpenness;
    base.mouthOpen = mouthOpen;
    base.opacity = opacity;
    f.animator.snapToPose(base, CharacterPhase::idling);
    f.animator.setBlinksWhenIdle(true);
    QVERIFY(!f.clock.isRunning());
    // 2999 ms and then 1 ms bracket the 3 s wait from both sides.
    f.scheduler.advance(2999ms);
    QVERIFY(!f.clock.isRunning());
    f.scheduler.advance(1ms);
    QCOMPARE(f.clock.isRunning(), blinks);
    double deepest = 0;
    int frames = 0;
    while (f.clock.isRunning() && frames++ < 100) {
        f.frame();
        // The peak is kept because the blink is back at 0 by the time the loop ends.
        deepest = std::max(deepest, f.animator.pose().blink);
    }
    QCOMPARE(deepest, blinks ? 1.0 : 0.0);
    QCOMPARE(f.animator.pose().blink, 0.0);
    QVERIFY(!f.clock.isRunning());
    QVERIFY(frames < 20); // 0.21 s of blink at 60 Hz
    // Holds for the rows that skip the blink too: an unsuitable pose passes over one blink but
    // doesn't end the loop.
    QVERIFY(f.animator.isBlinkLoopWaiting()); // the next one is on its way
    f.animator.setBlinksWhenIdle(false);
    QVERIFY(!f.animator.isBlinkLoopWaiting());
}

void TestCharacterAnimator::stillMascotRunsNoClock()
{
    Fixture f;
    f.animator.snapToPose(CharacterPose{}, CharacterPhase::idling);
    f.animator.setBlinksWhenIdle(true);
    int frames = 0;
    for (int second = 0; second < 60; ++second) {
        f.scheduler.advance(1000ms);
        // Frames don't advance the fake scheduler, so blinking takes nothing from the 3 s waits
        // and 60 s hold exactly 20 of them.
        while (f.clock.isRunning()) {
            f.frame();
            ++frames;
        }
    }
    // Twenty blinks in a minute (every 3 s), each about 13 frames, and no
    // frame in between.
    QCOMPARE(f.clock.startCount(), 20);
    QVERIFY(frames <= 20 * 14);
    f.animator.stopAll();
    QVERIFY(!f.animator.blinksWhenIdle());
    QCOMPARE(f.scheduler.pendingCount(), 0);
}

void TestCharacterAnimator::snapKeepsPaperAndClock()
{
    Fixture f;
    f.animator.snapToPose(CharacterPose{}, CharacterPhase::reading, PaperStage::open);
    QCOMPARE(f.animator.paperStage(), PaperStage::open);
    std::optional<bool> result;
    f.animator.play({moveTo(5, 1)}, AnimationPriority::notepad, std::nullopt, [&](bool done) { result = done; });
    // With the clock stopped by hand, a restart by snapToPose would show in isRunning and in the
    // start count, which stays at play's single start.
    f.clock.stop();
    CharacterPose there;
    there.offset = {7, 7};
    // Called without a stage, so the open paper stays. The interrupted timeline reports false and
    // its player is dropped, whereas a timeline that ends by itself keeps its player.
    f.animator.snapToPose(there, CharacterPhase::idling);
    QCOMPARE(result, std::optional(false));
    QCOMPARE(f.animator.paperStage(), PaperStage::open);
    QCOMPARE(f.animator.player(), std::nullopt);
    QCOMPARE(f.animator.pose(), there);
    QVERIFY(!f.clock.isRunning());
    QCOMPARE(f.clock.startCount(), 1);
}

void TestCharacterAnimator::paperTransitions()
{
    Fixture f;
    QSignalSpy stages(&f.animator, &CharacterAnimator::paperStageChanged);
    // An instant cue changes the stage without motion.
    f.animator.play({moveTo(0, 0, PoseCurve::instant(), PaperStage::folded)}, AnimationPriority::notepad);
    QCOMPARE(f.animator.paperStage(), PaperStage::folded);
    QCOMPARE(f.animator.paperTransition(), std::nullopt);
    f.runUntilStill();

    // A spring cue publishes a transition that views sample, and the clock
    // runs past the timeline's end until it settles.
    f.animator.play({moveTo(0, 0.1, PoseCurve::easeOut()), moveTo(0, 0.3, PoseCurve::spring(0.2), PaperStage::expanded)},
                    AnimationPriority::notepad);
    QCOMPARE(f.animator.paperStage(), PaperStage::folded);
    for (int i = 0; i < 8; ++i)
        f.frame();
    QCOMPARE(f.animator.paperStage(), PaperStage::expanded);
    QVERIFY(f.animator.paperTransition());
    QCOMPARE(f.animator.paperTransition()->from, PaperStage::folded);
    QCOMPARE(f.animator.paperTransition()->duration, 0.3);
    bool overshot = false;
    int frames = 0;
    while (f.clock.isRunning() && frames++ < 1000) {
        f.frame();
        if (f.animator.paperTransition() && f.animator.paperTransition()->progress() > 1)
            overshot = true;
    }
    QVERIFY(overshot);
    QVERIFY(!f.animator.player()->isPlaying);
    QCOMPARE(f.animator.paperTransition(), std::nullopt);
    // About 16 frames of the 0.3 s step are left when counting starts, so more than 24 shows the
    // clock outliving the timeline.
    QVERIFY(frames > 24 && frames < 600); // longer than the step, not forever
    QCOMPARE(stages.count(), 2);

    // A bounce of 1 is an undamped spring: it still stops, after ten periods.
    PaperTransition undamped{PaperStage::hidden, PaperStage::open, PoseCurve::spring(1), 0.2, 0, 0};
    QCOMPARE(undamped.settleTime(), 2.0);
    // Unlike PoseCurve::progress, which treats a negative bounce as 0, a PaperTransition turns it
    // into extra damping: -0.5 gives a fraction of 2, which creeps up without overshooting. At -1
    // the motion is over almost at once.
    PaperTransition overdamped{PaperStage::hidden, PaperStage::open, PoseCurve::spring(-0.5), 0.2, 0, 0};
    QCOMPARE(overdamped.dampingFraction(), 2.0);
    QVERIFY(overdamped.progressAt(0.1) > 0 && overdamped.progressAt(0.1) < 1);
    PaperTransition stiff{PaperStage::hidden, PaperStage::open, PoseCurve::spring(-1), 0.2, 0, 0};
    QCOMPARE(stiff.progressAt(0.01), 1.0);
}

void TestCharacterAnimator::carryLeanDecays()
{
    Fixture f;
    f.animator.snapToPose(CharacterPose::held(), CharacterPhase::carried);
    f.animator.setCarryVelocity({1500, 0});
    f.animator.wakeClock();
    f.frame();
    QVERIFY(f.animator.pose().rotation > 0);
    QVERIFY(f.animator.pose().gaze.x > 0);
    // The velocity is set once and never cleared, yet the lean has to fade by itself. The final
    // pose must equal the held pose exactly, so the sway may leave nothing behind in it.
    QVERIFY(f.runUntilStill() < 300);
    QVERIFY(f.animator.sway().isZero());
    QCOMPARE(f.animator.pose(), CharacterPose::held());
}

void TestCharacterAnimator::publishesOnlyChanges()
{
    Fixture f;
    QSignalSpy poses(&f.animator, &CharacterAnimator::poseChanged);
    QSignalSpy phases(&f.animator, &CharacterAnimator::phaseChanged);
    // A new animator already has a neutral pose and the sleeping phase, so this snap changes
    // nothing and must stay silent.
    f.animator.snapToPose(CharacterPose{}, CharacterPhase::sleeping);
    QCOMPARE(poses.count(), 0);
    QCOMPARE(phases.count(), 0);
    f.animator.play({moveTo(0, 0.2)}, AnimationPriority::idle); // moves nowhere
    f.runUntilStill();
    QCOMPARE(poses.count(), 0);
    // The one change is from sleeping to travelling. The end of the timeline doesn't set the phase
    // back, or this would be 2.
    QCOMPARE(phases.count(), 1);
}

QTEST_GUILESS_MAIN(TestCharacterAnimator)
#include "tst_character_animator.moc"
