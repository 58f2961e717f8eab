// The stills of the displays are read into the memory of the last ones, yet
// a picture the user took from a still keeps its pixels when the next
// stills are read, and is opaque. The memory kept for the next capture
// goes back once none has come for a while, a held selection's with its
// panels.

#include "platform/x11_screen_grabber.h"
#include "screenshots/own_windows.h"
#include "screenshots/screen_selection_overlay.h"
#include "screenshots/x11_screen_capturer.h"
#include "support/fake_scheduler.h"
#include "support/x11_test_display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;

class TestX11ScreenCapturer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stillsReuseMemoryButNotAPicture();
    void spareMemoryGoesBackAtRest();
};

void TestX11ScreenCapturer::stillsReuseMemoryButNotAPicture()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto red = std::make_unique<SolidWindow>(Qt::red, screen);
    QVERIFY(red->showDrawn());
    OwnWindows own;
    X11ScreenCapturer capturer(own);
    const CaptureDisplay display = capturer.displays().constFirst();

    // Chosen and let go: the next stills go where these were.
    capturer.takeStills({display});
    const uchar* memory = capturer.still(display).constBits();
    capturer.releaseStills();
    capturer.takeStills({display});
    QCOMPARE(capturer.still(display).constBits(), memory);

    // The whole display taken: the picture is that still.
    std::optional<CapturedImage> picture;
    capturer.captureDisplay(display, [&](Result<CapturedImage, ScreenshotError> r) {
        if (r)
            picture = *r;
    });
    QVERIFY(picture);
    QCOMPARE(picture->image.pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(picture->image.size(), capturer.grabDisplay(display).size());
    QVERIFY(allOpaque(picture->image));

    // An area of it: cut from the still, opaque as well.
    capturer.takeStills({display});
    const DesktopRect frame = display.frame;
    std::optional<CapturedImage> area;
    capturer.captureArea(AreaSelection{display, DesktopRect{frame.x + 10, frame.y + 20, 30, 40}},
                         [&](Result<CapturedImage, ScreenshotError> r) {
                             if (r)
                                 area = *r;
                         });
    QVERIFY(area);
    QCOMPARE(area->image.size(), QSize(30, 40));
    QCOMPARE(area->image.pixelColor(5, 5), QColor(Qt::red));
    QVERIFY(allOpaque(area->image));

    red.reset();
    SolidWindow green(Qt::green, screen);
    QVERIFY(green.showDrawn());
    capturer.takeStills({display});
    QCOMPARE(capturer.still(display).pixelColor(10, 10), QColor(Qt::green));
    QCOMPARE(picture->image.pixelColor(10, 10), QColor(Qt::red));
}

void TestX11ScreenCapturer::spareMemoryGoesBackAtRest()
{
    OwnWindows own;
    X11ScreenCapturer capturer(own);
    ScreenSelectionOverlay overlay(capturer);
    capturer.setWindowPicker(&overlay);
    FakeScheduler scheduler;
    capturer.setRestScheduler(scheduler);
    const CaptureDisplay display = capturer.displays().constFirst();

    // A selection shown and put away: its panels and stills are kept.
    const auto oneSelection = [&] {
        capturer.takeStills({display});
        bool answered = false;
        overlay.present(SelectionPurpose::area, {display}, false, [&](ScreenSelectionOutcome) { answered = true; });
        QTRY_VERIFY(!overlay.panels().isEmpty());
        overlay.dismissPanels();
        QVERIFY(answered);
        capturer.releaseStills();
    };
    oneSelection();
    QVERIFY(capturer.keepsSpareMemory());
    scheduler.advance(X11ScreenCapturer::restDelay - std::chrono::milliseconds(1));
    QVERIFY(capturer.keepsSpareMemory());

    // Another capture soon after starts the wait again.
    oneSelection();
    scheduler.advance(X11ScreenCapturer::restDelay - std::chrono::milliseconds(1));
    QVERIFY(capturer.keepsSpareMemory());
    scheduler.advance(std::chrono::milliseconds(1));
    QVERIFY(!capturer.keepsSpareMemory());
    QVERIFY(!overlay.hasSparePanels());

    // And the next capture works as before.
    capturer.takeStills({display});
    QVERIFY(!capturer.still(display).isNull());
    capturer.releaseStills();

    // A selection held on screen past the rest keeps its picture while it
    // shows, and gives the memory back as its panels go.
    bool answered = false;
    overlay.present(SelectionPurpose::area, {display}, true, [&](ScreenSelectionOutcome) { answered = true; });
    QTRY_VERIFY(!overlay.panels().isEmpty());
    const DesktopRect frame = display.frame;
    overlay.mouseDown(DesktopPoint{frame.x + 10, frame.y + 10});
    overlay.mouseUp(DesktopPoint{frame.x + 110, frame.y + 110});
    QVERIFY(answered && overlay.held());
    capturer.releaseStills();
    scheduler.advance(X11ScreenCapturer::restDelay);
    QVERIFY(capturer.grabber().holdsSharedMemory());
    overlay.clearHeld();
    overlay.dismissPanels();
    QVERIFY(!capturer.grabber().holdsSharedMemory());
}

int main(int argc, char** argv)
{
    TestX11ScreenCapturer test;
    return runX11Test(argc, argv, test);
}

#include "tst_x11_screen_capturer_x11.moc"
