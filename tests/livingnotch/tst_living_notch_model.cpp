/*
 * Drives the notch model on hand-ticked clocks and checks where the pocket, the paper and the
 * mascot are. A request such as show() or catchDrop() sets up a sequence for the notch and a
 * matching one for the mascot; runNotch() or the test's own ticks then play it, and onSettled
 * reports the stage reached. Openness moves on a clock of its own, beside the stages. The geometry
 * and pose checks need no ticks, as they follow from the model's settings and a given frame.
 */
#include "livingnotch/living_notch_model.h"
#include "support/living_notch_surface.h"

#include <QtTest>

#include <memory>

using namespace pindle;

// QTest carries these types in data columns as metatypes, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(pindle::LivingNotchFrame)
Q_DECLARE_METATYPE(pindle::LivingNotchStage)
Q_DECLARE_METATYPE(QList<pindle::CharacterPhase>)
Q_DECLARE_METATYPE(std::vector<pindle::LivingNotchModel::Segment>)

namespace {

// In order: how far the pocket is open, how far the paper is out, a value that is 1 in each frame
// here, and the extra width. The peek frame has an open pocket with just the paper's tip showing;
// the out frame has the whole paper.
const LivingNotchFrame restingFrame{0, 0, 1, 0};
const LivingNotchFrame peekFrame{1, paperTip, 1, 0};
const LivingNotchFrame outFrame{1, 1, 1, 0};

struct Fixture : testing::LivingNotchSurface
{
    QList<LivingNotchStage> settled;

    Fixture()
    {
        // Keeps every report in order, so a test sees a stage settled twice as well as one left
        // out.
        model.onSettled = [this](LivingNotchStage stage) { settled.append(stage); };
    }

    int curious() const
    {
        const auto part = model.curiousPart();
        return part ? int(*part) : -1;
    }

    QList<CharacterPhase> mascotPhases() const
    {
        QList<CharacterPhase> phases;
        if (const auto& player = model.pindle().player())
            for (const PoseTimeline::Segment& s : player->timeline.segments)
                phases.append(s.phase);
        return phases;
    }
};

bool near(double a, double b, double tolerance = 1e-9)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

class LivingNotchModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void geometry_data();
    void geometry();
    void posesAndContext();
    void tracksStayInStepAndEndTogether();
    void onePaperComingOutStartlesOnce_data();
    void onePaperComingOutStartlesOnce();
    void catchOnAnOpenPocketHoldsForTheMascotsCatch();
    void catchWithReducedMotionKeepsOnePlace();
    void packFallsBackWhenNothingWouldMove_data();
    void packFallsBackWhenNothingWouldMove();
    void curiousPeekGoesAroundItsStates();
    void hasNotchResetsOnEveryAssignment();
    void opennessOvershootsOpeningButNotClosing();
    void theFirstFrameAfterARequestAlreadyMoves_data();
    void theFirstFrameAfterARequestAlreadyMoves();
    void reducedMotionFadesWithThePocket();
    void goingAwayStopsEveryClock();
};

void LivingNotchModelTest::geometry_data()
{
    QTest::addColumn<bool>("hasNotch");
    QTest::addColumn<bool>("restsOpen");
    QTest::addColumn<double>("paperWidth");
    QTest::addColumn<LivingNotchFrame>("frame");
    QTest::addColumn<QRectF>("pocket");
    QTest::addColumn<QRectF>("paper");
    QTest::addColumn<QPointF>("home");
    QTest::addColumn<double>("peekTip");
    QTest::addColumn<double>("widening");

    // Stage 520 wide, notch 185 × 32.
    QTest::newRow("closed") << true << false << 160.0 << restingFrame << QRectF(167.5, 0, 185, 32)
                            << QRectF(180, 32, 160, 0) << QPointF(260, 90) << paperTip << 0.0;
    // Fully open adds 20 to the notch's width and 22 to its height: 205 by 54, starting at 260 −
    // 102.5 = 157.5. The paper begins at the pocket's lower edge, centred on 260.
    QTest::newRow("paper out") << true << false << 160.0 << outFrame << QRectF(157.5, 0, 205, 54)
                               << QRectF(180, 54, 160, 178) << QPointF(260, 90) << paperTip << 0.0;
    // Half open gives half of 24 + 22 in height, 23, and half of the extra 20 in width, 195. The
    // top inset of 24 in place of 32 also lifts home by 8, from 90 to 82.
    QTest::newRow("no notch") << false << false << 160.0 << LivingNotchFrame{0.5, 0, 1, 0}
                              << QRectF(162.5, 0, 195, 23) << QRectF(180, 23, 160, 0) << QPointF(260, 82)
                              << paperTip << 0.0;
    // The pocket is 351 wide, so its left edge is 260 − 175.5 = 84.5. No clock is ticked here: the
    // rectangle follows setRestsOpen() at once, without waiting for the openness to move.
    QTest::newRow("rests open") << true << true << 160.0 << LivingNotchFrame{1, 0, 1, 10}
                                << QRectF(84.5, 0, 10 + 185 + 112 + 44, 54) << QRectF(180, 54, 160, 0)
                                << QPointF(260, 90) << paperTip << 0.0;
    // A paper wider than the notch less 4 points: no tip, and the pocket
    // widens by paper + 4 − notch.
    QTest::newRow("wide paper") << true << false << 200.0 << restingFrame << QRectF(167.5, 0, 185, 32)
                                << QRectF(180, 32, 160, 0) << QPointF(260, 90) << 0.0 << 19.0;
}

void LivingNotchModelTest::geometry()
{
    QFETCH(bool, hasNotch);
    QFETCH(bool, restsOpen);
    QFETCH(double, paperWidth);
    QFETCH(LivingNotchFrame, frame);
    Fixture f;
    f.model.setHasNotch(hasNotch);
    f.model.setRestsOpen(restsOpen);
    f.model.setPaperWidth(paperWidth);
    QTEST(f.model.pocketRect(frame), "pocket");
    QTEST(f.model.paperRect(frame), "paper");
    QTEST(f.model.home(), "home");
    QTEST(f.model.targetFrame(LivingNotchStage::peek).paper, "peekTip");
    QTEST(f.model.paperWidening(), "widening");
    // The dispensed frame has to carry the same widening as the model: 0 for a paper of 160, which
    // fits in 185 − 4 = 181, and 200 + 4 − 185 = 19 for one of 200.
    QCOMPARE(f.model.targetFrame(LivingNotchStage::dispensed).width, f.model.paperWidening());
}

void LivingNotchModelTest::posesAndContext()
{
    Fixture f;
    // Offsets are measured from home, so 12 − 90 = −78 puts the sleeping mascot 78 above it.
    const CharacterPose sleeping = f.model.sleepingPose();
    // Lying on its side in the notch: pocket line 12, home 90.
    QCOMPARE(sleeping.offset, (Vector2{0, 12 - 90}));
    QCOMPARE(sleeping.rotation, -90.0);
    QCOMPARE(sleeping.scale, 0.7);
    QCOMPARE(sleeping.eyeOpenness, 0.0);
    QCOMPARE(sleeping.pointerTracking, 0.0);
    // A new model shows it asleep in a closed notch.
    QCOMPARE(f.model.pindle().pose(), sleeping);
    QCOMPARE(f.model.pindle().phase(), CharacterPhase::sleeping);

    const CharacterPose peek = f.model.peekPose(0);
    // The peek spot lies 20 left of the open pocket's left edge, 157.5, and halfway down its
    // height of 54: the point (137.5, 27), or (−122.5, −63) from home.
    QCOMPARE(peek.offset, (Vector2{260 - 102.5 - 20 - 260, 54 - 27 - 90}));
    QCOMPARE(peek.rotation, -100.0);
    QVERIFY(near(peek.gaze.x, -0.9997386613521948) && near(peek.gaze.y, 0.02286064298573809));

    ChoreographyContext context = f.model.choreographyContext();
    QCOMPARE(context.paperSpan, 185.0); // open pocket 205 less 20
    QCOMPARE(context.geometry.restDepth, 90.0);
    QCOMPARE(context.geometry.topInset, 32.0);
    f.model.setHasNotch(false);
    f.model.setRestsOpen(true);
    // The context is a copy with the old values, so it has to be fetched again after the two
    // setters. The span is now 341 − 20 = 321.
    context = f.model.choreographyContext();
    QCOMPARE(context.geometry.topInset, 24.0);
    QCOMPARE(context.geometry.hasNotch, false);
    QCOMPARE(context.paperSpan, 185.0 + 112 + 44 - 20);
    // The peek point the choreographies compute is the model's peek spot.
    QCOMPARE(CharacterChoreography::peekPoint(context), f.model.peekPose(0).offset);
}

void LivingNotchModelTest::tracksStayInStepAndEndTogether()
{
    Fixture f;
    f.model.setSpeed(2);
    QCOMPARE(f.model.notch().speed(), 2.0);
    f.model.show(LivingNotchStage::dispensed);
    QVERIFY(f.model.notch().isPlaying());
    QVERIFY(f.model.pindle().player());
    // The mascot has a player but does not run it: its time follows the notch's. Two players on
    // clocks of their own could drift apart when a frame is dropped.
    QVERIFY(!f.model.pindle().player()->isPlaying);
    const double duration = f.model.pindle().player()->timeline.duration;
    double lastTime = -1;
    int frames = 0;
    f.notchClock.tick(f.now);
    // The cap of 600 frames ends the loop if the notch does not stop; the isPlaying() check below
    // then fails instead of the test hanging.
    while (f.notchClock.isRunning() && frames < 600) {
        // Dropped frames: the mascot still follows the notch's own time.
        f.now += (frames % 7 == 3) ? 0.05 : 1.0 / 60;
        f.notchClock.tick(f.now);
        ++frames;
        // The mascot's time is held at its timeline's length, in case the notch's time ends a
        // rounding error past it.
        QCOMPARE(f.model.pindle().player()->time, std::min(f.model.notch().time(), duration));
        QVERIFY(f.model.notch().time() >= lastTime);
        lastTime = f.model.notch().time();
    }
    QVERIFY(!f.model.notch().isPlaying());
    QCOMPARE(f.model.notch().frame(), f.model.targetFrame(LivingNotchStage::dispensed));
    QCOMPARE(f.settled, QList<LivingNotchStage>{LivingNotchStage::dispensed});
    QVERIFY(near(f.model.notch().time(), duration, 1e-6));
    // The mascot ends reading the paper it brought out.
    QCOMPARE(f.model.pindle().phase(), CharacterPhase::reading);
    QCOMPARE(f.model.pindle().basePose(), f.model.keyframePose(LivingNotchStage::dispensed, outFrame));

    f.model.show(LivingNotchStage::resting);
    f.runNotch();
    QCOMPARE(f.settled.last(), LivingNotchStage::resting);
    QCOMPARE(f.mascotPhases().last(), CharacterPhase::sleeping);
    QCOMPARE(f.model.pindle().basePose(), f.model.sleepingPose());
}

void LivingNotchModelTest::onePaperComingOutStartlesOnce_data()
{
    using Segment = LivingNotchModel::Segment;
    using S = LivingNotchStage;
    QTest::addColumn<std::vector<Segment>>("segments");
    QTest::addColumn<QList<CharacterPhase>>("phases");
    const PoseCurve e = PoseCurve::easeOut();
    const LivingNotchStep open{peekFrame, 0.3, e, {}};
    const LivingNotchStep out{outFrame, 0.5, e, {}};
    const LivingNotchStep outAtOnce{outFrame, 0, PoseCurve::instant(), {}};
    const LivingNotchStep in{peekFrame, 0.2, e, {}};
    const LivingNotchStep close{restingFrame, 0.2, e, {}};
    using P = CharacterPhase;

    QTest::newRow("none") << std::vector<Segment>{} << QList<P>{};
    // The step of 0.5 that brings the paper out becomes two: 0.15 startled and 0.35 reading. With
    // the 0.3 of opening that makes three phases from two steps.
    QTest::newRow("dispense") << std::vector<Segment>{{{open, out}, S::dispensed}}
                              << QList<P>{P::emerging, P::startled, P::reading};
    // The paper stays out: no second beat.
    QTest::newRow("out twice") << std::vector<Segment>{{{open, out}, S::dispensed}, {{out}, S::dispensed}}
                               << QList<P>{P::emerging, P::startled, P::reading, P::reading};
    // A step of no length has no room for a startle, and the step after it finds the paper already
    // out, so both read.
    QTest::newRow("instant paper") << std::vector<Segment>{{{open, outAtOnce, out}, S::dispensed}}
                                   << QList<P>{P::emerging, P::reading, P::reading};
    // Out, in, out again: each coming out is a new surprise.
    QTest::newRow("again") << std::vector<Segment>{{{out, in, out}, S::dispensed}}
                           << QList<P>{P::startled, P::reading, P::emerging, P::startled, P::reading};
    // Going to rest, every step heads back into the pocket; then it sleeps.
    QTest::newRow("to rest") << std::vector<Segment>{{{in, close}, S::resting}}
                             << QList<P>{P::entering, P::entering, P::sleeping};
}

void LivingNotchModelTest::onePaperComingOutStartlesOnce()
{
    QFETCH(std::vector<LivingNotchModel::Segment>, segments);
    QFETCH(QList<CharacterPhase>, phases);
    Fixture f;
    const std::vector<ChoreographyStep> track = f.model.mascotKeyframes(segments);
    QList<CharacterPhase> got;
    double total = 0;
    for (const ChoreographyStep& s : track) {
        got.append(s.phase);
        total += s.duration;
        QVERIFY(!s.arc);
        QVERIFY(!s.paper);
    }
    QCOMPARE(got, phases);
    double notchTotal = 0;
    for (const auto& segment : segments)
        for (const LivingNotchStep& s : segment.steps)
            notchTotal += s.duration;
    // Splitting a step must not change the time it takes, or the mascot would end before or after
    // the notch. For the dispense row both sums are 0.8.
    QVERIFY(near(total, notchTotal));
    for (std::size_t i = 0; i < track.size(); ++i) {
        if (track[i].phase != CharacterPhase::startled)
            continue;
        // The index i + 1 stays in the list: the phase check above returns on a mismatch, and in
        // each expected list a startled step is followed by a reading one.
        QVERIFY(near(track[i].duration + track[i + 1].duration, 0.5));
        QVERIFY(near(track[i].duration, 0.15));
        QCOMPARE(track[i].pose.eyeSize, 1.3);
        QCOMPARE(track[i].pose.browTilt, 12.0);
    }
}

void LivingNotchModelTest::catchOnAnOpenPocketHoldsForTheMascotsCatch()
{
    Fixture f;
    f.model.setPlaysAnimationPack(true);
    // jump() puts the notch at the peek without playing, so the catch finds an open pocket and has
    // no frame to move to.
    f.model.notch().jump(LivingNotchStage::peek, peekFrame);
    f.model.setCatching(true);
    f.model.catchDrop();
    QVERIFY(!f.model.isCatching());
    QCOMPARE(f.mascotPhases(), (QList<CharacterPhase>{CharacterPhase::impact, CharacterPhase::recovering,
                                                      CharacterPhase::celebrating, CharacterPhase::celebrating}));
    const double played = f.runNotch();
    // 0.07 + 0.3 + 2 × 0.1: the notch only holds its frame that long.
    QVERIFY2(played >= 0.57 - 1e-9 && played < 0.57 + 1.0 / 60, qPrintable(QString::number(played)));
    QCOMPARE(f.model.notch().frame(), peekFrame);
    QCOMPARE(f.settled, QList<LivingNotchStage>{LivingNotchStage::peek});

    // From a closed pocket the catch opens it first, in the same time.
    Fixture closed;
    closed.model.setPlaysAnimationPack(true);
    closed.model.catchDrop();
    QVERIFY(closed.model.notch().isPlaying());
    const double opening = closed.runNotch();
    QVERIFY(opening >= 0.57 - 1e-9 && opening < 0.57 + 1.0 / 60);
    QCOMPARE(closed.model.notch().frame().pocket, 1.0);
    QCOMPARE(closed.model.notch().stage(), LivingNotchStage::peek);

    // Without the pack: a beat and a release at the peek frame.
    Fixture plain;
    plain.model.catchDrop();
    QCOMPARE(plain.mascotPhases(), (QList<CharacterPhase>{CharacterPhase::approving, CharacterPhase::emerging}));
    const double beat = plain.runNotch();
    QVERIFY(beat >= 0.5 - 1e-9 && beat < 0.5 + 1.0 / 60);
    QCOMPARE(plain.model.notch().frame(), peekFrame);
}

void LivingNotchModelTest::catchWithReducedMotionKeepsOnePlace()
{
    Fixture f;
    f.model.setPlaysAnimationPack(true);
    f.model.setReduceMotion(true);
    f.model.catchDrop();
    const auto& segments = f.model.pindle().player()->timeline.segments;
    QCOMPARE(segments.size(), std::size_t(4));
    // The four beats remain but none may move, turn, stretch or bend the mascot; −100 is the
    // rotation of the peek pose.
    for (const PoseTimeline::Segment& s : segments) {
        QCOMPARE(s.to.offset, segments.front().to.offset);
        QCOMPARE(s.to.rotation, -100.0);
        QCOMPARE(s.to.stretch, 1.0);
        QCOMPARE(s.to.bend, 0.0);
    }
}

void LivingNotchModelTest::packFallsBackWhenNothingWouldMove_data()
{
    QTest::addColumn<LivingNotchFrame>("from");
    QTest::addColumn<LivingNotchStage>("fromStage");
    QTest::addColumn<LivingNotchStage>("target");
    QTest::addColumn<bool>("catching");
    QTest::addColumn<bool>("packed");
    using S = LivingNotchStage;
    QTest::newRow("rest from tip") << peekFrame << S::peek << S::resting << false << false;
    QTest::newRow("rest from paper") << outFrame << S::dispensed << S::resting << false << true;
    QTest::newRow("dispense when out") << outFrame << S::dispensed << S::dispensed << false << false;
    // With the paper 0.9 out there is still a tenth to travel, enough for the pack; fully out, in
    // the row above, leaves nothing.
    QTest::newRow("dispense nearly out") << LivingNotchFrame{1, 0.9, 1, 0} << S::dispensed << S::dispensed << false
                                         << true;
    QTest::newRow("peek not catching") << restingFrame << S::resting << S::peek << false << false;
    // Same frames as the row above: the catching flag alone decides whether this peek uses the
    // pack.
    QTest::newRow("peek catching") << restingFrame << S::resting << S::peek << true << true;
}

void LivingNotchModelTest::packFallsBackWhenNothingWouldMove()
{
    QFETCH(LivingNotchFrame, from);
    QFETCH(LivingNotchStage, fromStage);
    QFETCH(LivingNotchStage, target);
    QFETCH(bool, catching);
    QFETCH(bool, packed);
    Fixture f;
    f.model.setPlaysAnimationPack(true);
    f.model.notch().jump(fromStage, from);
    f.model.setCatching(catching);
    QCOMPARE(f.model.packSequence(target).has_value(), packed);

    // The plain path plays exactly the notch's own steps.
    f.model.show(target);
    const std::vector<LivingNotchStep> plain =
        LivingNotchStep::makeSteps(target, LivingNotchTiming::standard(), false, from, 0);
    LivingNotchTimeline expected(plain, from);
    // Packed rows play the pack's own steps, so the plain end frame is no measure for them; with
    // no steps at all there is nothing to run.
    if (!packed && !plain.empty()) {
        f.runNotch();
        QCOMPARE(f.model.notch().frame(), expected.sample(expected.duration));
    }
    // The stage is the one asked for as soon as show() returns: the packed rows get here without a
    // single tick.
    QCOMPARE(f.model.notch().stage(), target);
}

void LivingNotchModelTest::curiousPeekGoesAroundItsStates()
{
    using P = LivingNotchModel::CuriousPart;
    Fixture f;
    f.model.setPlaysCuriousPeek(true);
    f.model.show(LivingNotchStage::peek);
    QCOMPARE(f.curious(), int(P::emerging));
    // The pointer comes in while it is still emerging: playful once it is out.
    f.model.pointerMoved(true, {200, 40});
    // The pointer's visit is held as pending while the mascot emerges and is used up when the
    // playful part begins, as the check after it shows.
    QVERIFY(f.model.playfulPending());
    f.runNotch(5, [&] { return f.curious() != int(P::emerging); });
    QCOMPARE(f.curious(), int(P::playful));
    QVERIFY(!f.model.playfulPending());
    f.runNotch();
    QCOMPARE(f.curious(), int(P::curious));
    // Leaving and coming back starts the playful part again. From the curious part it starts at
    // once, with no wait for another part to end.
    f.model.pointerMoved(false, {200, 40});
    f.model.pointerMoved(true, {200, 40});
    QCOMPARE(f.curious(), int(P::playful));
    f.runNotch();
    QCOMPARE(f.curious(), int(P::curious));

    // Peek again while peeking: the plain peek from the present frame.
    const int settledBefore = f.settled.size();
    f.model.show(LivingNotchStage::peek);
    f.runNotch();
    QCOMPARE(f.settled.size(), settledBefore + 1);

    f.model.show(LivingNotchStage::resting);
    QCOMPARE(f.curious(), int(P::retreating));
    // A copy, not a reference, so that it still holds the old timeline if the second request were
    // to replace the player.
    const auto retreat = f.model.pindle().player()->timeline;
    f.model.show(LivingNotchStage::resting); // changes nothing
    QCOMPARE(f.model.pindle().player()->timeline, retreat);
    QCOMPARE(f.curious(), int(P::retreating));
    f.runNotch();
    QCOMPARE(f.curious(), -1);
    QCOMPARE(f.model.notch().frame(), restingFrame);
    QCOMPARE(f.model.pindle().basePose(), f.model.sleepingPose());
    QCOMPARE(f.settled.last(), LivingNotchStage::resting);
}

void LivingNotchModelTest::hasNotchResetsOnEveryAssignment()
{
    Fixture f;
    QSignalSpy changed(&f.model, &LivingNotchModel::hasNotchChanged);
    f.model.show(LivingNotchStage::dispensed);
    f.runNotch(0.2);
    f.model.setCatching(true);
    // The value is the one it already had, so no signal goes out, yet everything is reset: play
    // stops, stage and frame go to rest, catching ends and the mascot sleeps.
    f.model.setHasNotch(true);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!f.model.notch().isPlaying());
    QCOMPARE(f.model.notch().frame(), restingFrame);
    QCOMPARE(f.model.notch().stage(), LivingNotchStage::resting);
    QVERIFY(!f.model.isCatching());
    QCOMPARE(f.model.pindle().pose(), f.model.sleepingPose());
    QVERIFY(!f.model.pindle().player());
}

void LivingNotchModelTest::opennessOvershootsOpeningButNotClosing()
{
    Fixture f;
    int settles = 0;
    f.model.onOpennessSettled = [&] { ++settles; };
    f.model.setRestsOpen(true);
    QVERIFY(f.opennessClock.isRunning());
    double highest = 0;
    double t = 0;
    f.opennessClock.tick(t);
    while (f.opennessClock.isRunning() && t < 2) {
        f.opennessClock.tick(t += 1.0 / 120);
        highest = std::max(highest, f.model.openness());
    }
    QVERIFY(highest > 1);
    // Opening takes 0.54 seconds. The margin of 1/60 is there because the move can end only on a
    // tick, and ticks come every 1/120.
    QVERIFY(t >= 0.54 - 1e-9 && t < 0.54 + 1.0 / 60);
    QCOMPARE(f.model.openness(), 1.0);
    QCOMPARE(settles, 1);
    QVERIFY(!f.model.opennessMove());

    f.model.setRestsOpen(true); // the same value: nothing moves
    QVERIFY(!f.opennessClock.isRunning());

    f.model.setRestsOpen(false);
    double lowest = 1;
    // A new move takes its start from its first tick, so time can run on from the opening and the
    // duration is measured from here.
    f.opennessClock.tick(t);
    const double start = t;
    while (f.opennessClock.isRunning() && t < 4) {
        f.opennessClock.tick(t += 1.0 / 120);
        lowest = std::min(lowest, f.model.openness());
    }
    // Exactly 0 says two things: the openness got there, and it did not swing below, as it swings
    // above 1 when opening.
    QCOMPARE(lowest, 0.0);
    QVERIFY(t - start >= 0.34 - 1e-9 && t - start < 0.34 + 1.0 / 60);
    QCOMPARE(settles, 2);
}

void LivingNotchModelTest::theFirstFrameAfterARequestAlreadyMoves_data()
{
    QTest::addColumn<bool>("clocksTellTheTime");
    QTest::addColumn<double>("playedByTheFirstFrame");

    QTest::newRow("clocks that tell the time") << true << 1.0 / 60;
    QTest::newRow("clocks that cannot: the first frame only starts") << false << 0.0;
}

void LivingNotchModelTest::theFirstFrameAfterARequestAlreadyMoves()
{
    QFETCH(bool, clocksTellTheTime);
    QFETCH(double, playedByTheFirstFrame);
    Fixture f;
    double now = 100;
    if (clocksTellTheTime) {
        // With a time source the model can tell that the request was made at 100, so the tick at
        // 100 + 1/60 plays a sixtieth of a second. Without one, the first tick becomes the start
        // and plays 0.
        for (ManualFrameClock* clock : {&f.notchClock, &f.pindleClock, &f.opennessClock})
            clock->time = [&now] { return now; };
    }
    // Asked for between two frames; the next frame comes one frame later.
    f.model.show(LivingNotchStage::peek);
    f.model.setRestsOpen(true);
    QCOMPARE(f.model.notch().frame().pocket, 0.0);
    now += 1.0 / 60;
    f.notchClock.tick(now);
    f.opennessClock.tick(now);
    QVERIFY(near(f.model.notch().time(), playedByTheFirstFrame));
    QCOMPARE(f.model.notch().frame().pocket > 0, playedByTheFirstFrame > 0);
    QCOMPARE(f.model.openness() > 0, playedByTheFirstFrame > 0);
}

void LivingNotchModelTest::reducedMotionFadesWithThePocket()
{
    Fixture f;
    f.model.setReduceMotion(true);
    for (double pocket : {0.0, 0.25, 0.5, 1.0}) {
        // The pose stays at the peek spot whatever the pocket's opening, and opacity takes the
        // pocket's value: 0.25 open is 0.25 visible.
        const CharacterPose pose = f.model.keyframePose(LivingNotchStage::peek, {pocket, 0, 1, 0});
        QCOMPARE(pose.offset, f.model.peekPose(0).offset);
        QCOMPARE(pose.opacity, pocket);
    }
    // Asleep, it is put at the peek spot, unseen, before the track starts,
    // and appears only as the pocket opens.
    f.model.show(LivingNotchStage::peek);
    // If the track started at the sleeping spot, the mascot would slide from there to the peek
    // spot, the very motion to be left out.
    QCOMPARE(f.model.pindle().player()->timeline.startPose.offset, f.model.peekPose(0).offset);
    QCOMPARE(f.model.pindle().pose().opacity, 0.0);
    f.runNotch(0.1);
    const double halfWay = f.model.pindle().pose().opacity;
    QVERIFY2(halfWay > 0 && halfWay < 1, qPrintable(QString::number(halfWay)));
    f.runNotch();
    QCOMPARE(f.model.pindle().basePose().offset, f.model.peekPose(0).offset);
    QCOMPARE(f.model.pindle().basePose().opacity, 1.0);
}

void LivingNotchModelTest::goingAwayStopsEveryClock()
{
    // The display's clocks belong to the surface and may outlive the model.
    ManualFrameClock notchClock;
    ManualFrameClock pindleClock;
    ManualFrameClock opennessClock;
    testing::FakeScheduler scheduler;
    // Made by hand instead of through Fixture, so that the model can be destroyed while the clocks
    // live on.
    auto model = std::make_unique<LivingNotchModel>(notchClock, pindleClock, opennessClock, scheduler);
    model->setPlaysCuriousPeek(true);
    model->show(LivingNotchStage::peek);
    model->setRestsOpen(true);
    model->pointerMoved(true, {100, 20});
    // All three have to be running first, or the checks after the reset would pass without showing
    // anything.
    QVERIFY(notchClock.isRunning() && pindleClock.isRunning() && opennessClock.isRunning());
    model.reset();
    QVERIFY(!notchClock.isRunning());
    QVERIFY(!pindleClock.isRunning());
    QVERIFY(!opennessClock.isRunning());
    // A late frame finds nothing to call.
    QVERIFY(!notchClock.onFrame && !opennessClock.onFrame);
}

QTEST_GUILESS_MAIN(LivingNotchModelTest)
#include "tst_living_notch_model.moc"
