/*
 * Checks the sizes a notch workspace takes against tables of worked numbers: widths, open tabs,
 * compact notices and the area that counts as a pointer hit. Widths and tab sizes are asked of the
 * layout alone; notice sizes and hits go through a model built on a layout, because they also
 * depend on whether the notch rests open. A test slot takes its rows from the slot of the same
 * name ending in _data, so column names and QFETCH names must agree. The models get a clock that
 * is never ticked here, so the results come without time passing.
 */
#include "character/frame_clock.h"
#include "workspace/notch_workspace_layout.h"
#include "workspace/notch_workspace_model.h"

#include <QtTest>

using namespace pindle;

namespace {

using Kind = NotchWorkspaceNotice::Kind;
using Tab = NotchWorkspaceTab;

// Rows give widths first because those vary most; the height of 32 and the 900 available below
// change only where a row tests them.
NotchWorkspaceLayout layout(double notchWidth, double screenWidth, double notchHeight = 32, double available = 900)
{
    return {QSizeF(notchWidth, notchHeight), screenWidth, available};
}

} // namespace

class NotchWorkspaceLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widths_data();
    void widths();
    void tabSizes_data();
    void tabSizes();
    void noticeSizes_data();
    void noticeSizes();
    void hitTest_data();
    void hitTest();
};

void NotchWorkspaceLayoutTest::widths_data()
{
    QTest::addColumn<NotchWorkspaceLayout>("layout");
    QTest::addColumn<double>("widest");
    QTest::addColumn<double>("grid");
    QTest::addColumn<double>("openRest");
    QTest::addColumn<int>("clipColumns");

    // The widest is the screen less 32 (1512 - 32 = 1480), and the open rest is the notch plus 112
    // (185 + 112 = 297).
    QTest::newRow("185 on 1512") << layout(185, 1512) << 1480.0 << 680.0 << 297.0 << 4;
    QTest::newRow("200 on 700") << layout(200, 700) << 668.0 << 668.0 << 312.0 << 4;
    // A wide notch pushes the grid past its usual 680, here to 600 + 160 = 760, which makes room
    // for a fifth clipboard column.
    QTest::newRow("a wide notch") << layout(600, 2000) << 1968.0 << 760.0 << 712.0 << 5;
    // The notch itself is the lower bound: 300 - 32 = 268 is less than 400, so all three widths
    // stay at 400.
    QTest::newRow("a notch wider than its screen") << layout(400, 300) << 400.0 << 400.0 << 400.0 << 2;
    // Even without any width to work with, the column count is 1, not 0.
    QTest::newRow("a screen of no width") << layout(185, 0) << 185.0 << 185.0 << 185.0 << 1;
    QTest::newRow("a grid of 150") << layout(150, 150) << 150.0 << 150.0 << 150.0 << 1;
}

void NotchWorkspaceLayoutTest::widths()
{
    QFETCH(NotchWorkspaceLayout, layout);
    QFETCH(double, widest);
    QFETCH(double, grid);
    QFETCH(double, openRest);
    QFETCH(int, clipColumns);
    QCOMPARE(layout.widest(), widest);
    QCOMPARE(layout.gridWidth(), grid);
    QCOMPARE(layout.openRestWidth(), openRest);
    QCOMPARE(layout.gridColumns(NotchWorkspaceLayout::clipboardItemWidth), clipColumns);
}

void NotchWorkspaceLayoutTest::tabSizes_data()
{
    QTest::addColumn<NotchWorkspaceLayout>("layout");
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("showsAll");
    QTest::addColumn<QSizeF>("size");

    const NotchWorkspaceLayout standard = layout(185, 1512);
    QTest::newRow("commands") << standard << Tab::commands << 30 << false << QSizeF(680, 218);
    QTest::newRow("no clips") << standard << Tab::clipboard << 0 << true << QSizeF(680, 238);
    // Four clips fit in a row of 680. Ten clips make three rows, so showing all adds two rows of
    // 112 to the single one: 286 + 224 = 510.
    QTest::newRow("10 clips, one row") << standard << Tab::clipboard << 10 << false << QSizeF(680, 286);
    QTest::newRow("10 clips, all") << standard << Tab::clipboard << 10 << true << QSizeF(680, 510);
    QTest::newRow("500 clips, all, held to the screen")
        << standard << Tab::clipboard << 500 << true << QSizeF(680, 590);
    QTest::newRow("notes") << standard << Tab::notes << 3 << false << QSizeF(680, 332);
    // The screen limits the width here: 540 - 32 = 508.
    QTest::newRow("notes on a narrow screen") << layout(185, 540) << Tab::prompter << 3 << false << QSizeF(508, 436);
    QTest::newRow("9 shelf items, six to a row") << standard << Tab::shelf << 9 << false << QSizeF(680, 380);
    QTest::newRow("7 captures, all") << standard << Tab::captures << 7 << true << QSizeF(680, 394);
    QTest::newRow("agents") << standard << Tab::agents << 0 << false << QSizeF(680, 246);
    // Heights include the notch: with only 100 available the content still gets 160, and 160 + 32
    // = 192.
    QTest::newRow("a short screen keeps 160") << layout(185, 1512, 32, 100) << Tab::agents << 0 << false
                                              << QSizeF(680, 192);
}

void NotchWorkspaceLayoutTest::tabSizes()
{
    QFETCH(NotchWorkspaceLayout, layout);
    QFETCH(Tab, tab);
    QFETCH(int, count);
    QFETCH(bool, showsAll);
    QFETCH(QSizeF, size);
    QCOMPARE(layout.tabSize(tab, count, showsAll), size);
}

void NotchWorkspaceLayoutTest::noticeSizes_data()
{
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("restsOpen");
    QTest::addColumn<double>("contentWidth"); // what the notice views measure; 0: nothing
    QTest::addColumn<QSizeF>("size");

    // Notice widths build on the 185 notch: 185 + 150 = 335 for an alarm, 185 + 20 = 205 for the
    // bump.
    QTest::newRow("an alarm") << "alarm" << false << 0.0 << QSizeF(335, 110);
    QTest::newRow("the hover bump") << "hover" << false << 0.0 << QSizeF(205, 54);
    // The bump grows from the open rest, not from the bare notch: 297 + 44 = 341.
    QTest::newRow("the hover bump over an open rest") << "hover" << true << 0.0 << QSizeF(341, 54);
    QTest::newRow("the welcome's hints") << "hints" << false << 0.0 << QSizeF(565, 182);
    QTest::newRow("a cancelled capture") << "captureCancelled" << false << 0.0 << QSizeF(275, 72);
    QTest::newRow("a short copy fits its text") << "copied" << false << 300.0 << QSizeF(300, 100);
    // The measured 100 is raised to 185 + 90 = 275, and in the last row 900 is cut to 335. With an
    // open rest the floor is 335 too, so the text no longer changes the width.
    QTest::newRow("never narrower than the floor") << "copied" << false << 100.0 << QSizeF(275, 100);
    QTest::newRow("an open rest widens the floor") << "copied" << true << 100.0 << QSizeF(335, 100);
    QTest::newRow("never wider than its kind") << "copied" << false << 900.0 << QSizeF(335, 100);
}

void NotchWorkspaceLayoutTest::noticeSizes()
{
    QFETCH(QString, notice);
    QFETCH(bool, restsOpen);
    QFETCH(double, contentWidth);
    QFETCH(QSizeF, size);

    ManualFrameClock clock;
    NotchWorkspaceModel model(layout(185, 1512), clock);
    model.setRestsOpen(restsOpen);
    // Without a measured width the callback stays unset, and the size comes from the notice's kind
    // alone.
    if (contentWidth > 0)
        model.noticeContentWidth = [contentWidth](const NotchWorkspaceNotice&, int) { return contentWidth; };
    // The alarm is the default, so that name needs no branch below. Names without a branch must be
    // cases of Kind, because the lookup is dereferenced unchecked.
    NotchWorkspaceNotice shown = NotchWorkspaceNotice::alarm(5);
    if (notice == "hints")
        shown = NotchWorkspaceNotice::welcome({NotchWelcomeStep::Page::hints, std::nullopt});
    else if (notice == "copied")
        shown = NotchWorkspaceNotice::copied(ClipKind::text, "hi");
    else if (notice != "alarm")
        shown = NotchWorkspaceNotice::plain(*caseNamed<Kind>(notice));
    QCOMPARE(model.compactSize(shown), size);
}

void NotchWorkspaceLayoutTest::hitTest_data()
{
    QTest::addColumn<bool>("restsOpen");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("hits");

    // The resting 185 × 32 notch: x in [-92.5, 92.5), y in [0, 38).
    QTest::newRow("left edge") << false << QPointF(-92.5, 0) << true;
    QTest::newRow("right edge") << false << QPointF(92.5, 10) << false;
    QTest::newRow("6 below the notch") << false << QPointF(0, 37.9) << true;
    QTest::newRow("below that") << false << QPointF(0, 38) << false;
    QTest::newRow("above the screen") << false << QPointF(0, -0.1) << false;
    // An open rest of 297: x in [-154.5, 154.5), y in [0, 44).
    QTest::newRow("open rest, its margin") << true << QPointF(-154.5, 43.9) << true;
    // The margin is 6 on each side: 297 / 2 + 6 = 154.5. Left and top edges belong to the area,
    // right and bottom ones do not.
    QTest::newRow("open rest, past the margin") << true << QPointF(154.5, 20) << false;
    QTest::newRow("open rest, too low") << true << QPointF(0, 44) << false;
}

void NotchWorkspaceLayoutTest::hitTest()
{
    QFETCH(bool, restsOpen);
    QFETCH(QPointF, point);
    QFETCH(bool, hits);

    ManualFrameClock clock;
    NotchWorkspaceModel model(layout(185, 1512), clock);
    model.setRestsOpen(restsOpen);
    // Brings the frame to the new rest at once; the hit area is read from that frame, and no tick
    // would move it there later.
    model.restsOpenDidChange(false);
    QCOMPARE(model.frameContains(point.x(), point.y()), hits);
}

QTEST_MAIN(NotchWorkspaceLayoutTest)
#include "tst_notch_workspace_layout.moc"
