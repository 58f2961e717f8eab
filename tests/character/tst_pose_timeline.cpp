/*
 * Checks how a list of steps becomes timed segments and how a player moves through the result.
 * Small helpers build each pose from a single number, fromSteps lays the steps end to end from a
 * start pose, and the tests then ask the timeline for its pose, phase or paper cue at chosen
 * times. The last test is table-driven: it sets the player's fields directly, calls advance with a
 * time step, and checks the new time, the playing flag and the returned end report.
 */
#include "character/pose_timeline.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace pindle;

namespace {

// The same x goes into the offset and the rotation, so a blend that missed either of them would
// fail the pose comparisons.
CharacterPose poseAt(double x)
{
    CharacterPose p;
    p.offset = {x, 0};
    p.rotation = x;
    return p;
}

ChoreographyStep makeStep(CharacterPhase phase, double x, double duration, PoseCurve curve,
                          std::optional<PaperStage> paper = std::nullopt)
{
    return {phase, poseAt(x), duration, curve, paper, std::nullopt};
}

// The expected times in advance_data depend on this length of 0.5.
PoseTimeline halfSecondTimeline()
{
    return PoseTimeline::fromSteps({makeStep(CharacterPhase::emerging, 10, 0.5, PoseCurve::easeInOut())}, poseAt(0));
}

} // namespace

class TestPoseTimeline : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void springHandsOnWhatItReached();
    void sampling();
    void emptyTimeline();
    void paperCueWalksBack();
    void advance_data();
    void advance();
};

void TestPoseTimeline::layout()
{
    // Negative, NaN and infinite durations count as zero, so the total is 0.2 + 0 + 0.3 + 0 + 0 =
    // 0.5.
    const PoseTimeline t = PoseTimeline::fromSteps({makeStep(CharacterPhase::stirring, 10, 0.2, PoseCurve::easeIn()),
                                                    makeStep(CharacterPhase::dropping, 20, -1, PoseCurve::easeOut()),
                                                    makeStep(CharacterPhase::settling, 30, 0.3, PoseCurve::easeInOut()),
                                                    makeStep(CharacterPhase::yawning, 40, std::nan(""), PoseCurve::easeIn()),
                                                    makeStep(CharacterPhase::idling, 50, double(INFINITY), PoseCurve::easeIn())},
                                                   poseAt(0));
    QCOMPARE(t.segments.size(), std::size_t(5));
    QCOMPARE(t.segments[0].start, 0.0);
    QCOMPARE(t.segments[1].start, 0.2);
    QCOMPARE(t.segments[1].duration, 0.0);
    QCOMPARE(t.segments[2].start, 0.2);
    QCOMPARE(t.segments[3].duration, 0.0);
    QCOMPARE(t.segments[4].duration, 0.0);
    QCOMPARE(t.duration, 0.5);
    // The zero-length step's pose is reached at once; the next starts from it.
    QCOMPARE(t.segments[2].from, poseAt(20));
    // The first segment ends at 0.2 with pose 10, but the zero-length second one is reached at the
    // same instant, so 20 is the answer.
    QCOMPARE(t.pose(0.2), poseAt(20));
    // Both trailing zero-length steps are passed at 0.5, so the pose is the last target, 50, and
    // not 30 or 40.
    QCOMPARE(t.pose(0.5), poseAt(50));
}

void TestPoseTimeline::springHandsOnWhatItReached()
{
    const PoseTimeline one = PoseTimeline::fromSteps({makeStep(CharacterPhase::arriving, 100, 0.3, PoseCurve::spring(0))},
                                                     poseAt(0));
    QCOMPARE(one.pose(0.3), poseAt(100)); // the last segment's end is exact
    const PoseTimeline two = PoseTimeline::fromSteps(
        {makeStep(CharacterPhase::arriving, 100, 0.3, PoseCurve::spring(0)),
         makeStep(CharacterPhase::settling, 100, 0.2, PoseCurve::easeOut())},
        poseAt(0));
    // After 0.3 the spring has covered about 98.64 of the 100. The next segment has to start there
    // and not at the nominal target, or the pose would jump at the boundary.
    const double reached = two.segments[1].from.offset.x;
    QVERIFY2(std::abs(reached - 98.64) < 0.01, qPrintable(QString::number(reached)));
    QCOMPARE(two.pose(0.3).offset.x, reached);
    // The second segment covers the remaining 1.36 or so and lands exactly on its target.
    QCOMPARE(two.pose(0.5), poseAt(100));
}

void TestPoseTimeline::sampling()
{
    const PoseTimeline t = PoseTimeline::fromSteps({makeStep(CharacterPhase::stirring, 10, 0.2, PoseCurve::easeIn()),
                                                    makeStep(CharacterPhase::dropping, 20, 0.2, PoseCurve::easeOut())},
                                                   poseAt(5));
    // Times outside the timeline are clamped: before the start the pose is the start pose, while
    // the phase is already that of the first step. After the end both come from the last step.
    QCOMPARE(t.pose(-1), poseAt(5));
    QCOMPARE(t.phase(-1), std::optional(CharacterPhase::stirring));
    // The second segment runs from 0.2 to 0.4, so 0.25 falls inside it.
    QCOMPARE(t.phase(0.25), std::optional(CharacterPhase::dropping));
    QCOMPARE(t.phase(99), std::optional(CharacterPhase::dropping));
    QCOMPARE(t.pose(99), poseAt(20));
    // An instant first step shows its target even before the start.
    const PoseTimeline instant =
        PoseTimeline::fromSteps({makeStep(CharacterPhase::sleeping, 7, 0.2, PoseCurve::instant())}, poseAt(0));
    QCOMPARE(instant.pose(-1), poseAt(7));
}

void TestPoseTimeline::emptyTimeline()
{
    // Without steps the start pose holds at any time, and there is no phase or cue to report.
    const PoseTimeline t = PoseTimeline::fromSteps({}, poseAt(3));
    QCOMPARE(t.duration, 0.0);
    QCOMPARE(t.pose(1), poseAt(3));
    QCOMPARE(t.phase(0), std::nullopt);
    QCOMPARE(t.paperCue(0), std::nullopt);
}

void TestPoseTimeline::paperCueWalksBack()
{
    // Just the middle step carries a paper stage. At 0.05 nothing has been cued yet. At 0.25 the
    // third step is running without a cue, so the search goes back to the step at index 1, and
    // that index is returned with the stage.
    const PoseTimeline t = PoseTimeline::fromSteps(
        {makeStep(CharacterPhase::noticing, 1, 0.1, PoseCurve::easeIn()),
         makeStep(CharacterPhase::unfolding, 2, 0.1, PoseCurve::easeIn(), PaperStage::open),
         makeStep(CharacterPhase::reading, 3, 0.1, PoseCurve::easeIn())},
        poseAt(0));
    QCOMPARE(t.paperCue(0.05), std::nullopt);
    QCOMPARE(t.paperCue(0.25), std::optional(std::make_pair(PaperStage::open, std::size_t(1))));
    QCOMPARE(t.paperCue(7), std::optional(std::make_pair(PaperStage::open, std::size_t(1))));
}

void TestPoseTimeline::advance_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("dt");
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("loops");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<double>("expectedTime");
    QTest::addColumn<bool>("stillPlaying");
    QTest::addColumn<bool>("reportsEnd");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("reaches the end") << 0.45 << 0.1 << 1.0 << false << false << 0.5 << false << true;
    // 0.45 + 0.1 = 0.55 wraps to about 0.05, and a wrap is not reported as an end.
    QTest::newRow("loops around") << 0.45 << 0.1 << 1.0 << true << false << std::fmod(0.55, 0.5) << true << false;
    // A loop of length zero has nothing to wrap into, so it ends like a timeline that does not
    // loop.
    QTest::newRow("zero-length loop stops") << 0.0 << 0.1 << 1.0 << true << true << 0.0 << false << true;
    QTest::newRow("negative dt stands") << 0.3 << -1.0 << 1.0 << false << false << 0.3 << true << false;
    QTest::newRow("NaN dt stands") << 0.3 << nan << 1.0 << false << false << 0.3 << true << false;
    QTest::newRow("half speed") << 0.1 << 0.1 << 0.5 << false << false << 0.15 << true << false;
    // 1e308 * 10 overflows to infinity, and the time must still stop at 0.5.
    QTest::newRow("huge dt ends, not past") << 0.1 << 1e308 << 10.0 << false << false << 0.5 << false << true;
    // An infinite time has no remainder (fmod gives NaN), so the expected result is a return to 0
    // with the player still running.
    QTest::newRow("infinite dt on a loop wraps") << 0.1 << double(INFINITY) << 1.0 << true << false << 0.0 << true << false;
}

void TestPoseTimeline::advance()
{
    QFETCH(double, time);
    QFETCH(double, dt);
    QFETCH(double, speed);
    QFETCH(bool, loops);
    QFETCH(bool, empty);
    QFETCH(double, expectedTime);
    QFETCH(bool, stillPlaying);
    QFETCH(bool, reportsEnd);
    TimelinePlayer player;
    player.timeline = empty ? PoseTimeline::fromSteps({}, CharacterPose{}) : halfSecondTimeline();
    // isPlaying is not set here, so the rows that expect it to stay true rely on the default of a
    // new player.
    player.time = time;
    player.speed = speed;
    player.loops = loops;
    QCOMPARE(player.advance(dt), reportsEnd);
    QCOMPARE(player.time, expectedTime);
    QCOMPARE(player.isPlaying, stillPlaying);
    // A stopped player is not advanced.
    if (!stillPlaying) {
        // The second call returns false even after a reported end, so the end is announced once.
        QCOMPARE(player.advance(0.1), false);
        QCOMPARE(player.time, expectedTime);
    }
}

QTEST_APPLESS_MAIN(TestPoseTimeline)
#include "tst_pose_timeline.moc"
