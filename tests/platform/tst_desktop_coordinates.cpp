// The one conversion between the models' desktop coordinates (origin at the
// bottom-left of the primary screen, y up) and Qt's (y down), as pure maths
// over screen rectangles, so no display is needed.

#include "platform/desktop_coordinates.h"
#include "system/display_layout.h"

#include <QtTest>

using namespace pindle;

Q_DECLARE_METATYPE(pindle::DesktopRect)
Q_DECLARE_METATYPE(pindle::DesktopPoint)

namespace {

ScreenDescription screen(const QString& output, const QRectF& geometry)
{
    ScreenDescription s;
    s.outputName = output;
    s.geometry = geometry;
    s.availableGeometry = geometry;
    return s;
}

} // namespace

class DesktopCoordinatesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenFrames_data();
    void screenFrames();
    void points_data();
    void points();
    void edgePixelsBelongToTheirScreen();
};

void DesktopCoordinatesTest::screenFrames_data()
{
    QTest::addColumn<QList<QRectF>>("qtGeometries"); // the primary first
    QTest::addColumn<QList<DesktopRect>>("frames");

    // A 1280×800 screen left of a 1920×1080 primary, both aligned at the top.
    QTest::newRow("smaller screen left of the primary, tops aligned")
        << QList<QRectF>{{1280, 0, 1920, 1080}, {0, 0, 1280, 800}}
        << QList<DesktopRect>{{0, 0, 1920, 1080}, {-1280, 280, 1280, 800}};
    // The same, with the bottoms aligned: the left screen starts lower in Qt.
    QTest::newRow("smaller screen left of the primary, bottoms aligned")
        << QList<QRectF>{{1280, 0, 1920, 1080}, {0, 280, 1280, 800}}
        << QList<DesktopRect>{{0, 0, 1920, 1080}, {-1280, 0, 1280, 800}};
    // A taller screen on the left: the primary's top is 360 below Qt's origin.
    QTest::newRow("taller screen left of a lower primary")
        << QList<QRectF>{{2560, 360, 1920, 1080}, {0, 0, 2560, 1440}}
        << QList<DesktopRect>{{0, 0, 1920, 1080}, {-2560, 0, 2560, 1440}};
    QTest::newRow("screen above the primary")
        << QList<QRectF>{{0, 900, 1440, 900}, {0, 0, 1600, 900}}
        << QList<DesktopRect>{{0, 0, 1440, 900}, {0, 900, 1600, 900}};
}

void DesktopCoordinatesTest::screenFrames()
{
    QFETCH(QList<QRectF>, qtGeometries);
    QFETCH(QList<DesktopRect>, frames);

    QList<ScreenDescription> screens;
    for (qsizetype i = 0; i < qtGeometries.size(); ++i)
        screens << screen(QStringLiteral("OUT-%1").arg(i), qtGeometries[i]);
    const DisplayLayout layout(screens);
    const DesktopCoordinates coordinates = layout.coordinates();
    for (qsizetype i = 0; i < qtGeometries.size(); ++i) {
        QCOMPARE(layout.frame(i), frames[i]);
        QCOMPARE(coordinates.toQt(frames[i]), qtGeometries[i]);
    }
}

void DesktopCoordinatesTest::points_data()
{
    QTest::addColumn<QPointF>("qt");
    QTest::addColumn<DesktopPoint>("desktop");

    // Primary 1920×1080 at Qt (1280, 0); a 1280×800 screen on its left.
    QTest::newRow("primary's top-left corner") << QPointF(1280, 0) << DesktopPoint{0, 1080};
    QTest::newRow("primary's bottom-left corner") << QPointF(1280, 1080) << DesktopPoint{0, 0};
    QTest::newRow("left screen's top-left corner") << QPointF(0, 0) << DesktopPoint{-1280, 1080};
    QTest::newRow("left screen's bottom-right pixel") << QPointF(1279, 799) << DesktopPoint{-1, 281};
    QTest::newRow("fractional") << QPointF(2240.5, 540.25) << DesktopPoint{960.5, 539.75};
}

void DesktopCoordinatesTest::points()
{
    QFETCH(QPointF, qt);
    QFETCH(DesktopPoint, desktop);
    const DesktopCoordinates coordinates(QRectF(1280, 0, 1920, 1080));
    QCOMPARE(coordinates.fromQt(qt), desktop);
    QCOMPARE(coordinates.toQt(desktop), qt);
}

void DesktopCoordinatesTest::edgePixelsBelongToTheirScreen()
{
    // Pointer positions are whole pixels in Qt; the top row of a screen (where
    // its notch is) and its bottom row must both be found on that screen.
    const DisplayLayout layout({screen("DP-1", {1280, 0, 1920, 1080}), screen("HDMI-1", {0, 280, 1280, 800})});
    const DesktopCoordinates coordinates = layout.coordinates();
    const auto screenAt = [&](double x, double y) {
        return layout.screenContaining(coordinates.fromQt(QPointF(x, y))).value_or(-1);
    };
    QCOMPARE(screenAt(1280, 0), 0);     // primary, top row, left edge
    QCOMPARE(screenAt(3199, 1079), 0);  // primary, bottom-right pixel
    QCOMPARE(screenAt(1279, 280), 1);   // left screen, top row, right edge
    QCOMPARE(screenAt(0, 1079), 1);     // left screen, bottom-left pixel
    QCOMPARE(screenAt(100, 279), -1);   // above the left screen: no screen
    QCOMPARE(screenAt(3200, 10), -1);   // right of the primary
}

QTEST_GUILESS_MAIN(DesktopCoordinatesTest)
#include "tst_desktop_coordinates.moc"
