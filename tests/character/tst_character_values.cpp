/*
 * Pins down the plain values that character animation is computed from, calling each one directly
 * with numbers worked out by hand. A curve turns elapsed time and duration into a fraction, blend
 * mixes two poses by such a fraction, and adjusted flattens or mirrors a pose. Sway, timing
 * constants and the lookup of enum cases by name or number are checked on their own. Many cases
 * use NaN, infinite, zero or out-of-range input, which must give a defined result and never hang.
 */
#include "character/animation_priority.h"
#include "character/character_phase.h"
#include "character/character_pose.h"
#include "character/choreography_timing.h"
#include "character/pose_curve.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace pindle;

// QFETCH and addColumn pass the curve through Qt's meta-type system. The macro has to stand at
// global scope and before its first use, hence the qualified name.
Q_DECLARE_METATYPE(pindle::PoseCurve)

class TestCharacterValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void curveProgress_data();
    void curveProgress();
    void springWithBounceOvershoots();
    void bezierSearchEndsOnBadInput();
    void poseEquality();
    void blend();
    void adjusted();
    void carrySway();
    void rawValues();
    void timing();
};

void TestCharacterValues::curveProgress_data()
{
    QTest::addColumn<PoseCurve>("curve");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance"); // 0: exactly
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An instant curve has arrived even at a negative time, while the other curves start from 0.
    QTest::newRow("instant before the start") << PoseCurve::instant() << -1.0 << 1.0 << 1.0 << 0.0;
    QTest::newRow("easeIn at 0") << PoseCurve::easeIn() << 0.0 << 1.0 << 0.0 << 0.0;
    // With no time to fill, or less than none, the curve counts as finished instead of dividing by
    // zero.
    QTest::newRow("duration 0") << PoseCurve::easeOut() << 0.5 << 0.0 << 1.0 << 0.0;
    QTest::newRow("negative duration spring") << PoseCurve::spring(0) << 0.5 << -2.0 << 1.0 << 0.0;
    QTest::newRow("easeInOut at half") << PoseCurve::easeInOut() << 0.25 << 0.5 << 0.5 << 1e-9;
    QTest::newRow("easeIn at the end") << PoseCurve::easeIn() << 0.3 << 0.3 << 1.0 << 0.0;
    QTest::newRow("easeOut past the end") << PoseCurve::easeOut() << 5.0 << 0.3 << 1.0 << 0.0;
    QTest::newRow("easeInOut at the end") << PoseCurve::easeInOut() << 1.0 << 1.0 << 1.0 << 0.0;
    // y(t) = 3t² − 2t³ at the t where 1.26t + 0.48t² − 0.74t³ = 0.5.
    QTest::newRow("easeIn at half") << PoseCurve::easeIn() << 0.5 << 1.0 << 0.3153568 << 1e-6;
    QTest::newRow("easeOut at a quarter") << PoseCurve::easeOut() << 0.25 << 1.0 << 0.3781381 << 1e-6;
    // Without bounce the value is 1 - (1 + w)e^-w, with w = 2π · elapsed / duration. At one period
    // this is about 0.9864, and the next row gives the same because only the ratio counts. At two
    // periods w is 4π, hence the 13.566 = 1 + 4π further down.
    QTest::newRow("spring 0 at its period") << PoseCurve::spring(0) << 1.0 << 1.0
                                            << 1 - (1 + 2 * M_PI) * std::exp(-2 * M_PI) << 1e-12;
    QTest::newRow("spring 0 ≈ 0.9864") << PoseCurve::spring(0) << 0.4 << 0.4 << 0.9864 << 1e-4;
    QTest::newRow("negative bounce acts as 0") << PoseCurve::spring(-0.5) << 0.3 << 0.4
                                               << PoseCurve::spring(0).progress(0.3, 0.4) << 0.0;
    QTest::newRow("bounce 1 acts as 0.99") << PoseCurve::spring(1) << 0.37 << 0.5
                                           << PoseCurve::spring(0.99).progress(0.37, 0.5) << 0.0;
    QTest::newRow("bounce 7 acts as 0.99") << PoseCurve::spring(7) << 0.2 << 0.5
                                           << PoseCurve::spring(0.99).progress(0.2, 0.5) << 0.0;
    QTest::newRow("spring past its period keeps moving") << PoseCurve::spring(0) << 2.0 << 1.0
                                                         << 1 - 13.566370614359172 * std::exp(-4 * M_PI) << 1e-12;
    QTest::newRow("NaN duration finishes") << PoseCurve::easeIn() << 0.1 << nan << 1.0 << 0.0;
    QTest::newRow("NaN elapsed finishes") << PoseCurve::spring(0.2) << nan << 1.0 << 1.0 << 0.0;
    // An endless period means the spring never gets going, so it stays at 0. With infinite elapsed
    // time it has arrived.
    QTest::newRow("infinite duration spring never leaves") << PoseCurve::spring(0.3) << 5.0 << inf << 0.0 << 0.0;
    QTest::newRow("infinite elapsed spring arrives") << PoseCurve::spring(0.3) << inf << 1.0 << 1.0 << 0.0;
    QTest::newRow("huge duration Bézier") << PoseCurve::easeInOut() << 1.0 << 1e300 << 0.0 << 1e-12;
}

void TestCharacterValues::curveProgress()
{
    QFETCH(PoseCurve, curve);
    QFETCH(double, elapsed);
    QFETCH(double, duration);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const double value = curve.progress(elapsed, duration);
    // QCOMPARE measures doubles relative to their size, so an expected 0 accepts nothing but 0. A
    // result that is merely very close to 0, as for the huge duration, needs a tolerance above 0.
    // A NaN result fails either branch.
    if (tolerance == 0)
        QCOMPARE(value, expected);
    else
        QVERIFY2(std::abs(value - expected) <= tolerance, qPrintable(QString::number(value, 'g', 17)));
}

void TestCharacterValues::springWithBounceOvershoots()
{
    const PoseCurve spring = PoseCurve::spring(0.3);
    double highest = 0;
    // Samples three periods in steps of 0.01: the spring must pass 1 on the way and be within 1 %
    // of it at the end.
    for (int i = 1; i <= 300; ++i)
        highest = std::max(highest, spring.progress(i / 100.0, 1));
    QVERIFY(highest > 1.01);
    QVERIFY(std::abs(spring.progress(3, 1) - 1) < 0.01);
}

void TestCharacterValues::bezierSearchEndsOnBadInput()
{
    // Every fraction in 0...1 comes back inside 0...1 and in order; the
    // search is bounded (8 + 30 steps), so none of these can hang.
    double last = 0;
    for (int i = 0; i <= 1000; ++i) {
        const double y = PoseCurve::bezierValue(PoseCurve::Kind::easeInOut, i / 1000.0);
        QVERIFY(y >= 0 && y <= 1);
        // The slack allows for the search's own small error between neighbouring fractions.
        QVERIFY(y >= last - 1e-7);
        last = y;
    }
    // The quotient is far below the smallest double and underflows to 0.
    QVERIFY(std::isfinite(PoseCurve::easeIn().progress(1e-300, 1e300)));
}

void TestCharacterValues::poseEquality()
{
    CharacterPose a;
    CharacterPose b;
    QVERIFY(a == b);
    b.blink = 0.01;
    QVERIFY(a != b);
    CharacterPose broken;
    broken.gaze.y = std::numeric_limits<double>::quiet_NaN();
    // NaN never equals itself, so a pose containing one differs even from itself; a check for
    // changes would report it every time.
    QVERIFY(!(broken == broken));
    QVERIFY(CharacterPose::startled() != CharacterPose::held());
    QCOMPARE(CharacterPose::presenting().pointerTracking, 0.0);
    QCOMPARE(CharacterPose::yawning().mouthOpen, 1.0);
}

void TestCharacterValues::blend()
{
    CharacterPose from;
    from.offset = {0.1, 0.7};
    from.rotation = 10;
    CharacterPose to;
    to.offset = {0.3, 0.2};
    to.rotation = 20;
    to.eyeOpenness = 0;
    // With an arc, fraction 1 lands exactly on the target offset.
    const CharacterPose arced = from.blend(to, Vector2{5, -40}, 1);
    QCOMPARE(arced.offset, to.offset);
    // Halfway along the arc: a quarter of each end and half the control point.
    const CharacterPose half = from.blend(to, Vector2{5, -40}, 0.5);
    // The weights are (1 - f)², 2f(1 - f) and f², giving 2.6 for x and -19.775 for y.
    QCOMPARE(half.offset.x, 0.25 * 0.1 + 0.5 * 5 + 0.25 * 0.3);
    QCOMPARE(half.offset.y, 0.25 * 0.7 + 0.5 * -40 + 0.25 * 0.2);
    // Fractions outside 0...1 extrapolate.
    const CharacterPose over = from.blend(to, std::nullopt, 1.5);
    // 10 + 1.5 · 10 is 25, and the eyes go from 1 to 1 - 1.5 = -0.5. Nothing is clamped, so a
    // spring's overshoot carries through to the pose.
    QCOMPARE(over.rotation, 25.0);
    QCOMPARE(over.eyeOpenness, -0.5);
}

void TestCharacterValues::adjusted()
{
    CharacterPose p;
    p.offset = {3, 4};
    p.rotation = 6;
    p.scale = 0.8;
    p.bend = 0.3;
    p.gaze = {0.5, 0.2};
    p.browTilt = 7;
    // The first argument flattens the body, the second mirrors. Mirroring negates the x values,
    // rotation and bend, but leaves brow tilt and everything vertical alone.
    const CharacterPose mirrored = p.adjusted(false, true);
    QCOMPARE(mirrored.offset, (Vector2{-3, 4}));
    QCOMPARE(mirrored.rotation, -6.0);
    QCOMPARE(mirrored.bend, -0.3);
    QCOMPARE(mirrored.gaze, (Vector2{-0.5, 0.2}));
    QCOMPARE(mirrored.browTilt, 7.0);
    QCOMPARE(mirrored.scale, 0.8);
    const CharacterPose both = p.adjusted(true, true);
    QCOMPARE(both.offset, (Vector2{0, 0}));
    QCOMPARE(both.rotation, 0.0);
    QCOMPARE(both.scale, 1.0);
    // Flattening spares the gaze, which is still mirrored.
    QCOMPARE(both.gaze, (Vector2{-0.5, 0.2}));
}

void TestCharacterValues::carrySway()
{
    const CarrySway target = CarrySway::target({2000, -2000});
    // A lean of one degree per 100 of speed would give 20 here; it is capped at 10. The look
    // follows the sign of each axis and is capped at 0.7.
    QCOMPARE(target.rotation, 10.0);
    QCOMPARE(target.bend, -0.3);
    QCOMPARE(target.look, (Vector2{0.7, -0.7}));

    CarrySway small{0.005, 0.0005, {0.0005, 0.0005}};
    small.update({0, 0}, 0.016);
    // At zero velocity a tiny remainder snaps to exactly zero in a single update, so isZero can
    // become true at all.
    QVERIFY(small.isZero());

    CarrySway moving{0.005, 0.0005, {0.0005, 0.0005}};
    for (int i = 0; i < 100; ++i)
        moving.update({0.5, 0}, 0.016);
    // The same tiny sway is kept while there is still some velocity, because the snap would cancel
    // a slow but real lean.
    QVERIFY(!moving.isZero());

    CarrySway toward;
    toward.update({900, 0}, 0.12);
    // The target for 900 is 9 degrees and 0.12 s is three time constants, which leaves the
    // rotation at about 8.55.
    QVERIFY(std::abs(toward.rotation - 9 * (1 - std::exp(-3.0))) < 1e-12); // about 95 % in 0.12 s
}

void TestCharacterValues::rawValues()
{
    // Adding or removing a phase changes this count, so the number has to be updated along with
    // the enum.
    QCOMPARE(caseCount<CharacterPhase>(), std::size_t(49));
    QCOMPARE(caseNamed<CharacterPhase>(QStringLiteral("curling")), std::optional(CharacterPhase::curling));
    QCOMPARE(caseName(CharacterPhase::headingHome), QStringLiteral("headingHome"));
    for (const char* bad : {"Sleeping", "", "sleeping ", "walking"})
        QCOMPARE(caseNamed<CharacterPhase>(QString::fromLatin1(bad)), std::nullopt);
    for (CharacterPhase phase : allCases<CharacterPhase>())
        QCOMPARE(caseNamed<CharacterPhase>(caseName(phase)), std::optional(phase));

    QCOMPARE(animationPriority(4), std::optional(AnimationPriority::lifecycle));
    QCOMPARE(animationPriority(0), std::optional(AnimationPriority::idle));
    // Priorities run from 0 to 4; a number outside that range gives nothing and is not clamped.
    QCOMPARE(animationPriority(5), std::nullopt);
    QCOMPARE(animationPriority(-1), std::nullopt);
    QVERIFY(AnimationPriority::idle < AnimationPriority::utility);
    QVERIFY(AnimationPriority::dragging < AnimationPriority::lifecycle);
}

void TestCharacterValues::timing()
{
    const ChoreographyTiming& t = ChoreographyTiming::standard();
    QVERIFY(t == ChoreographyTiming::standard());
    QCOMPARE(t.reducedMotionFade, 0.2);
    QCOMPARE(t.travelSpeed, 1400.0);
    QCOMPARE(t.packHold, 0.5);
    QCOMPARE(t.travelTime(0), 0.28);
    // 700 / 1400 is 0.5 s, inside the limits. 5000 would take 3.57 s and is cut to 0.7, while 0
    // and NaN both get the minimum of 0.28.
    QCOMPARE(t.travelTime(700), 0.5);
    QCOMPARE(t.travelTime(5000), 0.7);
    QCOMPARE(t.travelTime(std::numeric_limits<double>::quiet_NaN()), 0.28);
    ChoreographyTiming slow = t;
    slow.travelSpeed = 0.5; // the divisor is at least 1
    // 0.5 / 1 is 0.5. Dividing by the real speed would give 1 s, which the cap would turn into
    // 0.7.
    QCOMPARE(slow.travelTime(0.5), 0.5);
    QVERIFY(slow != t);
    const IdleAnimationTiming& idle = IdleAnimationTiming::standard();
    // At 60 frames a second this makes a blink about 13 frames long.
    QCOMPARE(idle.blinkClose + idle.blinkHold + idle.blinkOpen, 0.21);
}

QTEST_APPLESS_MAIN(TestCharacterValues)
#include "tst_character_values.moc"
