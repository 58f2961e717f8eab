// The stills of the displays are read into the memory of the last ones, yet
// a picture the user took from a still keeps its pixels when the next
// stills are read. The memory kept for the next capture goes back once
// none has come for a while.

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
}

int main(int argc, char** argv)
{
    TestX11ScreenCapturer test;
    return runX11Test(argc, argv, test);
}

#include "tst_x11_screen_capturer_x11.moc"
