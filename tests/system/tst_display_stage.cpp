/*
 * Checks display geometry, naming and choice on hand-made screen descriptions, so no real screen
 * is needed. Descriptions go into a DisplayLayout, which hands out identifiers, stages and the
 * preferred screen, and NotchDisplay is built from that layout. Two coordinate systems meet here:
 * ScreenDescription uses Qt's, with y growing downwards, while DesktopRect and DesktopPoint have y
 * growing upwards from the bottom of the primary screen. Resting areas are QRectF values measured
 * from the top left corner of their own display.
 */
#include "livingnotch/notch_display.h"
#include "system/display_layout.h"
#include "system/display_stage.h"

#include <QtTest>

using namespace pindle;

Q_DECLARE_METATYPE(pindle::DesktopRect)

namespace {

// Without an available area the whole screen counts as free, which stands for a screen with no
// panels.
ScreenDescription screen(const QString& output, const QRectF& geometry, const QRectF& available = {})
{
    ScreenDescription s;
    s.outputName = output;
    s.geometry = geometry;
    s.availableGeometry = available.isNull() ? geometry : available;
    return s;
}

// Manufacturer and model are the same for each monitor made here, so only the serial and the
// output name can tell two of them apart. No panel is set, so the whole screen is free.
ScreenDescription monitor(const QString& output, const QRectF& geometry, const QString& serial)
{
    ScreenDescription s = screen(output, geometry);
    s.manufacturer = QStringLiteral("DEL");
    s.model = QStringLiteral("DELL U2720Q");
    s.serialNumber = serial;
    return s;
}

// The notch is worked out from the same two rectangles, so a test can't pair a frame with a notch
// that doesn't belong to it.
DisplayStage stage(const DesktopRect& frame, const DesktopRect& visible)
{
    return DisplayStage{QStringLiteral("test"), frame, visible, NotchGeometry::drawn(frame, visible).rect, false};
}

} // namespace

class DisplayStageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawnNotch_data();
    void drawnNotch();
    void restingArea_data();
    void restingArea();
    void fractions();
    void identifiers_data();
    void identifiers();
    void builtInNamesAndMirrors();
    void preferredScreen();
    void notchDisplays();
};

void DisplayStageTest::drawnNotch_data()
{
    QTest::addColumn<DesktopRect>("frame");
    QTest::addColumn<DesktopRect>("visible");
    QTest::addColumn<DesktopRect>("notch");

    // The notch is 185 × 32 and centred: (1920 - 185) / 2 = 867.5, rounded to 868. Its top meets
    // the top of the visible part, so y is 1048 - 32 = 1016.
    QTest::newRow("top panel of 32 points: hangs below it")
        << DesktopRect{0, 0, 1920, 1080} << DesktopRect{0, 0, 1920, 1048} << DesktopRect{868, 1016, 185, 32};
    QTest::newRow("panel at the bottom: at the top edge")
        << DesktopRect{0, 0, 1920, 1080} << DesktopRect{0, 44, 1920, 1036} << DesktopRect{868, 1048, 185, 32};
    // The panel takes 16 points, half the notch's height, and still the notch starts under it:
    // 1064 - 32 = 1032.
    QTest::newRow("thin top panel: below it too")
        << DesktopRect{0, 0, 1920, 1080} << DesktopRect{0, 0, 1920, 1064} << DesktopRect{868, 1032, 185, 32};
    QTest::newRow("1512 wide: x 664, halves away from zero")
        << DesktopRect{0, 0, 1512, 982} << DesktopRect{0, 0, 1512, 982} << DesktopRect{664, 950, 185, 32};
    // The centre gives -1280 + 547.5 = -732.5, which must become -733; rounding halves upwards
    // would give -732. The y is 280 + 800 - 32 = 1048.
    QTest::newRow("screen left of the primary: halves away from zero")
        << DesktopRect{-1280, 280, 1280, 800} << DesktopRect{-1280, 280, 1280, 800}
        << DesktopRect{-733, 1048, 185, 32};
}

void DisplayStageTest::drawnNotch()
{
    QFETCH(DesktopRect, frame);
    QFETCH(DesktopRect, visible);
    QFETCH(DesktopRect, notch);
    const NotchGeometry geometry = NotchGeometry::drawn(frame, visible);
    QCOMPARE(geometry.rect, notch);
    QVERIFY(!geometry.isHardwareNotch);
    // It touches the top of what the panels leave free.
    QCOMPARE(geometry.rect.maxY(), std::min(frame.maxY(), visible.maxY()));
}

void DisplayStageTest::restingArea_data()
{
    QTest::addColumn<DesktopRect>("frame");
    QTest::addColumn<DesktopRect>("visible");
    QTest::addColumn<QRectF>("area");

    // The area keeps 32 points free at the left and right of the visible part and 58 at its top
    // and bottom. Here x is 64 + 32 = 96 and the width 1856 - 64 = 1792; the top is the panel's 32
    // + 58 = 90 and the height 1048 - 116 = 932.
    QTest::newRow("top panel and a left dock") << DesktopRect{0, 0, 1920, 1080} << DesktopRect{64, 0, 1856, 1048}
                                               << QRectF(96, 90, 1792, 932);
    // The display's place on the desktop drops out: the area starts at (32, 58) although the frame
    // starts at (-1280, 280).
    QTest::newRow("screen left of the primary") << DesktopRect{-1280, 280, 1280, 800}
                                                << DesktopRect{-1280, 280, 1280, 800} << QRectF(32, 58, 1216, 684);
    // The width would do, 200 - 64 = 136, but the height would be 100 - 116 = -16. One axis
    // without room collapses both, to the centre.
    QTest::newRow("200 × 100: zero size at the centre")
        << DesktopRect{0, 0, 200, 100} << DesktopRect{0, 0, 200, 100} << QRectF(100, 50, 0, 0);
    // Here the margins use up exactly the whole size, 64 - 64 and 116 - 116, so the corner at (32,
    // 58) is also the centre.
    QTest::newRow("64 × 116: zero size too") << DesktopRect{0, 0, 64, 116} << DesktopRect{0, 0, 64, 116}
                                             << QRectF(32, 58, 0, 0);
    // The centre is that of the visible part, not of the frame: the upper 100 points are taken, so
    // y is 100 + 50 = 150.
    QTest::newRow("wide enough, too short: centre")
        << DesktopRect{0, 0, 400, 200} << DesktopRect{0, 0, 400, 100} << QRectF(200, 150, 0, 0);
}

void DisplayStageTest::restingArea()
{
    QFETCH(DesktopRect, frame);
    QFETCH(DesktopRect, visible);
    QFETCH(QRectF, area);
    QCOMPARE(stage(frame, visible).restingArea(), area);
}

void DisplayStageTest::fractions()
{
    const DisplayStage wide = stage({0, 0, 1920, 1080}, {0, 0, 1920, 1048}); // area (32, 90, 1856, 932)
    QCOMPARE(wide.relativePosition({0, 0}), QPointF(0, 0)); // left of and above the area
    QCOMPARE(wide.relativePosition({5000, 5000}), QPointF(1, 1));
    // A quarter of the area each way: 1856 / 4 = 464 and 932 / 4 = 233.
    QCOMPARE(wide.relativePosition({32 + 464, 90 + 233}), QPointF(0.25, 0.25));
    QCOMPARE(wide.absolutePoint({-0.3, 1.7}), QPointF(32, 90 + 932)); // left edge, bottom edge
    const QPointF inside(700, 400);
    // The round trip holds for points inside the area; one outside is clamped and comes back on
    // the edge.
    QCOMPARE(wide.absolutePoint(wide.relativePosition(inside)), inside);

    // Saved on a 1440-point display, restored on a 1920-point one at the same
    // fractions of the resting area.
    const DisplayStage small = stage({0, 0, 1440, 900}, {0, 0, 1440, 868}); // area (32, 90, 1376, 752)
    const QPointF fractions = small.relativePosition({32 + 1376 * 0.75, 90 + 752 * 0.5});
    QCOMPARE(fractions, QPointF(0.75, 0.5));
    QCOMPARE(wide.absolutePoint(fractions), QPointF(32 + 1856 * 0.75, 90 + 932 * 0.5));

    // An axis without extent gives 0.5.
    const DisplayStage narrow = stage({0, 0, 64, 1080}, {0, 0, 64, 1080}); // area (32, 58, 0, 964)
    // The width is 64 - 64 = 0, so a fraction of it would be a division by zero. The other axis
    // still works: y 58 is the top of the area and gives 0.
    QCOMPARE(narrow.relativePosition({10, 58}).x(), 0.5);
    QCOMPARE(narrow.relativePosition({10, 58}).y(), 0.0);
}

void DisplayStageTest::identifiers_data()
{
    QTest::addColumn<QList<ScreenDescription>>("screens");
    QTest::addColumn<QStringList>("identifiers");

    QTest::newRow("EDID serial, else the output name")
        << QList<ScreenDescription>{screen("eDP-1", {0, 0, 1920, 1200}), monitor("DP-2", {1920, 0, 3840, 2160}, "7XJ2")}
        << QStringList{"eDP-1", "DEL/DELL U2720Q/7XJ2"};
    QTest::newRow("a model without a serial uses the output name")
        << QList<ScreenDescription>{monitor("HDMI-1", {0, 0, 1920, 1080}, "")} << QStringList{"HDMI-1"};
    // The first screen keeps the plain identifier and the later one gets its output name added, so
    // the result depends on the order of the list.
    QTest::newRow("two monitors reporting one serial stay apart")
        << QList<ScreenDescription>{monitor("DP-1", {0, 0, 3840, 2160}, "0"),
                                    monitor("DP-2", {3840, 0, 3840, 2160}, "0")}
        << QStringList{"DEL/DELL U2720Q/0", "DEL/DELL U2720Q/0@DP-2"};
    // With neither serial nor output name the position is used, counted from 1.
    QTest::newRow("no name at all") << QList<ScreenDescription>{screen("", {0, 0, 800, 600})}
                                    << QStringList{"screen-1"};
}

void DisplayStageTest::identifiers()
{
    QFETCH(QList<ScreenDescription>, screens);
    QFETCH(QStringList, identifiers);
    const DisplayLayout layout(screens);
    QStringList found;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        found << layout.identifier(i);
        // Each identifier must lead back to its own screen, which fails as soon as two screens
        // share one.
        QCOMPARE(layout.screenWithIdentifier(found.last()), std::optional<qsizetype>(i));
        QCOMPARE(layout.stage(i).displayID, found.last());
    }
    QCOMPARE(found, identifiers);
    QVERIFY(!layout.screenWithIdentifier("nowhere").has_value());
}

void DisplayStageTest::builtInNamesAndMirrors()
{
    // The first screen is the primary. The third has the same geometry, to be seen as its mirror,
    // and the last has neither a built-in type of output name nor a model.
    const DisplayLayout layout({screen("eDP-1", {0, 0, 1920, 1200}, {0, 32, 1920, 1168}),
                                monitor("HDMI-1", {1920, 0, 2560, 1440}, "ABC"), screen("LVDS1", {0, 0, 1920, 1200}),
                                screen("DSI-1", {4480, 0, 800, 1280}), screen("VGA-1", {4480, 1280, 800, 600})});
    QCOMPARE(layout.isBuiltIn(0), true);
    QCOMPARE(layout.isBuiltIn(1), false);
    QCOMPARE(layout.isBuiltIn(2), true);
    QCOMPARE(layout.isBuiltIn(3), true);
    QCOMPARE(layout.name(0), QStringLiteral("Built-in Display"));
    QCOMPARE(layout.name(1), QStringLiteral("DELL U2720Q"));
    QCOMPARE(layout.name(4), QStringLiteral("VGA-1"));
    // Showing exactly the primary's area: a mirror of it.
    QCOMPARE(layout.mirrors(2), std::optional<QString>("eDP-1"));
    QVERIFY(!layout.mirrors(0).has_value());
    QVERIFY(!layout.mirrors(1).has_value());
    // The primary, and screens with a panel at the top, have a menu bar.
    QCOMPARE(layout.hasMenuBar(0), true);
    QCOMPARE(layout.hasMenuBar(1), false);
}

void DisplayStageTest::preferredScreen()
{
    // The built-in screen is second in the list and the pointer is on the other one, so neither
    // order nor pointer can explain its being chosen.
    const DisplayLayout docked({monitor("DP-1", {0, 0, 2560, 1440}, "A"), screen("eDP-1", {2560, 0, 1920, 1200})});
    const DesktopPoint onMonitor{100, 100};
    const DesktopPoint offScreen{-500, -500};
    QCOMPARE(docked.preferredScreen(DisplayPreference::notchedDisplay, onMonitor), std::optional<qsizetype>(1));
    QCOMPARE(docked.preferredScreen(DisplayPreference::pointerDisplay, onMonitor), std::optional<qsizetype>(0));

    const DisplayLayout desktop({monitor("DP-1", {0, 0, 2560, 1440}, "A"), monitor("DP-2", {2560, 0, 2560, 1440}, "B")});
    // With no built-in screen the pointer decides: x 3000 lies on the second monitor, which spans
    // 2560 to 5120. With the pointer on no screen there is no answer, not a default one.
    QCOMPARE(desktop.preferredScreen(DisplayPreference::notchedDisplay, {3000, 10}), std::optional<qsizetype>(1));
    QVERIFY(!desktop.preferredScreen(DisplayPreference::notchedDisplay, offScreen).has_value());
    QVERIFY(!DisplayLayout().preferredScreen(DisplayPreference::pointerDisplay, onMonitor).has_value());
    QVERIFY(DisplayLayout().stages().isEmpty());
}

void DisplayStageTest::notchDisplays()
{
    ScreenDescription laptop = screen("eDP-1", {0, 0, 1920, 1200}, {0, 32, 1920, 1168});
    laptop.scale = 2;
    const DisplayLayout layout({laptop, monitor("HDMI-1", {-1280, 0, 1280, 800}, "S1")});
    const QList<NotchDisplay> displays = NotchDisplay::displays(layout);
    QCOMPARE(displays.size(), 2);

    const NotchDisplay& first = displays[0];
    QCOMPARE(first.id, QStringLiteral("eDP-1"));
    QCOMPARE(first.name, QStringLiteral("Built-in Display"));
    QCOMPARE(first.frame, (DesktopRect{0, 0, 1920, 1200}));
    // The panel covers the top 32 points. Counted from the bottom the free part runs from 0 to
    // 1168, so y is 0 here where the description has 32.
    QCOMPARE(first.visibleFrame, (DesktopRect{0, 0, 1920, 1168}));
    QCOMPARE(first.scale, 2.0);
    QVERIFY(first.isBuiltIn);
    QVERIFY(!first.hardwareNotch.has_value());
    QVERIFY(!first.mirrors.has_value());
    QVERIFY(first.hasMenuBar);

    const NotchDisplay& second = displays[1];
    QCOMPARE(second.id, QStringLiteral("DEL/DELL U2720Q/S1"));
    // The tops are aligned in Qt's coordinates, so the bottom of this shorter screen lies 1200 -
    // 800 = 400 above that of the primary.
    QCOMPARE(second.frame, (DesktopRect{-1280, 400, 1280, 800}));
    QVERIFY(!second.isBuiltIn);
    QVERIFY(!second.hasMenuBar);

    // The stages carry the drawn notches: under the top panel, and at the
    // top edge where there is none.
    const QList<DisplayStage> stages = layout.stages();
    // Below the panel: 1168 - 32 = 1136. On the second screen, with no panel, the top is at 400 +
    // 800 = 1200, which puts the notch at 1168.
    QCOMPARE(stages[0].notchRect, (DesktopRect{868, 1136, 185, 32}));
    QCOMPARE(stages[1].notchRect, (DesktopRect{-733, 1168, 185, 32}));
}

QTEST_GUILESS_MAIN(DisplayStageTest)
#include "tst_display_stage.moc"
