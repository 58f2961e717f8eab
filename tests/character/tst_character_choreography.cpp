/*
 * Checks the functions that turn a situation, such as a journey, a wake-up or a caught file, into
 * a list of animation steps. Nothing is played: each test calls a function and inspects the
 * returned phases, poses, durations, curves and paper cues. Two switches run through most of the
 * tests: reduced motion, which shortens lists or holds the body still, and mirroring, which flips
 * the horizontal values. Expected times come mainly from the shared standard timing, so they
 * follow its constants. The last test feeds in broken vectors and asks only for finite numbers.
 */
#include "character/character_choreography.h"
#include "fileshelf/file_shelf_add_result.h"

#include <QtTest>

#include <cmath>

using namespace pindle;
namespace CC = pindle::CharacterChoreography;

namespace {

// Expectations written through T move with the standard timing. Literal ones, such as the 2.2 s
// total in wake, have to be updated by hand when a duration changes.
const ChoreographyTiming& T = ChoreographyTiming::standard();

ChoreographyContext context(bool reduceMotion, Vector2 home = {})
{
    ChoreographyContext c;
    c.reduceMotion = reduceMotion;
    c.geometry.homeOffset = home;
    return c;
}

double total(const CC::Steps& steps)
{
    double sum = 0;
    for (const auto& s : steps)
        sum += s.duration;
    return sum;
}

// Exact comparison, since neutral values are set and not computed. Scale and stretch rest at 1,
// the others at 0. Gaze, brows and eyes are left out, so a pose that moves only the face still
// counts as neutral.
bool bodyIsNeutral(const CharacterPose& p)
{
    return p.offset == Vector2{} && p.rotation == 0 && p.scale == 1 && p.stretch == 1 && p.bend == 0;
}

// Covers the body, the gaze and the duration, which are the values a direction or distance can
// spoil. An empty list counts as finite.
bool allFinite(const CC::Steps& steps)
{
    for (const auto& s : steps) {
        const CharacterPose& p = s.pose;
        for (double v : {p.offset.x, p.offset.y, p.rotation, p.scale, p.stretch, p.bend, p.gaze.x, p.gaze.y, s.duration})
            if (!std::isfinite(v))
                return false;
    }
    return true;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestCharacterChoreography : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void travel_data();
    void travel();
    void returnToSleep_data();
    void returnToSleep();
    void wake_data();
    void wake();
    void wakeFromReturnTakesAtLeastCatching();
    void reducedDeliverPaperMovesOnlyTheFace_data();
    void reducedDeliverPaperMovesOnlyTheFace();
    void reducedReactionsKeepTheFace();
    void mirroring();
    void catchReaction_data();
    void catchReaction();
    void catchOutcomeFromAddResult_data();
    void catchOutcomeFromAddResult();
    void brokenDirectionsStayFinite();
};

void TestCharacterChoreography::travel_data()
{
    QTest::addColumn<Vector2>("offset");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("travelDuration");
    // (12, 16) is exactly 20 points long, still short enough for a fade in place of a journey.
    QTest::newRow("20 points: one fade") << Vector2{12, 16} << false << 1 << T.reducedMotionFade;
    QTest::newRow("0.0005 points: nothing") << Vector2{0.0005, 0} << false << 1 << 0.0;
    // 2000 points at 1400 a second would take 1.43 s and is capped at 0.7 s. In the next row, 100
    // points would take 0.07 s and is raised to 0.28 s.
    QTest::newRow("2000 points") << Vector2{2000, 0} << false << 5 << T.travelMaximum;
    QTest::newRow("100 points") << Vector2{0, -100} << false << 5 << T.travelMinimum;
    // Reduced motion wins over distance: the same 2000 points become a single fade.
    QTest::newRow("2000 points, reduced") << Vector2{2000, 0} << true << 1 << T.reducedMotionFade;
}

void TestCharacterChoreography::travel()
{
    QFETCH(Vector2, offset);
    QFETCH(bool, reduceMotion);
    QFETCH(int, count);
    QFETCH(double, travelDuration);
    const CC::Steps steps = CC::travel(T, reduceMotion, offset);
    QCOMPARE(int(steps.size()), count);
    // In the five-step journey two steps come before the travelling one and two after it. A
    // one-step list has only the travelling step.
    const auto& travelling = steps[count == 1 ? 0 : 2];
    QCOMPARE(travelling.phase, CharacterPhase::travelling);
    QCOMPARE(travelling.duration, travelDuration);
    // The offset is where the character starts, relative to where it is going, so every journey
    // ends on a neutral pose with offset zero.
    QCOMPARE(steps.back().pose, CharacterPose{});
    if (count == 5) {
        const double d = offset.length();
        // The control point is the midpoint raised by 15 % of the distance, at most 40 points; y
        // grows downward, so raising subtracts. For (2000, 0) that is (1000, -40), with 300 capped
        // to 40, and for (0, -100) it is (0, -65).
        QCOMPARE(*travelling.arc, (Vector2{offset.x / 2, offset.y / 2 - std::min(40.0, 0.15 * d)}));
        QCOMPARE(steps[0].pose.offset, offset); // starts at the old place
        // The unit vector back to the origin, scaled to 0.9: from (2000, 0) the gaze is (-0.9, 0),
        // from (0, -100) it is (0, 0.9).
        QCOMPARE(steps[0].pose.gaze, 0.9 * (-offset / d)); // looking where it goes
        QCOMPARE(steps[3].curve, PoseCurve::spring(0.3));
    }
}

void TestCharacterChoreography::returnToSleep_data()
{
    QTest::addColumn<Vector2>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<Vector2>("firstGaze");
    // (6, 8) is 10 points from home, near enough to leave out the travelling step, and the
    // character looks straight up. From 300 points away it first looks toward home.
    QTest::newRow("10 points") << Vector2{6, 8} << 5 << Vector2{0, -0.9};
    QTest::newRow("300 points") << Vector2{300, 0} << 6 << Vector2{-0.9, 0};
}

void TestCharacterChoreography::returnToSleep()
{
    QFETCH(Vector2, from);
    QFETCH(int, count);
    QFETCH(Vector2, firstGaze);
    const ChoreographyContext c = context(false);
    const CC::Steps steps = CC::returnToSleep(from, c);
    QCOMPARE(int(steps.size()), count);
    QCOMPARE(steps[0].pose.gaze, firstGaze);
    QCOMPARE(steps[0].paper, std::optional(PaperStage::hidden));
    QCOMPARE(steps.back().phase, CharacterPhase::entering);
    QCOMPARE(steps.back().pose, CC::sleepingPose(c.geometry));
    if (count == 6) {
        QCOMPARE(steps[3].phase, CharacterPhase::travelling);
        // 300 points would take 0.21 s at full speed, so this is the 0.28 s minimum.
        QCOMPARE(steps[3].duration, T.travelTime(300));
        QCOMPARE(*steps[3].arc, (Vector2{150, -30}));
    }
    // Reduced: a fade where it stands, then asleep.
    const CC::Steps reduced = CC::returnToSleep(from, context(true));
    QCOMPARE(reduced.size(), std::size_t(2));
    // The fade happens at the old place, so the move home is never seen.
    QCOMPARE(reduced[0].pose.offset, from);
    QCOMPARE(reduced[0].pose.opacity, 0.0);
}

void TestCharacterChoreography::wake_data()
{
    QTest::addColumn<bool>("hasNotch");
    QTest::addColumn<double>("startY");
    // Home 10 points right and 5 down from the placement point.
    QTest::newRow("no notch: above the display") << false << -60.0 - 90 + 5;
    QTest::newRow("notch: inside it") << true << 32.0 / 2 - 4 - 90 + 5;
}

void TestCharacterChoreography::wake()
{
    QFETCH(bool, hasNotch);
    QFETCH(double, startY);
    ChoreographyGeometry g;
    g.hasNotch = hasNotch;
    g.homeOffset = {10, 5};
    const CC::Steps steps = CC::wake(g, T, false);
    QCOMPARE(steps.size(), std::size_t(10));
    QCOMPARE(steps[0].pose.offset, (Vector2{10, startY}));
    QCOMPARE(steps[0].pose.rotation, -90.0);
    // A step without duration puts the character in place at once, with no blend from whatever
    // pose came before.
    QCOMPARE(steps[0].duration, 0.0);
    QCOMPARE(steps[1].duration, T.stirring * 0.5);
    // From here y runs 49, 55, 45 and finally 5: down past the first stop, a rebound, then up to
    // the home offset. x stays at home's 10 throughout.
    QCOMPARE(steps[4].pose.offset, (Vector2{10, 49}));
    QCOMPARE(steps[5].pose.offset, (Vector2{10, 55}));
    QCOMPARE(steps[6].pose.offset, (Vector2{10, 45}));
    QCOMPARE(steps[9].pose.offset, (Vector2{10, 5}));
    QCOMPARE(steps[9].phase, CharacterPhase::settling);
    QCOMPARE(steps[9].pose.pointerTracking, 1.0);
    // The total is the same with and without a notch. The tolerance absorbs the rounding of ten
    // added durations.
    QVERIFY(std::abs(total(steps) - 2.2) < 1e-9);

    const CC::Steps reduced = CC::wake(g, T, true);
    QCOMPARE(reduced.size(), std::size_t(2));
    QCOMPARE(reduced[0].pose.opacity, 0.0);
    QCOMPARE(reduced[1].pose, CharacterPose{});
}

void TestCharacterChoreography::wakeFromReturnTakesAtLeastCatching()
{
    const CC::Steps near = CC::wakeFromReturn(T, false, {6, 8});
    QCOMPARE(near.size(), std::size_t(3));
    // The middle step lasts as long as the travel time but never less than `catching`. Ten points
    // would need only the travel minimum, so `catching` decides; 1400 points reach the travel cap
    // instead.
    QCOMPARE(near[1].duration, T.catching);
    QCOMPARE(near[0].duration, T.catching * 0.4);
    const CC::Steps far = CC::wakeFromReturn(T, false, {1400, 0});
    QCOMPARE(far[1].duration, T.travelMaximum); // 1 s of travel, capped
    QCOMPARE(CC::wakeFromReturn(T, true, {500, 0}).size(), std::size_t(1));
}

void TestCharacterChoreography::reducedDeliverPaperMovesOnlyTheFace_data()
{
    QTest::addColumn<PaperMode>("kind");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<int>("count");
    QTest::addColumn<PaperStage>("stage");
    // The kind alone decides the final stage: screenshots and commands open the paper, the
    // clipboard and the file shelf expand it. Mirroring has no influence on it.
    QTest::newRow("screenshot") << PaperMode::screenshot << false << 4 << PaperStage::open;
    QTest::newRow("command, mirrored") << PaperMode::commands << true << 4 << PaperStage::open;
    QTest::newRow("clipboard") << PaperMode::clipboard << false << 4 << PaperStage::expanded;
    QTest::newRow("shelf, mirrored") << PaperMode::fileShelf << true << 4 << PaperStage::expanded;
}

void TestCharacterChoreography::reducedDeliverPaperMovesOnlyTheFace()
{
    QFETCH(PaperMode, kind);
    QFETCH(bool, mirrored);
    QFETCH(int, count);
    QFETCH(PaperStage, stage);
    const CC::Steps steps = CC::deliverPaper(kind, mirrored, context(true));
    QCOMPARE(int(steps.size()), count);
    QCOMPARE(steps[0].duration, T.reducedMotionFade);
    QCOMPARE(steps[0].curve, PoseCurve::easeInOut());
    QCOMPARE(steps[0].paper, std::optional(stage));
    QCOMPARE(steps[2].curve, PoseCurve::easeInOut());
    // Stops before the last step, which is compared as a whole below. Writing i + 1 < size() keeps
    // the unsigned arithmetic from wrapping on an empty list.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        QVERIFY2(bodyIsNeutral(steps[i].pose), qPrintable(QString::number(i)));
        // The face still moves, toward the paper's side.
        QVERIFY(steps[i].pose.browRaise != 0);
        QVERIFY(mirrored ? steps[i].pose.gaze.x < 0 : steps[i].pose.gaze.x > 0);
    }
    // The first argument is false, so the closing pose keeps the body values of `presenting` even
    // under reduced motion; the neutral check above doesn't cover it.
    QCOMPARE(steps.back().pose, CharacterPose::presenting().adjusted(false, mirrored));

    // Without reduced motion the command paper takes seven steps and the
    // body moves.
    const CC::Steps full = CC::deliverPaper(kind, mirrored, context(false));
    QCOMPARE(int(full.size()), kind == PaperMode::commands ? 7 : 4);
    // Counted from the end because the lists differ in length: this is index 4 of the seven
    // command steps and index 1 of the four others. The spring step follows it.
    QVERIFY(!bodyIsNeutral(full[full.size() - 3].pose));
    QCOMPARE(full[full.size() - 2].curve, PoseCurve::spring(0.4));
}

void TestCharacterChoreography::reducedReactionsKeepTheFace()
{
    for (bool mirrored : {false, true}) {
        // The sign that mirroring puts on horizontal values and rotation; vertical values don't
        // take it.
        const double s = mirrored ? -1 : 1;
        const CC::Steps handing = CC::clipboardReaction(CC::ClipboardReaction::handingOver, true, mirrored, T);
        QCOMPARE(handing[0].phase, CharacterPhase::handingOver);
        QCOMPARE(handing[0].pose.offset, (Vector2{0, 0}));
        QCOMPARE(handing[0].pose.gaze, (Vector2{s, 0.4}));
        QCOMPARE(handing[0].pose.browRaise, 0.5);
        // Reduced motion drops the offset but keeps a small tilt of 2 degrees, against 6 in the
        // full version. This reaction is therefore not simply flattened the way adjusted(true,
        // ...) does it, which would make the rotation 0.
        QCOMPARE(handing[0].pose.rotation, 2 * s);
        const CC::Steps moving = CC::clipboardReaction(CC::ClipboardReaction::handingOver, false, mirrored, T);
        QCOMPARE(moving[0].pose.offset, (Vector2{3 * s, 1}));
        QCOMPARE(moving[0].pose.rotation, 6 * s);
    }
    const CC::Steps approving = CC::clipboardReaction(CC::ClipboardReaction::approving, true, false, T);
    // A stretch of 1 is neutral. What remains of the approval is in the face, with the eyes
    // slightly enlarged.
    QCOMPARE(approving[0].pose.stretch, 1.0);
    QCOMPARE(approving[0].pose.eyeSize, 1.06);
    const CC::Steps ack = CC::acknowledgeCapture(T, true, false, false);
    QCOMPARE(ack[0].pose.offset, (Vector2{}));
    QCOMPARE(ack[0].pose.browTilt, 5.0);
    QCOMPARE(ack[1].phase, CharacterPhase::settling);
    QCOMPARE(CC::presentCapture(T, false, false).size(), std::size_t(3));
}

void TestCharacterChoreography::mirroring()
{
    const CC::Steps right = CC::expandPaper(T, false, false);
    const CC::Steps left = CC::expandPaper(T, false, true);
    QCOMPARE(right.size(), std::size_t(4));
    // Both lists are read with the same index, so mirroring must never add or drop a step.
    for (std::size_t i = 0; i < right.size(); ++i) {
        QCOMPARE(left[i].pose.gaze.x, -right[i].pose.gaze.x);
        QCOMPARE(left[i].pose.rotation, -right[i].pose.rotation);
        QCOMPARE(left[i].pose.gaze.y, right[i].pose.gaze.y);
    }
    // The paper grows with the third step, after two steps of preparation.
    QCOMPARE(right[2].paper, std::optional(PaperStage::expanded));
    const CharacterPose reading = CC::readingPose(false, true);
    // While reading, the character is shrunk and fully transparent, yet the pose still holds a
    // mirrored gaze.
    QCOMPARE(reading.scale, 0.85);
    QCOMPARE(reading.opacity, 0.0);
    QCOMPARE(reading.gaze.x, -0.75);
    QCOMPARE(CC::stowPaper(T, false, false, true).size(), std::size_t(3));
    QCOMPARE(CC::stowPaper(T, true, false, true).size(), std::size_t(1));
    // The last argument decides whether grabbing puts the paper away. Without it the step carries
    // no cue and the stage stays as it is.
    QCOMPARE(CC::grab(T, false, true)[0].paper, std::optional(PaperStage::hidden));
    QCOMPARE(CC::grab(T, false, false)[0].paper, std::nullopt);
}

void TestCharacterChoreography::catchReaction_data()
{
    QTest::addColumn<FileCatchOutcome>("outcome");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<QStringList>("phases");
    QTest::addColumn<bool>("setsPaper");
    const QStringList added{"impact", "recovering", "celebrating", "celebrating", "presenting", "reading"};
    QTest::newRow("added") << FileCatchOutcome::added << false << added << true;
    // Reduced motion changes the poses but not the order of phases, so both rows share one list.
    QTest::newRow("added, reduced") << FileCatchOutcome::added << true << added << true;
    QTest::newRow("duplicate") << FileCatchOutcome::duplicate << false
                               << QStringList{"impact", "puzzled", "presenting", "reading"} << true;
    QTest::newRow("full") << FileCatchOutcome::full << false << QStringList{"acknowledging", "presenting", "reading"}
                          << true;
    QTest::newRow("failed, reduced") << FileCatchOutcome::failed << true
                                     << QStringList{"acknowledging", "presenting", "reading"} << true;
    // A cancelled catch only settles and gives no paper cue, so whatever paper is showing stays.
    QTest::newRow("cancelled") << FileCatchOutcome::cancelled << false << QStringList{"settling"} << false;
}

void TestCharacterChoreography::catchReaction()
{
    QFETCH(FileCatchOutcome, outcome);
    QFETCH(bool, reduceMotion);
    QFETCH(QStringList, phases);
    QFETCH(bool, setsPaper);
    // A file arriving from the upper left.
    const CC::Steps steps = CC::catchReaction(outcome, false, {1, 1}, context(reduceMotion));
    QStringList got;
    bool paper = false;
    for (const auto& s : steps) {
        // Collected as names so that a failed comparison prints readable phases.
        got << caseName(s.phase);
        paper = paper || s.paper.has_value();
    }
    QCOMPARE(got, phases);
    QCOMPARE(paper, setsPaper);
    if (outcome == FileCatchOutcome::added || outcome == FileCatchOutcome::duplicate)
        QCOMPARE(bodyIsNeutral(steps[0].pose), reduceMotion);
    if (outcome == FileCatchOutcome::added && !reduceMotion) {
        // (1, 1) normalised has components of about 0.707, so the expected x is about -2.83. The y
        // value is a fixed 3 and doesn't follow the direction.
        const double k = -1 / std::sqrt(2.0);
        QCOMPARE(steps[0].pose.offset, (Vector2{4 * k, 3})); // pushed away, no lift from above
        QCOMPARE(steps[1].curve, PoseCurve::spring(0.5));
    }
    if (outcome == FileCatchOutcome::duplicate)
        QCOMPARE(steps[0].pose.eyeOpenness, 0.6);
}

void TestCharacterChoreography::catchOutcomeFromAddResult_data()
{
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("full");
    QTest::addColumn<int>("failed");
    QTest::addColumn<FileCatchOutcome>("outcome");
    // The rows fix an order of precedence: anything added wins, then duplicates, then a full
    // shelf, then failure. An empty result counts as failed, so no row yields `cancelled`.
    QTest::newRow("added and a duplicate") << 1 << 1 << 0 << 0 << FileCatchOutcome::added;
    QTest::newRow("duplicate and full") << 0 << 2 << 1 << 1 << FileCatchOutcome::duplicate;
    QTest::newRow("full") << 0 << 0 << 3 << 1 << FileCatchOutcome::full;
    QTest::newRow("failed") << 0 << 0 << 0 << 1 << FileCatchOutcome::failed;
    QTest::newRow("nothing at all") << 0 << 0 << 0 << 0 << FileCatchOutcome::failed;
}

void TestCharacterChoreography::catchOutcomeFromAddResult()
{
    QFETCH(int, added);
    QFETCH(int, duplicates);
    QFETCH(int, full);
    QFETCH(int, failed);
    QFETCH(FileCatchOutcome, outcome);
    FileShelfAddResult result;
    // Only which lists are empty counts.
    result.added.resize(added);
    result.duplicates.resize(duplicates);
    result.rejectedAsFull.resize(full);
    result.failed.resize(failed);
    QCOMPARE(fileCatchOutcomeFromAddResult(result), outcome);
    QCOMPARE(caseNamed<FileCatchOutcome>(QStringLiteral("cancelled")), std::optional(FileCatchOutcome::cancelled));
    // Names are matched with their exact case, so "Added" is not "added".
    QCOMPARE(caseNamed<FileCatchOutcome>(QStringLiteral("Added")), std::nullopt);
}

void TestCharacterChoreography::brokenDirectionsStayFinite()
{
    const double nan = std::nan("");
    const ChoreographyContext c = context(false);
    // Normalising these vectors would give NaN: infinity divided by infinity and zero divided by
    // zero both do. A NaN length also makes every "shorter than" test false, so a distance
    // threshold alone wouldn't filter it out.
    QVERIFY(allFinite(CC::braceForCatch({nan, 1}, c)));
    QVERIFY(allFinite(CC::catchReaction(FileCatchOutcome::added, false, {INFINITY, 0}, c)));
    QVERIFY(allFinite(CC::travel(T, false, {nan, nan})));
    QVERIFY(allFinite(CC::returnToSleep({nan, 3}, c)));
    QVERIFY(allFinite(CC::land(T, false, {0, nan})));
    QVERIFY(allFinite(CC::braceForCatch({0, 0}, c))); // no direction at all
}

// Runs without an application object, since the functions only compute and return values.
QTEST_APPLESS_MAIN(TestCharacterChoreography)
#include "tst_character_choreography.moc"
