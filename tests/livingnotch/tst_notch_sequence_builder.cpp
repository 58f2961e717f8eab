/*
 * Checks the choreography that moves a mascot and a notch together, kept as two step lists,
 * b.mascot and b.notch, that should last equally long. The first tests cover the padding and
 * makeSteps(), which plans the notch's steps from its present frame; later ones run whole scenes.
 * notchPeek(), notchDispense() and notchRest() return a finished builder, while the curious
 * functions append to one passed in. The builder's current frame carries the notch's state from
 * one append to the next. Everything is judged on returned values, so no window is opened.
 */
#include "livingnotch/notch_sequence_builder.h"
#include "livingnotch/rotated_unit_vector.h"

#include <QtTest>

#include <cmath>

using namespace pindle;
namespace CC = pindle::CharacterChoreography;

// QFETCH carries these types through QVariant, which needs them registered. The macro specialises
// a Qt template, so it stands at global scope with full names.
Q_DECLARE_METATYPE(pindle::LivingNotchStage)
Q_DECLARE_METATYPE(pindle::LivingNotchFrame)

namespace {

// The tables below write these timings out as numbers such as 0.34 and 0.52, so a change to the
// standard timing must be made there too.
const LivingNotchTiming& NT = LivingNotchTiming::standard();
// The order of the values matters: the second is read back as paper in peek() and the fourth as
// width in dispense().
const LivingNotchFrame restingFrame{0, 0, 1, 0};

// These numbers feed the literals further down: 32 and 90 give the peek point its height, 32 − 5 −
// 90 = −63, which rest() writes out by hand.
ChoreographyContext context(bool reduceMotion)
{
    ChoreographyContext c;
    c.reduceMotion = reduceMotion;
    c.geometry.hasNotch = true;
    c.geometry.topInset = 32;
    c.geometry.restDepth = 90;
    return c;
}

CharacterPose at(Vector2 offset, double eyeOpenness = 1)
{
    CharacterPose p;
    p.offset = offset;
    p.eyeOpenness = eyeOpenness;
    return p;
}

// Only the duration matters here: the pose is the default one and the curve is instant, so the
// step just takes up time.
ChoreographyStep hold(double duration)
{
    return {CharacterPhase::idling, CharacterPose{}, duration, PoseCurve::instant(), std::nullopt, std::nullopt};
}

// Summed decimal durations rarely match to the last bit, hence a tolerance. It is 1e-9 s, which
// the two rows of balancing_data() straddle.
bool balanced(const NotchSequenceBuilder& b)
{
    return std::abs(b.mascotLength() - b.notchLength()) <= 1e-9;
}

} // namespace

class TestNotchSequenceBuilder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void balancing_data();
    void balancing();
    void appendingNothingStillBalances();
    void makeSteps_data();
    void makeSteps();
    void rotatedUnitVectorTurnsIntoTheMascotsFrame();
    void peek();
    void dispense_data();
    void dispense();
    void rest();
    void curious();
    void gazeDirection();
};

void TestNotchSequenceBuilder::balancing_data()
{
    QTest::addColumn<double>("extra");
    QTest::addColumn<bool>("padded");
    QTest::newRow("5e-10 s: nothing") << 5e-10 << false;
    QTest::newRow("2e-9 s: an instant step") << 2e-9 << true;
}

void TestNotchSequenceBuilder::balancing()
{
    QFETCH(double, extra);
    QFETCH(bool, padded);
    NotchSequenceBuilder b;
    b.mascot.push_back(hold(0.5));
    b.notch.push_back({restingFrame, 0.5 + extra, PoseCurve::easeIn(), std::nullopt});
    // A pose unlike the default one, so a match below proves that the padding step took the pose
    // passed in.
    CharacterPose p;
    p.rotation = 9;
    b.padCharacterTrack(CharacterPhase::entering, p);
    QCOMPARE(b.mascot.size(), std::size_t(padded ? 2 : 1));
    if (padded) {
        QCOMPARE(b.mascot.back().curve, PoseCurve::instant());
        QCOMPARE(b.mascot.back().pose, p);
        // Not compared with extra itself: 0.5 + 2e-9 rounds by up to about 5e-17, some 3e-8 of the
        // gap, while QCOMPARE allows doubles to differ by only about one part in 1e12.
        QCOMPARE(b.mascot.back().duration, (0.5 + extra) - 0.5);
    }
    // And the other way round.
    NotchSequenceBuilder n;
    n.mascot.push_back(hold(0.5 + extra));
    n.notch.push_back({restingFrame, 0.5, PoseCurve::easeIn(), std::nullopt});
    // Differs from the frame of the step already in the track, so the padding must come from
    // current and not from the last step.
    n.current = {1, 0, 1, 0};
    n.padNotchTrack();
    QCOMPARE(n.notch.size(), std::size_t(padded ? 2 : 1));
    if (padded)
        QCOMPARE(n.notch.back().frame, n.current);
}

// The notch track starts 0.3 s behind the mascot's. Even with no steps to append, one holding step
// fills the gap, the call returns 0.3, and current stays as it was.
void TestNotchSequenceBuilder::appendingNothingStillBalances()
{
    NotchSequenceBuilder b;
    b.current = {1, paperTip, 1, 0};
    b.mascot.push_back(hold(0.3));
    QCOMPARE(b.appendNotchSteps({}), 0.3);
    QCOMPARE(b.current, (LivingNotchFrame{1, paperTip, 1, 0}));
    QCOMPARE(b.notch.size(), std::size_t(1));
}

void TestNotchSequenceBuilder::makeSteps_data()
{
    QTest::addColumn<LivingNotchStage>("stage");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<LivingNotchFrame>("current");
    QTest::addColumn<double>("widening");
    // frames and durations run in parallel, one entry for each expected step. A step of zero
    // length still counts and needs its own 0.
    QTest::addColumn<QList<LivingNotchFrame>>("frames");
    QTest::addColumn<QList<double>>("durations");
    QTest::addColumn<int>("cueCount");
    const LivingNotchFrame out{1, 1, 1, 0};
    QTest::newRow("rest to peek") << LivingNotchStage::peek << false << restingFrame << 0.0
                                  << QList<LivingNotchFrame>{{1, paperTip, 1, 0}} << QList<double>{0.34} << 1;
    // Widening does not reach the frame here: the width stays 0. What changes is the paper, which
    // stays in at 0 where the row above shows its tip.
    QTest::newRow("rest to peek, widened") << LivingNotchStage::peek << false << restingFrame << 12.0
                                           << QList<LivingNotchFrame>{{1, 0, 1, 0}} << QList<double>{0.34} << 1;
    // The paper is already out, so nothing moves, but one step of zero length remains to carry the
    // delivery cue.
    QTest::newRow("out to dispensed") << LivingNotchStage::dispensed << false << out << 0.0
                                      << QList<LivingNotchFrame>{out} << QList<double>{0} << 1;
    // The 0.52 s move has no cue of its own. The one cue sits on the zero-length step after it, so
    // delivery is reported once the paper has arrived.
    QTest::newRow("peek to dispensed") << LivingNotchStage::dispensed << false << LivingNotchFrame{1, paperTip, 1, 0}
                                       << 0.0 << QList<LivingNotchFrame>{out, out} << QList<double>{0.52, 0} << 1;
    QTest::newRow("rest to rest") << LivingNotchStage::resting << false << restingFrame << 0.0
                                  << QList<LivingNotchFrame>{restingFrame} << QList<double>{0.24} << 1;
    // The paper goes in first, in 0.26 s, and only then does the pocket close, in 0.24 s.
    QTest::newRow("out to rest") << LivingNotchStage::resting << false << out << 0.0
                                 << QList<LivingNotchFrame>{{1, 0, 1, 0}, restingFrame} << QList<double>{0.26, 0.24}
                                 << 1;
    // With reduced motion the paper does not travel: the third value drops to 0 while the paper is
    // still out, a zero-length step puts the paper at 0 and the third value back to 1, and then
    // the pocket closes.
    QTest::newRow("out to rest, reduced")
        << LivingNotchStage::resting << true << out << 0.0
        << QList<LivingNotchFrame>{{1, 1, 0, 0}, {1, 0, 1, 0}, restingFrame} << QList<double>{0.2, 0, 0.2} << 1;
    // The width is held at 30 until the paper is in, then shrinks to 0 in 0.2 s. The pocket was
    // open all along, so no cue is expected.
    QTest::newRow("widened out to peek") << LivingNotchStage::peek << false << LivingNotchFrame{1, 1, 1, 30} << 30.0
                                         << QList<LivingNotchFrame>{{1, 0, 1, 30}, {1, 0, 1, 0}}
                                         << QList<double>{0.26, 0.2} << 0;
    // The pocket opens straight to its full extra width of 30, so the paper comes out at a width
    // that no longer changes.
    QTest::newRow("rest to dispensed, widened")
        << LivingNotchStage::dispensed << false << restingFrame << 30.0
        << QList<LivingNotchFrame>{{1, 0, 1, 30}, {1, 1, 1, 30}, {1, 1, 1, 30}} << QList<double>{0.34, 0.52, 0} << 2;
}

void TestNotchSequenceBuilder::makeSteps()
{
    QFETCH(LivingNotchStage, stage);
    QFETCH(bool, reduceMotion);
    QFETCH(LivingNotchFrame, current);
    QFETCH(double, widening);
    QFETCH(QList<LivingNotchFrame>, frames);
    QFETCH(QList<double>, durations);
    QFETCH(int, cueCount);
    const auto steps = LivingNotchStep::makeSteps(stage, NT, reduceMotion, current, widening);
    // QCOMPARE leaves the function on a mismatch, so the loop below cannot index past the end of
    // steps.
    QCOMPARE(int(steps.size()), frames.size());
    int cues = 0;
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(steps[std::size_t(i)].frame, frames[i]);
        QCOMPARE(steps[std::size_t(i)].duration, durations[i]);
        cues += steps[std::size_t(i)].cue ? 1 : 0;
    }
    QCOMPARE(cues, cueCount);
    // Holds for both rows that go from rest to peek: widening changes the paper, not the spring or
    // the opening cue.
    if (stage == LivingNotchStage::peek && !reduceMotion && current == restingFrame) {
        QCOMPARE(steps[0].curve, PoseCurve::spring(0.15));
        QCOMPARE(steps[0].cue, std::optional(LivingNotchCue::pocketOpens));
    }
    if (stage == LivingNotchStage::dispensed)
        QCOMPARE(steps.back().cue, std::optional(LivingNotchCue::paperDelivered));
    // The stage is named peek, so a near miss must give nothing and not the closest stage.
    QCOMPARE(caseNamed<LivingNotchStage>(QStringLiteral("peeking")), std::nullopt);
}

void TestNotchSequenceBuilder::rotatedUnitVectorTurnsIntoTheMascotsFrame()
{
    // (1, 5) has length √26, so its unit vector is about (0.196, 0.981). Passing −100 turns it by
    // +100 degrees: x = 0.196 · −0.174 − 0.981 · 0.985 ≈ −0.9997. The opposite sign would give a
    // positive x.
    const Vector2 v = rotatedUnitVector(1, 5, -100);
    QVERIFY(std::abs(v.x - -0.9997386613521948) < 1e-15);
    QVERIFY(std::abs(v.y - 0.02286064298573809) < 1e-15);
    // A zero vector has no direction. Dividing by its length would give NaN, so zero must come
    // back.
    const Vector2 zero = rotatedUnitVector(0, 0, 30);
    QCOMPARE(zero, (Vector2{0, 0}));
}

void TestNotchSequenceBuilder::peek()
{
    const ChoreographyContext c = context(false);
    // Any widening, even 2, keeps the paper fully in during a peek; with 0 the tip shows.
    const NotchSequenceBuilder widened = CC::notchPeek(CharacterPose{}, c, NT, restingFrame, 2);
    QCOMPARE(widened.notch.front().frame.paper, 0.0);
    const NotchSequenceBuilder tip = CC::notchPeek(CharacterPose{}, c, NT, restingFrame, 0);
    QCOMPARE(tip.notch.front().frame.paper, paperTip);
    QCOMPARE(tip.mascot.front().phase, CharacterPhase::tracking);
    // The mascot moves with the same duration and spring as the opening pocket, so the two arrive
    // together.
    QCOMPARE(tip.mascot.front().duration, NT.pocketOpen);
    QCOMPARE(tip.mascot.front().curve, PoseCurve::spring(NT.pocketOpenBounce));
    QVERIFY(balanced(tip));
    // K: (0 − (185 + 20)/2 − 20, 32 − 5 − 90).
    QCOMPARE(CC::peekPoint(c), (Vector2{-122.5, -63}));

    const ChoreographyContext reduced = context(true);
    // With reduced motion the first step depends on where the mascot stands. At the peek point it
    // goes straight to tracking; anywhere else it first fades to opacity 0 instead of travelling.
    const NotchSequenceBuilder there = CC::notchPeek(at(CC::peekPoint(reduced)), reduced, NT, restingFrame, 0);
    QCOMPARE(there.mascot.front().phase, CharacterPhase::tracking);
    const NotchSequenceBuilder away = CC::notchPeek(CharacterPose{}, reduced, NT, restingFrame, 0);
    QCOMPARE(away.mascot.front().phase, CharacterPhase::stirring);
    QCOMPARE(away.mascot.front().pose.opacity, 0.0);
    QVERIFY(balanced(away));
}

void TestNotchSequenceBuilder::dispense_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<double>("paperWidth");
    QTest::addColumn<double>("widening");
    QTest::newRow("fits") << false << 150.0 << 0.0;
    // The pocket is 185 + 20 = 205 wide and the paper needs 24 beyond its own width, so 300 widens
    // it by 119. For 150 the same sum is −31, and the widening stays 0.
    QTest::newRow("wide paper widens the pocket") << false << 300.0 << 300 + 24 - 205.0;
    QTest::newRow("reduced") << true << 150.0 << 0.0;
}

void TestNotchSequenceBuilder::dispense()
{
    QFETCH(bool, reduceMotion);
    QFETCH(double, paperWidth);
    QFETCH(double, widening);
    const ChoreographyContext c = context(reduceMotion);
    const NotchSequenceBuilder b =
        CC::notchDispense(PaperMode::clipboard, true, CharacterPose{}, c, NT, restingFrame, paperWidth);
    QVERIFY(balanced(b));
    QCOMPARE(b.notch.back().frame.width, widening);
    QCOMPARE(b.current, (LivingNotchFrame{1, 1, 1, widening}));
    // The mascot ends half a paper width to the left of the peek point: −122.5 − 75 = −197.5 for
    // paper 150 wide. The widening plays no part in this.
    const Vector2 D{CC::peekPoint(c).x - paperWidth / 2, CC::peekPoint(c).y};
    QCOMPARE(b.mascot.back().pose.offset, D);
    QCOMPARE(b.mascot.back().phase, CharacterPhase::reading);
    // The mascot strains while the paper comes out.
    bool strained = false;
    for (const auto& s : b.mascot)
        strained = strained || s.phase == CharacterPhase::straining;
    QVERIFY(strained);
    if (!reduceMotion)
        QCOMPARE(b.mascot.front().phase, CharacterPhase::noticing);
}

void TestNotchSequenceBuilder::rest()
{
    const ChoreographyContext c = context(false);
    const ChoreographyTiming& T = c.timing;
    // Paper in: no withdrawal, only the closing step.
    const NotchSequenceBuilder in = CC::notchRest(CharacterPose{}, c, NT, {1, 0.02, 1, 0});
    int moves = 0;
    for (const auto& s : in.notch)
        moves += s.curve == PoseCurve::instant() ? 0 : 1; // holds that wait for the mascot are instant
    QCOMPARE(moves, 1);
    QCOMPARE(in.notch.back().cue, std::optional(LivingNotchCue::pocketCloses));
    QCOMPARE(in.notch.back().frame, restingFrame);
    QVERIFY(balanced(in));

    // Fully out (progress 1.4) but drowsy eyes: straight in.
    const double kx = CC::peekPoint(c).x;
    // 1.4 · −122.5 = −171.5, beyond the peek point. With the eyes at 0.2 the walk home is skipped
    // and the first step is already the entering one, at 0.6 of the usual slip.
    const NotchSequenceBuilder drowsy = CC::notchRest(at({1.4 * kx, -63}, 0.2), c, NT, {1, paperTip, 1, 0});
    QCOMPARE(drowsy.mascot.front().phase, CharacterPhase::entering);
    QCOMPARE(drowsy.mascot.front().duration, 0.6 * T.sleepySlip);
    QVERIFY(balanced(drowsy));

    // The same way home with open eyes, since at() leaves them at 1, and with the paper out, so
    // the notch has to withdraw it before closing.
    const NotchSequenceBuilder awake = CC::notchRest(at({kx, -63}), c, NT, {1, 1, 1, 0});
    QCOMPARE(awake.mascot.front().phase, CharacterPhase::headingHome);
    QCOMPARE(awake.notch.size(), std::size_t(3)); // withdraw, hold, close
    QCOMPARE(awake.mascot.back().phase, CharacterPhase::sleeping);
    QVERIFY(balanced(awake));

    const NotchSequenceBuilder reduced = CC::notchRest(at({kx, -63}), context(true), NT, {1, 1, 1, 0});
    QCOMPARE(reduced.mascot.front().phase, CharacterPhase::drowsy);
    QVERIFY(balanced(reduced));
}

void TestNotchSequenceBuilder::curious()
{
    const ChoreographyContext c = context(false);
    NotchSequenceBuilder b;
    b.current = restingFrame;
    CC::appendCuriousPeek(b, CC::sleepingPose(c.geometry), c, 0);
    QCOMPARE(b.mascot.front().phase, CharacterPhase::stirring);
    // The notch's first step lasts as long as the mascot takes to notice, so the pocket waits for
    // it.
    QCOMPARE(b.notch.front().duration, c.timing.curiousNotice);
    QCOMPARE(b.mascot.back().pose, CC::curiousPose(c));
    // The delight ends in the pose it began with, so a retreat can start from curiousPose() with
    // or without it.
    CC::appendCuriousDelight(b, c);
    QCOMPARE(b.mascot.back().pose, CC::curiousPose(c));

    // With 0 as the last argument the notch gets no steps, so the two tracks are not balanced and
    // only the mascot's ending is checked. With 1 the notch moves too, and they must balance.
    NotchSequenceBuilder closed;
    CC::appendCuriousRetreat(closed, CC::curiousPose(c), c, 0);
    QVERIFY(closed.notch.empty());
    QCOMPARE(closed.mascot.back().phase, CharacterPhase::entering);

    NotchSequenceBuilder open;
    CC::appendCuriousRetreat(open, CC::curiousPose(c), c, 1);
    QCOMPARE(open.mascot.back().phase, CharacterPhase::sleeping);
    QVERIFY(balanced(open));
}

void TestNotchSequenceBuilder::gazeDirection()
{
    CharacterPose p;
    // The eyes sit 30 points above the placement point for an upright mascot.
    QCOMPARE(CC::notchGazeDirection({100, 100}, p, {100.5, 70.4}), std::nullopt);
    const auto right = CC::notchGazeDirection({100, 100}, p, {200, 70});
    QVERIFY(right);
    QCOMPARE(*right, (Vector2{1, 0}));
    // Comparisons with NaN are false, so a test for too short a distance would not catch it by
    // itself.
    QCOMPARE(CC::notchGazeDirection({100, 100}, p, {std::nan(""), 0}), std::nullopt);
}

QTEST_APPLESS_MAIN(TestNotchSequenceBuilder)
#include "tst_notch_sequence_builder.moc"
