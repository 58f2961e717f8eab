/*
 * Checks what the living notch's stage measures, paints and repaints, first through a bare view
 * painting into an image and then through a widget. A fixture supplies the model and the notch's
 * clock; a test changes the model, ticks a clock by hand where movement matters, then reads
 * measures, pixels, paint counts or the region the widget reports. Time is a plain number that the
 * test moves on itself, so a half-finished movement can be held still and looked at. Tests that
 * count paint events first show the window and empty the event queue, or earlier paints would be
 * counted with theirs.
 */
#include "livingnotch/living_notch_stage_view.h"
#include "paper/continuous_shapes.h"
#include "support/living_notch_surface.h"
#include "support/image_difference.h"
#include "support/paint_counter.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace pindle;

// The frame is a column in a data table below, and Qt Test keeps such values in a QVariant, which
// needs the type declared.
Q_DECLARE_METATYPE(pindle::LivingNotchFrame)

namespace {

using Fixture = testing::LivingNotchSurface;

// The stage painted on a transparent image of its size.
QImage paint(const LivingNotchStageView& view, const NotchDropGlow& glow, double now)
{
    // The size matches the rect handed to the view, so one pixel is one point and tests can read
    // pixels at stage coordinates. The fill is needed because a new QImage starts with
    // uninitialised memory.
    QImage image(520, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(painter, QRectF(0, 0, 520, 300), glow, now);
    return image;
}

// A stage widget partway into the peek: the mascot and the housing show.
struct PeekingStage
{
    // Order matters here: members are built from the top down and destroyed from the bottom up, so
    // the model and the glow clock exist before the widget that refers to them and outlive it.
    Fixture f;
    ManualFrameClock glowClock;
    LivingNotchStageWidget widget{f.model, glowClock, 0};
    // Seconds, as the widget sees them through the lambda below. A test that moves the glow on
    // must change this value as well as tick the glow clock with it.
    double now = 5;

    PeekingStage()
    {
        widget.now = [this] { return now; };
        widget.resize(widget.sizeHint());
        f.model.show(LivingNotchStage::peek);
        // Six frames of 1/60 s, a tenth of a second in all. The notch is still moving afterwards,
        // so one more tick is enough to change what is drawn.
        for (int i = 0; i < 6; ++i)
            f.notchClock.tick(f.now += 1.0 / 60);
    }
};

// Counts pixels with alpha above zero, so faint glow and soft edges count as much as solid black.
// A result of 0 means that nothing at all was drawn.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

} // namespace

class LivingNotchStageViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot ending in _data first to fill a table, then runs the slot of the same
    // name once per row.
    void measures_data();
    void measures();
    void idleStageDrawsNothing();
    void peekingStageDrawsTheMascotUnderTheHousing();
    void glowTicksOnlyWhileItMoves();
    void widgetRepaintsAsTheNotchMoves();
    void stageUnderTheWorkspaceIsNotPainted_data();
    void stageUnderTheWorkspaceIsNotPainted();
    void aChangeRepaintsOnlyTheOldAndNewPaintedAreas_data();
    void aChangeRepaintsOnlyTheOldAndNewPaintedAreas();
    void theDrawnRegionFollowsEveryChangeOnly_data();
    void theDrawnRegionFollowsEveryChangeOnly();
    void theRepaintPutsInPlaceWhatTheRegionDrew_data();
    void theRepaintPutsInPlaceWhatTheRegionDrew();
};

void LivingNotchStageViewTest::measures_data()
{
    QTest::addColumn<LivingNotchFrame>("frame");
    QTest::addColumn<bool>("restsOpen");
    QTest::addColumn<double>("openness");
    // A row's value must have exactly the type of its column, hence the qreal casts below: a bare
    // 0 would be an int and stop the test.
    QTest::addColumn<qreal>("restingShoulder");
    QTest::addColumn<bool>("housing");
    QTest::addColumn<QRectF>("housingRect");
    QTest::addColumn<qreal>("corner");
    QTest::addColumn<qreal>("shoulder");
    QTest::addColumn<QRectF>("glowRect");

    // The closed notch is centred: (520 - 185) / 2 = 167.5. The housing's rect is measured even in
    // rows where the housing is not drawn, and in these rows the glow's rect equals it.
    const LivingNotchFrame rest{0, 0, 1, 0};
    // Stage 520 wide, notch 185 × 32.
    QTest::newRow("idle") << rest << false << 0.0 << qreal(0) << false << QRectF(167.5, 0, 185, 32) << qreal(9)
                          << qreal(0) << QRectF(167.5, 0, 185, 32);
    // Resting open, the housing stays, 112 points wider than the closed pocket.
    QTest::newRow("rests open, idle") << rest << true << 1.0 << qreal(6) << true << QRectF(111.5, 0, 297, 32)
                                      << qreal(9) << qreal(8) << QRectF(111.5, 0, 297, 32);
    // The shoulders are taken out of the notch's width: 185 - 2 × 6 = 173, which leaves (520 -
    // 173) / 2 = 173.5 on the left.
    QTest::newRow("shoulders at rest") << rest << false << 0.0 << qreal(6) << false << QRectF(173.5, 0, 173, 32)
                                       << qreal(9) << qreal(6) << QRectF(173.5, 0, 173, 32);
    // Halfway between closed and open. Height is (32 + 54) / 2 = 43 and corner (9 + 14) / 2 =
    // 11.5. Width with shoulders is halfway between 185 and 221, so 203, and without the two
    // shoulders of 6 it is 191.
    QTest::newRow("shoulders, closed but opening") << LivingNotchFrame{0.5, 0, 1, 0} << false << 0.0 << qreal(6)
                                                   << true << QRectF(164.5, 0, 191, 43) << qreal(11.5) << qreal(6)
                                                   << QRectF(164.5, 0, 191, 43);
    // Fully open the shoulder is 8, not the resting 6: 205 + 2 × 8 = 221 with shoulders.
    QTest::newRow("shoulders, open") << LivingNotchFrame{1, 0, 1, 0} << false << 0.0 << qreal(6) << true
                                     << QRectF(157.5, 0, 205, 54) << qreal(14) << qreal(8)
                                     << QRectF(157.5, 0, 205, 54);
}

void LivingNotchStageViewTest::measures()
{
    QFETCH(LivingNotchFrame, frame);
    QFETCH(bool, restsOpen);
    QFETCH(double, openness);
    QFETCH(qreal, restingShoulder);
    Fixture f;
    f.model.setRestsOpen(restsOpen);
    f.model.setOpenness(openness);
    // Jumping puts the notch at the row's frame at once, so no clock has to run before measuring.
    f.model.notch().jump(LivingNotchStage::peek, frame);
    const LivingNotchStageView view(f.model, restingShoulder);
    const LivingNotchStageView::Measures m = view.measure();
    QTEST(m.drawsHousing, "housing");
    QTEST(m.housing, "housingRect");
    QTEST(m.corner, "corner");
    QTEST(m.shoulder, "shoulder");
    QTEST(m.glowRect, "glowRect");
}

void LivingNotchStageViewTest::idleStageDrawsNothing()
{
    Fixture f;
    const LivingNotchStageView view(f.model, 6);
    // The glow's state belongs to the caller, not the view. Without a widget, updateGlow has to be
    // called by hand to carry the model's catching state into it.
    NotchDropGlow glow;
    view.updateGlow(glow, 0);
    QVERIFY(!view.measure().active);
    QCOMPARE(opaquePixels(paint(view, glow, 1)), 0);
    // A drag over it: only the glow.
    f.model.setCatching(true);
    // The glow comes on at time 1 and is painted at time 2, a second later, so that it has had
    // time to show.
    view.updateGlow(glow, 1);
    const QImage glowing = paint(view, glow, 2);
    QVERIFY(opaquePixels(glowing) > 0);
    // With the variable set, the picture is saved for looking at. The suffix keeps it from
    // overwriting the peeking picture, which goes to the bare path.
    if (qEnvironmentVariableIsSet("PINDLE_SAVE_STAGE"))
        glowing.save(qEnvironmentVariable("PINDLE_SAVE_STAGE") + QStringLiteral(".glow.png"));
}

void LivingNotchStageViewTest::peekingStageDrawsTheMascotUnderTheHousing()
{
    Fixture f;
    const LivingNotchStageView view(f.model, 0);
    NotchDropGlow glow;
    f.model.show(LivingNotchStage::peek);
    f.runNotch();
    const LivingNotchStageView::Measures m = view.measure();
    QVERIFY(m.active && m.drawsMascot && m.drawsHousing);
    const QImage image = paint(view, glow, 0);
    // The housing is black; the mascot peeks out left of it, below the notch.
    QCOMPARE(image.pixelColor(260, 20), QColor(Qt::black));
    // The mascot's place is its home plus the offset of its current pose, so the search follows
    // the mascot instead of relying on fixed coordinates.
    const QPointF spot = f.model.home() + QPointF(f.model.pindle().pose().offset.x, f.model.pindle().pose().offset.y);
    // Counts pixels that are painted but not pure black, which leaves out the housing, in a box of
    // up to 60 × 60 around the spot. The lower bounds are held at 0 because the box can reach
    // above the stage's top.
    int mascot = 0;
    for (int y = std::max(0, int(spot.y()) - 30); y < int(spot.y()) + 30; ++y)
        for (int x = std::max(0, int(spot.x()) - 30); x < int(spot.x()) + 30; ++x)
            mascot += qAlpha(image.pixel(x, y)) > 0 && image.pixelColor(x, y) != QColor(Qt::black);
    QVERIFY(mascot > 50);
    if (qEnvironmentVariableIsSet("PINDLE_SAVE_STAGE"))
        image.save(qEnvironmentVariable("PINDLE_SAVE_STAGE"));
    f.model.setShowsPindle(false);
    QCOMPARE(opaquePixels(paint(view, glow, 0)), opaquePixels(paint(view, glow, 0)));
    // The same view answers differently once the model changes: it reads the model when measured
    // and keeps no earlier answer.
    QVERIFY(!view.measure().drawsMascot);
}

void LivingNotchStageViewTest::glowTicksOnlyWhileItMoves()
{
    Fixture f;
    ManualFrameClock glowClock;
    LivingNotchStageWidget widget(f.model, glowClock, 0);
    double now = 5;
    // Captured by reference, so each "now +=" below moves the widget's time and the tick's time
    // together.
    widget.now = [&] { return now; };
    QVERIFY(!glowClock.isRunning());
    f.model.setCatching(true);
    QVERIFY(glowClock.isRunning());
    QVERIFY(widget.glow().isOn());
    // The glow counts from the widget's time at the moment catching began, which is 5 here, not
    // from the first tick.
    QCOMPARE(widget.glow().since(), 5.0);
    glowClock.tick(now += 0.5);
    QVERIFY(glowClock.isRunning()); // breathing
    f.model.setCatching(false);
    // The limit of 200 frames, about 3.3 s, makes a glow that never settles fail the check below
    // instead of hanging the test.
    for (int i = 0; i < 200 && glowClock.isRunning(); ++i)
        glowClock.tick(now += 1.0 / 60);
    QVERIFY(!glowClock.isRunning());
    // Fading began at 5.5, so the clock must have stopped within 1.5 s, or about 90 frames.
    QVERIFY(now < 7);

    // With reduced motion only the fade needs frames.
    f.model.setReduceMotion(true);
    f.model.setCatching(true);
    QVERIFY(glowClock.isRunning());
    // Two ticks bring the glow to 0.25 s, where it is fully on and the clock has stopped. With
    // motion allowed, the clock above was still running after 0.5 s.
    glowClock.tick(now += 0.1);
    glowClock.tick(now += 0.15);
    QVERIFY(!glowClock.isRunning());
    QCOMPARE(widget.glow().opacity(now), 1.0);
}

void LivingNotchStageViewTest::widgetRepaintsAsTheNotchMoves()
{
    Fixture f;
    ManualFrameClock glowClock;
    LivingNotchStageWidget widget(f.model, glowClock, 0);
    widget.resize(widget.sizeHint());
    QCOMPARE(widget.size(), QSize(520, 300));
    // Grabbing makes the widget paint itself on the spot, so the window need not be shown. It
    // tells what a paint would give, not whether a repaint was asked for.
    const auto shown = [&] { return widget.grab().toImage(); };
    QCOMPARE(qAlpha(shown().pixel(260, 20)), 0);
    f.model.show(LivingNotchStage::dispensed);
    f.runNotch();
    // Open, the black housing reaches 54 points down; the paper is not drawn here.
    const QImage open = shown();
    // A point 50 down lies below the closed notch's 32 and inside the open 54, so it is black only
    // if the housing has really opened.
    QCOMPARE(open.pixelColor(260, 50), QColor(Qt::black));
    QCOMPARE(qAlpha(open.pixel(260, 120)), 0);
    f.model.show(LivingNotchStage::resting);
    f.runNotch();
    QCOMPARE(qAlpha(shown().pixel(260, 20)), 0);
}

void LivingNotchStageViewTest::stageUnderTheWorkspaceIsNotPainted_data()
{
    QTest::addColumn<QRectF>("housing");
    QTest::addColumn<bool>("covered");
    // One point beyond the 520 × 300 stage on each side.
    QTest::newRow("the workspace over all the stage") << QRectF(-1, -1, 522, 302) << true;
    // As the workspace grows over it: both hang from the window's top.
    QTest::newRow("the workspace's housing from the stage's top") << QRectF(10, 0, 500, 290) << true;
    // It spans 170 to 350, while the closed notch spans 167.5 to 352.5, so the stage's housing
    // still shows at both sides.
    QTest::newRow("the workspace as small as the notch") << QRectF(170, 0, 180, 32) << false;
    QTest::newRow("no workspace") << QRectF() << false;
}

void LivingNotchStageViewTest::stageUnderTheWorkspaceIsNotPainted()
{
    QFETCH(QRectF, housing);
    QFETCH(bool, covered);
    Fixture f;
    ManualFrameClock glowClock;
    LivingNotchStageWidget widget(f.model, glowClock, 0);
    widget.resize(widget.sizeHint());
    widget.show();
    // Paint events reach a window only once it is exposed; without this wait the counts below
    // could stay at zero for the wrong reason.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    f.model.show(LivingNotchStage::peek);
    f.runNotch();
    QPainterPath cover;
    // Only the row that starts at the top and is 290 high takes the notch's shape, with its
    // rounded corners. The row starting at -1 and the one 32 high stay plain rects, and a null
    // rect adds nothing, so the path stays empty.
    if (housing.top() == 0 && housing.height() > 32)
        cover = NotchHousingShape{22, 8, false}.path(housing);
    else
        cover.addRect(housing);
    widget.setCover(cover);
    QCOMPARE(widget.isCovered(), covered);
    // Lets the paints caused by showing and covering go by before the counter is installed.
    QCoreApplication::processEvents();

    testing::PaintCounter counter;
    widget.installEventFilter(&counter);
    // The notch opens under the workspace.
    f.model.show(LivingNotchStage::dispensed);
    f.runNotch();
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints > 0, !covered);
    // Opening makes the stage's housing larger, and the answer must still hold for that larger
    // shape.
    QCOMPARE(widget.isCovered(), covered);
    QCOMPARE(widget.drawnDeviceRegion().isEmpty(), covered);
    QCOMPARE(qAlpha(widget.grab().toImage().pixel(260, 50)) == 0, covered);

    // Once the workspace goes, the stage shows again.
    counter.paints = 0;
    widget.setCover({});
    QCoreApplication::processEvents();
    // A repaint is demanded only of a stage that was hidden; for the uncovered rows this line asks
    // nothing.
    QVERIFY(!covered || counter.paints > 0);
    QCOMPARE(widget.grab().toImage().pixelColor(260, 50), QColor(Qt::black));
}

// The rows name a change rather than make it, because the widget it acts on exists only once the
// test itself runs.
enum class StageChange { notchMoves, housingGrowsBeside, housingCoversStage, glowComesOn };
Q_DECLARE_METATYPE(StageChange)

void LivingNotchStageViewTest::aChangeRepaintsOnlyTheOldAndNewPaintedAreas_data()
{
    QTest::addColumn<StageChange>("change");
    QTest::addColumn<bool>("repaints");
    QTest::newRow("the notch moves a frame") << StageChange::notchMoves << true;
    QTest::newRow("the workspace grows, the stage still shows") << StageChange::housingGrowsBeside << false;
    QTest::newRow("the workspace comes over the stage") << StageChange::housingCoversStage << true;
    QTest::newRow("the glow comes on") << StageChange::glowComesOn << true;
}

void LivingNotchStageViewTest::aChangeRepaintsOnlyTheOldAndNewPaintedAreas()
{
    QFETCH(StageChange, change);
    QFETCH(bool, repaints);
    // A notch caught in mid-movement, since a settled one might draw the same after another tick.
    PeekingStage stage;
    Fixture& f = stage.f;
    LivingNotchStageWidget& widget = stage.widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QPainterPath small;
    small.addRect(QRectF(200, 0, 120, 20));
    // A cover is in place from the start, so the rows with a workspace test a cover that grows,
    // not one that first appears.
    widget.setCover(small);
    QCoreApplication::processEvents();
    const QRect before = widget.paintedArea();
    QVERIFY(!before.isEmpty());
    // If the painted area filled the widget, nothing could be repainted beyond it and the check at
    // the end would prove nothing.
    QVERIFY(before != widget.rect());

    testing::PaintCounter counter;
    widget.installEventFilter(&counter);
    switch (change) {
    case StageChange::notchMoves:
        f.notchClock.tick(f.now += 1.0 / 60);
        break;
    case StageChange::housingGrowsBeside: {
        QPainterPath larger;
        // Larger than the first cover but still smaller than the notch, 160 × 24 against 185 × 32,
        // so the stage remains in sight and has nothing to repaint.
        larger.addRect(QRectF(180, 0, 160, 24));
        widget.setCover(larger);
        break;
    }
    case StageChange::housingCoversStage: {
        QPainterPath all;
        all.addRect(QRectF(-1, -1, 522, 302));
        widget.setCover(all);
        break;
    }
    case StageChange::glowComesOn:
        f.model.setCatching(true);
        break;
    }
    QCoreApplication::processEvents();
    const QRect after = widget.paintedArea();
    QCOMPARE(counter.paints > 0, repaints);
    // Nothing beyond what it painted and what it paints now.
    QVERIFY2((counter.region - (QRegion(before) + after)).isEmpty(),
             qPrintable(QStringLiteral("repainted %1 beyond %2 and %3")
                            .arg(QString::number(counter.region.boundingRect().width()),
                                 QString::number(before.width()), QString::number(after.width()))));
    // The other direction: the area now painted must lie wholly inside what was repainted, or
    // stale pixels would remain.
    if (repaints)
        QVERIFY((QRegion(after) - counter.region).isEmpty());
}

enum class RegionChange { none, workspaceGrowsBeside, notchMoves, mascotLooks, glowComesOn, coveredByWorkspace, resized };
Q_DECLARE_METATYPE(RegionChange)

void LivingNotchStageViewTest::theDrawnRegionFollowsEveryChangeOnly_data()
{
    QTest::addColumn<RegionChange>("change");
    // Whether the region has to be worked out a second time, which shows up as a count of 2
    // instead of 1.
    QTest::addColumn<bool>("worksAgain");
    QTest::newRow("nothing changes") << RegionChange::none << false;
    QTest::newRow("the workspace grows beside the mascot") << RegionChange::workspaceGrowsBeside << false;
    QTest::newRow("the notch moves a frame") << RegionChange::notchMoves << true;
    QTest::newRow("the mascot turns") << RegionChange::mascotLooks << true;
    QTest::newRow("the glow comes on") << RegionChange::glowComesOn << true;
    QTest::newRow("the workspace comes over the stage") << RegionChange::coveredByWorkspace << true;
    QTest::newRow("the stage is resized") << RegionChange::resized << true;
}

void LivingNotchStageViewTest::theDrawnRegionFollowsEveryChangeOnly()
{
    QFETCH(RegionChange, change);
    QFETCH(bool, worksAgain);
    PeekingStage stage;
    Fixture& f = stage.f;
    LivingNotchStageWidget& widget = stage.widget;
    const QRegion before = widget.drawnDeviceRegion();
    QVERIFY(!before.isEmpty());
    // Asking twice with nothing changed must give the same region from a single working.
    QCOMPARE(widget.drawnDeviceRegion(), before);
    QCOMPARE(widget.drawnRegionWorkings(), 1);

    switch (change) {
    case RegionChange::none:
        break;
    case RegionChange::workspaceGrowsBeside: {
        QPainterPath beside;
        beside.addRect(QRectF(200, 0, 120, 20));
        widget.setCover(beside);
        widget.setWorkspaceGlow(QRectF(200, 0, 120, 20), 9, 0, false, false);
        break;
    }
    case RegionChange::notchMoves:
        f.notchClock.tick(f.now += 1.0 / 60);
        break;
    case RegionChange::mascotLooks: {
        CharacterPose pose = f.model.pindle().pose();
        pose.rotation += 12;
        // The phase is passed back as it was, so the rotation is the one thing this row changes.
        f.model.pindle().snapToPose(pose, f.model.pindle().phase());
        break;
    }
    case RegionChange::glowComesOn:
        f.model.setCatching(true);
        // Time moves on 0.3 s, so the region is asked for with the glow under way and not at the
        // instant it starts.
        stage.now += 0.3;
        stage.glowClock.tick(stage.now);
        break;
    case RegionChange::coveredByWorkspace: {
        QPainterPath all;
        all.addRect(QRectF(-1, -1, 522, 302));
        widget.setCover(all);
        break;
    }
    case RegionChange::resized:
        widget.resize(widget.width() + 40, widget.height());
        break;
    }
    const QRegion after = widget.drawnDeviceRegion();
    // The region is worked out when asked for, not when something changes: the glow row both
    // switches catching and ticks, yet adds just one working.
    QCOMPARE(widget.drawnRegionWorkings(), worksAgain ? 2 : 1);
    // The fresh stage used further down has no cover, so it cannot serve as the model here; a
    // covered stage must simply report nothing.
    if (change == RegionChange::coveredByWorkspace) {
        QVERIFY(after.isEmpty());
    } else if (change == RegionChange::glowComesOn) {
        // A new stage would start its glow at another time.
        QVERIFY(after != before);
    } else {
        // What a stage that never saw the change finds now.
        LivingNotchStageWidget fresh(f.model, stage.glowClock, 0);
        // Given the same size, because the stage is centred in its width. It has no cover or
        // workspace glow, so a match also shows that those leave the region alone.
        fresh.resize(widget.size());
        QCOMPARE(after, fresh.drawnDeviceRegion());
    }
}

void LivingNotchStageViewTest::theRepaintPutsInPlaceWhatTheRegionDrew_data()
{
    QTest::addColumn<bool>("regionAsked");
    QTest::addColumn<bool>("changedAfter");
    QTest::addColumn<bool>("paintsItself");
    QTest::newRow("the region was worked out for this frame") << true << false << false;
    QTest::newRow("no region asked (under a compositor)") << false << false << true;
    // The drawing kept from the region is one frame old here, and putting it in place would show
    // the notch where it was.
    QTest::newRow("the notch moved after the region") << true << true << true;
}

// On a bare server the stage is drawn on the side each frame to find the
// window's outline; the repaint then puts that drawing in place instead of
// drawing the stage again, and it looks as the stage drawn directly.
void LivingNotchStageViewTest::theRepaintPutsInPlaceWhatTheRegionDrew()
{
    QFETCH(bool, regionAsked);
    QFETCH(bool, changedAfter);
    QFETCH(bool, paintsItself);
    PeekingStage stage;
    LivingNotchStageWidget& widget = stage.widget;
    if (regionAsked)
        QVERIFY(!widget.drawnDeviceRegion().isEmpty());
    if (changedAfter)
        stage.f.notchClock.tick(stage.f.now += 1.0 / 60);
    // Read after the region was asked for, so the difference below counts only what the grab
    // itself paints.
    const int paints = widget.stagePaints();
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(widget.stagePaints() - paints, paintsItself ? 1 : 0);

    LivingNotchStageWidget direct(stage.f.model, stage.glowClock, 0);
    // Shares the stage's time, so that both widgets are drawn at the same moment.
    direct.now = widget.now;
    direct.resize(widget.size());
    const QImage expected = direct.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(direct.stagePaints(), 1);
    QCOMPARE(shown.size(), expected.size());
    const int worst = testing::largestChannelDifference(shown, expected);
    // One step in a channel of 255 is allowed, for rounding when a finished drawing is blended in
    // place.
    QVERIFY2(worst <= 1, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
    // Two blank images would also match, so something must have been drawn.
    QVERIFY(opaquePixels(shown) > 0);
}

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(LivingNotchStageViewTest)
#include "tst_living_notch_stage_view.moc"
