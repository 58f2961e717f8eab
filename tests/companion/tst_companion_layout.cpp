/*
 * Checks where the companion and its paper go on a display, with plain numbers in and points,
 * rectangles and sizes out, so it runs under a guiless main. Most tests come in pairs: a _data
 * function fills the rows, and the body feeds one row at a time to CompanionLayout and compares
 * the answer. Displays are described in desktop coordinates, with y going up, while the answers
 * are in the display's own coordinates, with y going down from its top-left corner. The arrival
 * and screen-change tests share one laptop-sized display as their starting point.
 */
#include "companion/companion_layout.h"

#include <QtTest>

using namespace pindle;

namespace {

// A display at `origin` (desktop coordinates, y up) with a panel of `topPanel`
// points across its top and one of `bottomPanel` across its bottom.
DisplayStage stage(double x, double y, double width, double height, double topPanel, double bottomPanel = 0)
{
    const DesktopRect frame{x, y, width, height};
    // With y going up, a bottom panel lifts the visible origin while a top panel only shortens the
    // height. For stage(1280, 100, 1920, 1080, 0, 40) the visible rectangle starts at y 140 and is
    // 1040 high.
    const DesktopRect visible{x, y + bottomPanel, width, height - topPanel - bottomPanel};
    // The notch is derived from frame and visible rather than passed in, so the three rectangles
    // of a stage can't disagree.
    return {QStringLiteral("DP-1"), frame, visible, NotchGeometry::drawn(frame, visible).rect, false};
}

DisplayStage laptop()
{
    return stage(0, 0, 1280, 800, 32);
}

} // namespace

class CompanionLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void place_data();
    void place();
    void hitTest_data();
    void hitTest();
    void paperSizesAndArea();
    void homeAndHiddenPoints_data();
    void homeAndHiddenPoints();
    void arrival_data();
    void arrival();
    void followScreenChange_data();
    void followScreenChange();
};

// The expected frames follow one rule: the paper starts 34 points to the side of the centre and 46
// above it. A centre of (500, 300) gives 500 + 34 = 534 and 300 - 46 = 254; opening left from x
// 900 gives 900 - 34 - 260 = 606. The leading column is true for the left side.
void CompanionLayoutTest::place_data()
{
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<bool>("leading");

    const QRectF wide(0, 0, 1000, 600);
    const QRectF narrow(0, 0, 400, 600);
    const QSizeF paper(260, 232);
    QTest::newRow("middle opens right") << QPointF(500, 300) << wide << paper << QRectF(534, 254, 260, 232) << false;
    QTest::newRow("100 from the right edge opens left")
        << QPointF(900, 300) << wide << paper << QRectF(606, 254, 260, 232) << true;
    // 740 + 260 is exactly 1000, so a paper that touches the area's right edge still fits.
    QTest::newRow("right side just fits") << QPointF(706, 300) << wide << paper << QRectF(740, 254, 260, 232) << false;
    // Opening right would end at 544 and opening left would start at -44, so neither fits in 400.
    // The centre has 250 points to its left and 150 to its right, so left wins and the frame is
    // pushed in to x 0.
    QTest::newRow("neither fits, more room left")
        << QPointF(250, 300) << narrow << paper << QRectF(0, 254, 260, 232) << true;
    QTest::newRow("neither fits, more room right")
        << QPointF(150, 300) << narrow << paper << QRectF(140, 254, 260, 232) << false;
    // With 200 points on both sides the choice is right, and the frame is pushed back to 400 - 260
    // = 140.
    QTest::newRow("neither fits, a tie goes right")
        << QPointF(200, 300) << narrow << paper << QRectF(140, 254, 260, 232) << false;
    QTest::newRow("kept below the area's top")
        << QPointF(500, 20) << QRectF(0, 32, 1000, 600) << paper << QRectF(534, 32, 260, 232) << false;
    // The area ends at 32 + 600 = 632, so the lowest top edge is 632 - 232 = 400 instead of 600 -
    // 46 = 554.
    QTest::newRow("kept above the area's bottom")
        << QPointF(500, 600) << QRectF(0, 32, 1000, 600) << paper << QRectF(534, 400, 260, 232) << false;
    // The paper can't fit, so the near edges have to win over the far ones. Applying the
    // right-hand limit last would give x 210 - 260 = -50.
    QTest::newRow("larger than the area: its top-left corner")
        << QPointF(100, 50) << QRectF(10, 20, 200, 100) << paper << QRectF(10, 20, 260, 232) << false;
}

void CompanionLayoutTest::place()
{
    QFETCH(QPointF, centre);
    QFETCH(QRectF, area);
    QFETCH(QSizeF, size);
    QFETCH(QRectF, frame);
    QFETCH(bool, leading);

    const CompanionLayout::PaperPlacement placement = CompanionLayout::place(centre, area, size);
    QCOMPARE(placement.frame, frame);
    // The side is compared separately because a clamped frame no longer shows it.
    QCOMPARE(placement.opensToLeading, leading);
}

// The hit shape is a capsule in a box 56 wide and 108 high: two half circles of radius 28, centred
// 26 points above and below the mascot's centre, joined by straight sides.
void CompanionLayoutTest::hitTest_data()
{
    QTest::addColumn<QPointF>("offset"); // from the mascot's centre
    QTest::addColumn<bool>("hit");

    QTest::newRow("centre") << QPointF(0, 0) << true;
    QTest::newRow("27 left at the centre's height") << QPointF(-27, 0) << true;
    // The left and top edges belong to the shape and the right and bottom edges don't, so -28 hits
    // and 28 misses, and further down -54 hits and 54 misses.
    QTest::newRow("left edge of the box") << QPointF(-28, 0) << true;
    QTest::newRow("right edge of the box") << QPointF(28, 0) << false;
    // From the upper cap's centre at (0, -26) this is 27 across and 27 up, about 38 points, past
    // the radius of 28.
    QTest::newRow("box corner outside the capsule") << QPointF(27, -53) << false;
    QTest::newRow("where the upper cap begins") << QPointF(27, -26) << true;
    QTest::newRow("top of the upper cap") << QPointF(0, -54) << true;
    QTest::newRow("above the box") << QPointF(0, -55) << false;
    // 20 across and 14 up from the cap's centre is about 24.4, inside 28; the next row's 25 and 19
    // make about 31.4, outside.
    QTest::newRow("inside the upper cap") << QPointF(20, -40) << true;
    QTest::newRow("beside the upper cap") << QPointF(25, -45) << false;
    QTest::newRow("inside the lower cap") << QPointF(-20, 40) << true;
    QTest::newRow("bottom edge of the box") << QPointF(0, 54) << false;
    QTest::newRow("just above the bottom edge") << QPointF(0, 53.5) << true;
}

void CompanionLayoutTest::hitTest()
{
    QFETCH(QPointF, offset);
    QFETCH(bool, hit);

    const QPointF centre(400, 300);
    QCOMPARE(CompanionLayout::hitTest(centre + offset, centre), hit);
}

void CompanionLayoutTest::paperSizesAndArea()
{
    using CompanionLayout::expandedPaperSize;
    // The expanded paper is 400 by 480 but keeps 24 points of the area free, so 300 becomes 276.
    // It stops shrinking at the small paper's 260 by 232, even when that is larger than the area.
    QCOMPARE(expandedPaperSize(QRectF(0, 0, 1280, 768)), QSizeF(400, 480));
    QCOMPARE(expandedPaperSize(QRectF(0, 0, 300, 300)), QSizeF(276, 276));
    QCOMPARE(expandedPaperSize(QRectF(0, 0, 100, 100)), QSizeF(260, 232));

    const QRectF area(0, 0, 1280, 768);
    QCOMPARE(CompanionLayout::paperSize(PaperMode::commands, area), QSizeF(260, 232));
    QCOMPARE(CompanionLayout::paperSize(PaperMode::screenshot, area), QSizeF(260, 232));
    QCOMPARE(CompanionLayout::paperSize(PaperMode::clipboard, area), QSizeF(400, 480));
    QCOMPARE(CompanionLayout::paperSize(PaperMode::fileShelf, area), QSizeF(400, 480));
    QCOMPARE(CompanionLayout::paperSize(PaperMode::quickNotes, area), QSizeF(400, 480));

    using CompanionLayout::paperArea;
    // With no display there is still a fixed area to lay the paper out in.
    QCOMPARE(paperArea(std::nullopt), QRectF(0, 32, 1000, 600));
    QCOMPARE(paperArea(laptop()), QRectF(0, 32, 1280, 768));
    // A display right of and above the primary one, with a panel at its
    // bottom only: its own top-left corner is the origin.
    QCOMPARE(paperArea(stage(1280, 100, 1920, 1080, 0, 40)), QRectF(0, 0, 1920, 1040));
}

void CompanionLayoutTest::homeAndHiddenPoints_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("topPanel");
    QTest::addColumn<double>("bottomPanel");
    QTest::addColumn<double>("inset");
    QTest::addColumn<QPointF>("home");

    QTest::newRow("top panel of 32") << 0.0 << 1280.0 << 32.0 << 0.0 << 32.0 << QPointF(640.5, 90);
    QTest::newRow("panel at the bottom only") << 0.0 << 1280.0 << 0.0 << 40.0 << 0.0 << QPointF(640.5, 58);
    QTest::newRow("no panel") << 0.0 << 1280.0 << 0.0 << 0.0 << 0.0 << QPointF(640.5, 58);
    // The display's desktop x of 1280 leaves no trace in home: 1920 / 2 + 0.5 = 960.5 is counted
    // from its own left edge, and 27 + 58 = 85 from its top.
    QTest::newRow("second display to the right") << 1280.0 << 1920.0 << 27.0 << 0.0 << 27.0 << QPointF(960.5, 85);
}

void CompanionLayoutTest::homeAndHiddenPoints()
{
    QFETCH(double, x);
    QFETCH(double, width);
    QFETCH(double, topPanel);
    QFETCH(double, bottomPanel);
    QFETCH(double, inset);
    QFETCH(QPointF, home);

    const DisplayStage display = stage(x, 0, width, 900, topPanel, bottomPanel);
    QCOMPARE(CompanionLayout::topInset(display), inset);
    QCOMPARE(CompanionLayout::restDepth(display), inset + 58);
    QCOMPARE(CompanionLayout::homePoint(display), home);
    // Hidden above the top edge, whatever panel there is.
    QCOMPARE(CompanionLayout::hiddenPoint(display), QPointF(home.x(), -60));
}

// The mascot rises at home unless reduced motion or a paper puts it at its place directly. The
// pendingRest column is the place it still has to travel to, and is empty when no journey is left.
void CompanionLayoutTest::arrival_data()
{
    QTest::addColumn<std::optional<QPointF>>("rest");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("withPaper");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<std::optional<QPointF>>("pendingRest");

    // The drawn notch's left edge is a whole point, so its centre is half
    // a point right of the display's.
    const QPointF home(640.5, 90);
    const QPointF rest(300, 400);
    const std::optional<QPointF> none;
    QTest::newRow("no place: home") << none << false << false << home << none;
    // A streamed value needs exactly the type of its column, so the point is wrapped in
    // std::optional; a bare QPointF would stop the run with a type mismatch.
    QTest::newRow("rises at home, then travels") << std::optional(rest) << false << false << home << std::optional(rest);
    QTest::newRow("reduced motion: at its place at once") << std::optional(rest) << true << false << rest << none;
    QTest::newRow("with a paper: at its place at once") << std::optional(rest) << false << true << rest << none;
    // 9.5 across and 20 down is about 22.1 points, which is treated as home; the 24 of the last
    // row is not.
    QTest::newRow("22 points from home counts as home")
        << std::optional(QPointF(650, 110)) << false << false << home << none;
    QTest::newRow("near home with reduced motion") << std::optional(QPointF(650, 110)) << true << false << home << none;
    QTest::newRow("24 points from home is a place")
        << std::optional(QPointF(664.5, 90)) << false << false << home << std::optional(QPointF(664.5, 90));
}

void CompanionLayoutTest::arrival()
{
    QFETCH(std::optional<QPointF>, rest);
    QFETCH(bool, reduceMotion);
    QFETCH(bool, withPaper);
    QFETCH(QPointF, centre);
    QFETCH(std::optional<QPointF>, pendingRest);

    const CompanionLayout::Arrival arrival =
        CompanionLayout::arrival({laptop(), rest}, reduceMotion, withPaper);
    QCOMPARE(arrival.centre, centre);
    QVERIFY(arrival.pendingRest == pendingRest);
}

void CompanionLayoutTest::followScreenChange_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("display"); // what the system now reports
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPointF>("centre");

    // The mascot sits in the middle of the laptop's resting area, (640, 416).
    const QPointF stays(640, 416);
    QTest::newRow("asleep: nothing") << "sleeping" << "larger" << "none" << QPointF();
    QTest::newRow("unchanged: nothing") << "idle" << "same" << "none" << QPointF();
    QTest::newRow("unplugged while idle") << "idle" << "gone" << "sleepNow" << stays;
    QTest::newRow("unplugged while dragged") << "dragging" << "gone" << "sleepNow" << stays;
    // The relative place is counted within the resting area. On the larger display that area runs
    // from y 32 + 58 = 90 to 1080 - 58 = 1022, so its middle is at (960, 556).
    QTest::newRow("idle keeps its relative place") << "idle" << "larger" << "restage" << QPointF(960, 556);
    QTest::newRow("working keeps its relative place") << "working" << "larger" << "restage" << QPointF(960, 556);
    QTest::newRow("notepad keeps its relative place") << "notepad" << "larger" << "restage" << QPointF(960, 556);
    // The resting area's top goes down by the 16 extra points while its bottom stays, so a mascot
    // halfway down moves by half of that, to 424.
    QTest::newRow("a new top panel moves it down")
        << "idle" << "taller panel" << "restage" << QPointF(640, 416 + 16 - 16.0 * 0.5);
    QTest::newRow("waking goes to the new home") << "waking" << "larger" << "restage" << QPointF(960.5, 90);
    QTest::newRow("dragged stays under the pointer") << "dragging" << "larger" << "restage" << stays;
    // The display still exists here, but the way back to sleep is cut short instead of being
    // restaged.
    QTest::newRow("falling asleep: asleep at once") << "returningToSleep" << "larger" << "sleepNow" << stays;
}

void CompanionLayoutTest::followScreenChange()
{
    QFETCH(QString, state);
    QFETCH(QString, display);
    QFETCH(QString, kind);
    QFETCH(QPointF, centre);

    // "gone" matches no branch and leaves current empty, which stands for an unplugged display. A
    // misspelt name in a row would be taken as unplugged too.
    std::optional<DisplayStage> current;
    if (display == QLatin1String("same"))
        current = laptop();
    else if (display == QLatin1String("larger"))
        current = stage(0, 0, 1920, 1080, 32);
    else if (display == QLatin1String("taller panel"))
        current = stage(0, 0, 1280, 800, 48);

    const std::optional<CompanionState> parsedState = caseNamed<CompanionState>(state);
    QVERIFY(parsedState);
    const CompanionLayout::ScreenChange change =
        CompanionLayout::followScreenChange(*parsedState, laptop(), QPointF(640, 416), current);
    // The kind serves as an index, so these names must keep the order of the enumerators in
    // ScreenChange::Kind; at() throws for a kind past the third.
    const std::array<const char*, 3> kinds{"none", "sleepNow", "restage"};
    QCOMPARE(QString::fromLatin1(kinds.at(std::size_t(change.kind))), kind);
    if (change.kind != CompanionLayout::ScreenChange::Kind::none)
        QCOMPARE(change.centre, centre);
}

QTEST_GUILESS_MAIN(CompanionLayoutTest)
#include "tst_companion_layout.moc"
