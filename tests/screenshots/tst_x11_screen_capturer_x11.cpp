// The stills of the displays are read into the memory of the last ones, yet
// a picture the user took from a still keeps its pixels when the next
// stills are read.

#include "screenshots/own_windows.h"
#include "screenshots/x11_screen_capturer.h"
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

int main(int argc, char** argv)
{
    TestX11ScreenCapturer test;
    return runX11Test(argc, argv, test);
}

#include "tst_x11_screen_capturer_x11.moc"
