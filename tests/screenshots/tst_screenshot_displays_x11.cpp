// Screenshots across two real monitors (an X server with the dummy driver:
// a 1920 × 1080 primary and a 1280 × 800 monitor on its left, lower down):
// the displays in desktop coordinates, an area cut from the left monitor's
// still at the right place, a drag that stops at its display's edge, and a
// monitor switched off while the user chooses.

#include "screenshots/own_windows.h"
#include "screenshots/screen_selection_overlay.h"
#include "screenshots/x11_screen_capturer.h"
#include "support/run_shell.h"
#include "support/x11_input_grab.h"
#include "support/x11_test_display.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;

namespace {

X11TestDisplay* display = nullptr;

} // namespace

class ScreenshotDisplaysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void displaysInDesktopCoordinates();
    void areaOnTheSecondMonitor();
    void dragStopsAtTheMonitorsEdge();
    void monitorSwitchedOffWhileChoosing();
};

void ScreenshotDisplaysTest::initTestCase()
{
    QTRY_COMPARE(QGuiApplication::screens().size(), 2);
}

void ScreenshotDisplaysTest::displaysInDesktopCoordinates()
{
    const QList<CaptureDisplay> displays = captureDisplaysFromScreens();
    QCOMPARE(displays.size(), 2);
    QCOMPARE(displays[0].frame, (DesktopRect{0, 0, 1920, 1080})); // the primary first
    QCOMPARE(displays[1].frame, (DesktopRect{-1280, 0, 1280, 800}));
    QVERIFY(displays[0].id != displays[1].id);
}

void ScreenshotDisplaysTest::areaOnTheSecondMonitor()
{
    // A red block on the left monitor, 100 pixels in and 100 down from its top.
    QWidget block(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    block.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    block.setPalette(palette);
    block.setGeometry(100, 380, 200, 100);
    block.show();
    QVERIFY(QTest::qWaitForWindowExposed(&block));
    QTest::qWait(100);

    OwnWindows own;
    X11ScreenCapturer capturer(own);
    const CaptureDisplay left = capturer.displays().at(1);
    capturer.takeStills(capturer.displays());
    QCOMPARE(capturer.still(left).size(), QSize(1280, 800));
    // The block in desktop coordinates: x −1180, top 800 − 100 = 700.
    std::optional<CapturedImage> captured;
    capturer.captureArea(AreaSelection{left, {-1190, 590, 220, 120}}, [&](Result<CapturedImage, ScreenshotError> r) {
        if (r)
            captured = *r;
    });
    QVERIFY(captured);
    QCOMPARE(captured->image.size(), QSize(220, 120));
    QCOMPARE(captured->image.pixelColor(110, 60), QColor(Qt::red));
    QVERIFY(captured->image.pixelColor(2, 2) != QColor(Qt::red));
    QCOMPARE(captured->image.pixelColor(12, 12), QColor(Qt::red)); // the block's corner
}

void ScreenshotDisplaysTest::dragStopsAtTheMonitorsEdge()
{
    OwnWindows own;
    X11ScreenCapturer capturer(own);
    ScreenSelectionOverlay overlay(capturer);
    std::optional<ScreenSelectionOutcome> outcome;
    overlay.present(SelectionPurpose::area, capturer.displays(), false,
                    [&](ScreenSelectionOutcome o) { outcome = o; });
    QCOMPARE(overlay.panels().size(), 2);
    QTRY_VERIFY(overlay.holdsGrabs());
    // From the left monitor well into the primary.
    runShell(xdotoolDrag({1000, 400}, {1700, 600}));
    QTRY_VERIFY(outcome);
    QCOMPARE(outcome->kind, ScreenSelectionOutcome::Kind::area);
    QCOMPARE(outcome->area.display.frame, (DesktopRect{-1280, 0, 1280, 800}));
    QCOMPARE(outcome->area.rect.maxX(), 0.0);
    QCOMPARE(outcome->area.rect.x, -280.0);
    QCOMPARE(outcome->area.rect.maxY(), 680.0);
    QCOMPARE(outcome->area.rect.height, 200.0);
    QTRY_VERIFY(x11InputIsFree());
}

void ScreenshotDisplaysTest::monitorSwitchedOffWhileChoosing()
{
    OwnWindows own;
    X11ScreenCapturer capturer(own);
    ScreenSelectionOverlay overlay(capturer);
    std::optional<ScreenSelectionOutcome> outcome;
    overlay.present(SelectionPurpose::area, capturer.displays(), false,
                    [&](ScreenSelectionOutcome o) { outcome = o; });
    QTRY_VERIFY(overlay.holdsGrabs());
    QVERIFY(display->server()->xrandr({"--output", "DUMMY1", "--off"}));
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
    QCOMPARE(outcome->kind, ScreenSelectionOutcome::Kind::displaysChanged);
    QVERIFY(overlay.panels().isEmpty());
    QTRY_VERIFY(x11InputIsFree());
}

int main(int argc, char** argv)
{
    // A 1920 × 1080 primary, and a 1280 × 800 monitor on its left, lower down.
    X11TestDisplay twoMonitors({{"DUMMY0", {1920, 1080}, {1280, 0}, true}, {"DUMMY1", {1280, 800}, {0, 280}, false}});
    display = &twoMonitors;
    ScreenshotDisplaysTest test;
    return runX11Test(argc, argv, test, twoMonitors);
}

#include "tst_screenshot_displays_x11.moc"
