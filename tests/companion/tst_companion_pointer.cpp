/*
 * Checks how the pointer and the companion act on each other: where the mascot and its paper take
 * the mouse, where the eyes look, where a dragged mascot lands and how fast it moves, and what a
 * file drop hits and brings. The tests pass plain values to CompanionPointer and compare the
 * results, so they need no window and share only constants and a laptop-sized display. Desktop
 * coordinates have y going up and stage coordinates have it going down, so expected values often
 * depend on that flip. The mouse shape is also held against CompanionLayout, so both must keep the
 * same capsule.
 */
#include "companion/companion_pointer.h"

#include "companion/companion_layout.h"

#include <QtTest>

using namespace pindle;
using CompanionPointer::FileDropTarget;

// Lets the enums be used as test columns. The macro has to stand at global scope, so the names are
// written in full.
Q_DECLARE_METATYPE(pindle::CompanionState)
Q_DECLARE_METATYPE(pindle::PaperMode)

namespace {

// 1280 × 800 with a 32-point top panel: home is (640.5, 90), under the drawn
// notch, whose left edge is a whole point; the resting area runs from
// (32, 90) to (1248, 742).
DisplayStage laptop()
{
    const DesktopRect frame{0, 0, 1280, 800};
    // With y going up, the 768 visible points start at the bottom, which leaves the 32-point panel
    // at the top.
    const DesktopRect visible{0, 0, 1280, 768};
    return {QStringLiteral("eDP-1"), frame, visible, NotchGeometry::drawn(frame, visible).rect, false};
}

const QPointF centre(400, 300);
// The place a 260 by 232 paper takes when it opens right from this centre: 400 + 34 and 300 - 46.
// Its middle, (564, 370), is well clear of the mascot.
const QRectF paper(434, 254, 260, 232);

} // namespace

class CompanionPointerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toStage();
    void mouseShape_data();
    void mouseShape();
    void gazeTarget_data();
    void gazeTarget();
    void landing_data();
    void landing();
    void dragSamples();
    void dropTarget_data();
    void dropTarget();
    void dropAction_data();
    void dropAction();
    void localFiles();
};

void CompanionPointerTest::toStage()
{
    // A display above and right of the primary one, in desktop coordinates.
    DisplayStage stage = laptop();
    // The top edge is at desktop y 200 + 1080 = 1280, which becomes stage y 0, and 1180 is 100
    // below it. Only the frame is replaced, as the conversion goes by the frame and not by the
    // visible part.
    stage.frame = {1280, 200, 1920, 1080};
    QCOMPARE(CompanionPointer::toStage(stage, {1280, 1280}), QPointF(0, 0));
    QCOMPARE(CompanionPointer::toStage(stage, {1380, 1180}), QPointF(100, 100));
}

// The mascot takes the mouse while idle, working, dragged or showing a paper, and lets it through
// while waking, falling asleep or asleep.
void CompanionPointerTest::mouseShape_data()
{
    QTest::addColumn<CompanionState>("state");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("shownCentre");
    QTest::addColumn<bool>("takes");

    using S = CompanionState;
    const QPointF onMascot = centre + QPointF(10, 20);
    const QPointF beside = centre + QPointF(-60, 0);
    const QPointF onPaper = paper.center();
    QTest::newRow("idle, on the mascot") << S::idle << onMascot << centre << true;
    QTest::newRow("idle, beside it") << S::idle << beside << centre << false;
    QTest::newRow("idle, where a paper would be") << S::idle << onPaper << centre << false;
    QTest::newRow("working, on the mascot") << S::working << onMascot << centre << true;
    QTest::newRow("dragging, on the mascot") << S::dragging << onMascot << centre << true;
    QTest::newRow("notepad, on the paper") << S::notepad << onPaper << centre << true;
    QTest::newRow("notepad, on the mascot") << S::notepad << onMascot << centre << true;
    QTest::newRow("notepad, beside both") << S::notepad << beside << centre << false;
    QTest::newRow("waking, on the mascot") << S::waking << onMascot << centre << false;
    QTest::newRow("falling asleep, on the mascot") << S::returningToSleep << onMascot << centre << false;
    QTest::newRow("asleep, on the mascot") << S::sleeping << onMascot << centre << false;
    // The point is 40 above the centre and inside the capsule, so only the 32-point panel strip
    // rules it out. At y 33, just below the strip, the same mascot takes the mouse.
    QTest::newRow("top panel above a high mascot")
        << S::idle << QPointF(400, 20) << QPointF(400, 60) << false;
    QTest::newRow("just below the top panel") << S::idle << QPointF(400, 33) << QPointF(400, 60) << true;
}

void CompanionPointerTest::mouseShape()
{
    QFETCH(CompanionState, state);
    QFETCH(QPointF, point);
    QFETCH(QPointF, shownCentre);
    QFETCH(bool, takes);

    // The paper's frame is given only in the notepad state, so the idle row at the paper's middle
    // has just the mascot to hit.
    const std::optional<QRectF> frame = state == CompanionState::notepad ? std::optional(paper) : std::nullopt;
    const QPainterPath shape = CompanionPointer::mouseShape(state, 32, shownCentre, frame, QSizeF(1512, 982));
    QCOMPARE(shape.contains(point), takes);
    // The same capsule as presses on the mascot are told on.
    if (state == CompanionState::idle && point.y() >= 32)
        QCOMPARE(shape.contains(point), CompanionLayout::hitTest(point, shownCentre));
}

// The gaze is the offset from the eyes divided by 200 and cut to length 1: 100 gives 0.5, and 400
// upwards gives (0, -1), since y goes down on the stage.
void CompanionPointerTest::gazeTarget_data()
{
    QTest::addColumn<QPointF>("fromEyes");
    QTest::addColumn<QPointF>("target");

    QTest::newRow("200 to the right: full length") << QPointF(200, 0) << QPointF(1, 0);
    QTest::newRow("far above: full length") << QPointF(0, -400) << QPointF(0, -1);
    QTest::newRow("100 to the right: half") << QPointF(100, 0) << QPointF(0.5, 0);
    // There is no direction here, so the result must be zero and not come from dividing by a zero
    // length.
    QTest::newRow("at the eyes") << QPointF(0, 0) << QPointF(0, 0);
    QTest::newRow("half a point off") << QPointF(0.5, 0) << QPointF(0.0025, 0);
}

void CompanionPointerTest::gazeTarget()
{
    QFETCH(QPointF, fromEyes);
    QFETCH(QPointF, target);

    // The rows are offsets from the eyes, which sit 1.9 left of and 18.8 above the mascot's
    // centre. These numbers have to match the point that gazeTarget() measures from.
    const QPointF eyes = centre + QPointF(-1.9, -18.8);
    const QPointF got = CompanionPointer::gazeTarget(eyes + fromEyes, centre);
    // Adding 1.9 and 18.8 and taking them off again leaves rounding errors, hence the tolerance.
    // The message gives the values, which QVERIFY2 wouldn't show by itself.
    QVERIFY2(std::abs(got.x() - target.x()) < 1e-9 && std::abs(got.y() - target.y()) < 1e-9,
             qPrintable(QStringLiteral("(%1, %2)").arg(got.x()).arg(got.y())));
}

// A drop is first clamped to the resting area and then snaps home if it is less than 36 points
// away. A snapped landing is saved as not selected by the user.
void CompanionPointerTest::landing_data()
{
    QTest::addColumn<QPointF>("dropped");
    QTest::addColumn<QPointF>("landed");
    QTest::addColumn<bool>("chosen");

    QTest::newRow("35 from home snaps home") << QPointF(675.5, 90) << QPointF(640.5, 90) << false;
    QTest::newRow("36 from home stays") << QPointF(676.5, 90) << QPointF(676.5, 90) << true;
    // 20 across and 30 down are both under 36, but the straight distance is about 36.06, and that
    // is what counts.
    QTest::newRow("36.06 on a slant stays") << QPointF(660.5, 120) << QPointF(660.5, 120) << true;
    // Clamping turns y 10 into 90, half a point from home. Measured before clamping, the distance
    // would be 80 and nothing would snap.
    QTest::newRow("in the top panel: clamped, then home") << QPointF(640, 10) << QPointF(640.5, 90) << false;
    // The far corner of the resting area is 1280 - 32 = 1248 and 800 - 58 = 742.
    QTest::newRow("off the corner: clamped") << QPointF(2000, 900) << QPointF(1248, 742) << true;
    QTest::newRow("left edge") << QPointF(0, 400) << QPointF(32, 400) << true;
}

void CompanionPointerTest::landing()
{
    QFETCH(QPointF, dropped);
    QFETCH(QPointF, landed);
    QFETCH(bool, chosen);

    const DisplayStage stage = laptop();
    const CompanionPointer::Landing landing = CompanionPointer::landing(stage, dropped);
    QCOMPARE(landing.point, landed);
    QCOMPARE(landing.saved.displayID, QStringLiteral("eDP-1"));
    QCOMPARE(landing.saved.isUserSelected, chosen);
    // The saved fractions lead back to the same point.
    QCOMPARE(stage.absolutePoint({landing.saved.x, landing.saved.y}), landed);
}

void CompanionPointerTest::dragSamples()
{
    using CompanionPointer::nextDragSample;
    // Without an earlier sample there is nothing to measure from, so the velocity starts at zero.
    std::optional<CompanionPointer::DragSample> sample = nextDragSample(std::nullopt, {100, 100}, 1.0);
    QVERIFY(sample);
    QCOMPARE(sample->velocity, QPointF(0, 0));

    // 10 right and 10 down (desktop y falls) in 0.1 s: (100, 100) per second
    // on the stage, averaged with the rest before.
    sample = nextDragSample(sample, {110, 90}, 1.1);
    QVERIFY(sample);
    QCOMPARE(sample->velocity, QPointF(50, 50));

    // Reports closer than a millisecond are dropped.
    QCOMPARE(nextDragSample(sample, {200, 0}, 1.1005), std::nullopt);

    // The dropped report was not stored in sample, so this one is measured from 1.1. The pointer
    // is still at (110, 90): a speed of 0 averaged with the 50 before gives 25, so each report
    // without movement halves the velocity.
    sample = nextDragSample(sample, {110, 90}, 1.2);
    QVERIFY(sample);
    QCOMPARE(sample->velocity, QPointF(25, 25));
    QCOMPARE(sample->time, 1.2);
}

// The mascot accepts files while idle or showing the command or shelf paper, and a paper accepts
// them only if it is the shelf.
void CompanionPointerTest::dropTarget_data()
{
    QTest::addColumn<CompanionState>("state");
    QTest::addColumn<PaperMode>("mode");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("target"); // -1 none, else FileDropTarget

    using S = CompanionState;
    const QPointF onMascot = centre + QPointF(0, 30);
    const QPointF onPaper = paper.center();
    const int none = -1;
    const int character = int(FileDropTarget::character);
    const int shelf = int(FileDropTarget::shelfPaper);
    QTest::newRow("idle, on the mascot") << S::idle << PaperMode::commands << onMascot << character;
    QTest::newRow("idle, beside it") << S::idle << PaperMode::commands << onPaper << none;
    QTest::newRow("command paper, on the mascot") << S::notepad << PaperMode::commands << onMascot << character;
    QTest::newRow("command paper, on the paper") << S::notepad << PaperMode::commands << onPaper << none;
    QTest::newRow("shelf paper, on the paper") << S::notepad << PaperMode::fileShelf << onPaper << shelf;
    QTest::newRow("shelf paper, on the mascot") << S::notepad << PaperMode::fileShelf << onMascot << character;
    // An open clipboard paper also stops the mascot itself from being a target.
    QTest::newRow("clipboard paper, on the mascot") << S::notepad << PaperMode::clipboard << onMascot << none;
    QTest::newRow("working") << S::working << PaperMode::commands << onMascot << none;
    QTest::newRow("waking") << S::waking << PaperMode::commands << onMascot << none;
    // The mascot is centred at y 60 for this row and reaches up to y 6, so the point lies on it
    // and only the panel strip refuses the drop.
    QTest::newRow("in the top panel") << S::idle << PaperMode::commands << QPointF(400, 31) << none;
}

void CompanionPointerTest::dropTarget()
{
    QFETCH(CompanionState, state);
    QFETCH(PaperMode, mode);
    QFETCH(QPointF, point);
    QFETCH(int, target);

    // A mascot up at the top, so the panel's strip crosses it.
    const QPointF shownCentre = point.y() < 32 ? QPointF(400, 60) : centre;
    // Only the shelf passes its frame on, so a point on the command paper counts as being beside
    // the mascot.
    const std::optional<QRectF> shelfFrame = mode == PaperMode::fileShelf ? std::optional(paper) : std::nullopt;
    const std::optional<FileDropTarget> got =
        CompanionPointer::dropTarget(state, mode, 32, point, shownCentre, shelfFrame);
    QCOMPARE(got ? int(*got) : -1, target);
}

// A link is preferred to a copy and a copy to a move. A source that offers only a move gets no
// action at all.
void CompanionPointerTest::dropAction_data()
{
    QTest::addColumn<Qt::DropActions>("allowed");
    QTest::addColumn<int>("action"); // -1 refused

    QTest::newRow("copy or move: copy") << Qt::DropActions(Qt::CopyAction | Qt::MoveAction) << int(Qt::CopyAction);
    QTest::newRow("link wins") << Qt::DropActions(Qt::CopyAction | Qt::LinkAction) << int(Qt::LinkAction);
    QTest::newRow("move only: refused") << Qt::DropActions(Qt::MoveAction) << -1;
    QTest::newRow("nothing") << Qt::DropActions() << -1;
}

void CompanionPointerTest::dropAction()
{
    QFETCH(Qt::DropActions, allowed);
    QFETCH(int, action);
    const std::optional<Qt::DropAction> got = CompanionPointer::dropAction(allowed);
    QCOMPARE(got ? int(*got) : -1, action);
}

void CompanionPointerTest::localFiles()
{
    // Two entries are kept, in their order, and three are left out: a web address, a trash item
    // and a file URL with no path. The single-slash form with a space in its name counts as a
    // local file too.
    const QList<QUrl> dropped{QUrl("file:///home/ada/notes.txt"), QUrl("https://example.org/a.png"),
                              QUrl("trash:/0-report.pdf"), QUrl("file:/tmp/b c.png"), QUrl("file:")};
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(CompanionPointer::localFiles(dropped),
             (QList<QUrl>{QUrl("file:///home/ada/notes.txt"), QUrl("file:/tmp/b c.png")}));
}

QTEST_GUILESS_MAIN(CompanionPointerTest)
#include "tst_companion_pointer.moc"
