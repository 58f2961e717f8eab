// Reading the screen gives exactly what it shows, with and without a
// compositing manager, over a desktop of known colours: a window with an
// alpha channel where it shows, a window above it in front of it, and a
// window with an alpha channel that is mapped but cut to nothing (as the
// sleeping companion's overlay is without a compositor, its old pixels
// kept behind) nowhere.

#include "platform/x11_screen_grabber.h"
#include "support/x11_test_display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;

class TestX11ScreenGrabber : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsWhatIsOnScreen_data();
    void showsWhatIsOnScreen();
    void reusesTheImageNobodyElseHolds();
};

void TestX11ScreenGrabber::showsWhatIsOnScreen_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("without a compositor") << false;
    QTest::newRow("with xcompmgr") << true;
}

void TestX11ScreenGrabber::showsWhatIsOnScreen()
{
    QFETCH(bool, composited);
    X11Compositor compositor;
    if (composited && !compositor.start())
        QSKIP(qPrintable(compositor.problem()));
    if (!composited && X11Compositor::runs())
        QSKIP("A compositing manager runs on this display.");

    const QColor desktopColour(40, 90, 160);
    const QColor translucentColour(200, 60, 40);
    const QColor hiddenColour(250, 220, 0);
    const QColor aboveColour(30, 170, 80);
    SolidWindow desktop(desktopColour, QGuiApplication::primaryScreen()->geometry());
    SolidWindow translucent(translucentColour, {100, 100, 300, 200}, true);
    SolidWindow hidden(hiddenColour, {500, 100, 300, 200}, true);
    SolidWindow above(aboveColour, {300, 150, 300, 200});
    QVERIFY(desktop.showDrawn());
    QVERIFY(translucent.showDrawn());
    QVERIFY(hidden.showDrawn());
    hidden.cutToNothing();
    QVERIFY(above.showDrawn());

    X11ScreenGrabber grabber;
    QVERIFY(grabber.isConnected());
    const QImage screen = grabber.grabRoot(QRect(0, 0, 900, 400));
    QCOMPARE(screen.size(), QSize(900, 400));
    const QString wrong = unexpectedPixels(screen, {
        {{50, 50}, desktopColour, "the desktop"},
        {{150, 200}, translucentColour, "the window with an alpha channel"},
        {{350, 200}, aboveColour, "the window above it"},
        {{550, 330}, aboveColour, "the window above the one cut to nothing"},
        {{700, 200}, desktopColour, "the desktop under the window cut to nothing"},
    });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestX11ScreenGrabber::reusesTheImageNobodyElseHolds()
{
    SolidWindow window(Qt::darkCyan, {0, 0, 200, 100});
    QVERIFY(window.showDrawn());
    X11ScreenGrabber grabber;
    QImage image;
    QVERIFY(grabber.grabRoot(QRect(0, 0, 200, 100), image));
    const uchar* memory = image.constBits();
    QVERIFY(grabber.grabRoot(QRect(0, 0, 200, 100), image));
    QCOMPARE(image.constBits(), memory);
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::darkCyan));
    // A copy kept elsewhere is never written over.
    const QImage kept = image;
    QVERIFY(grabber.grabRoot(QRect(0, 0, 200, 100), image));
    QVERIFY(image.constBits() != kept.constBits());
    QCOMPARE(kept.pixelColor(10, 10), QColor(Qt::darkCyan));
}

int main(int argc, char** argv)
{
    TestX11ScreenGrabber test;
    return runX11Test(argc, argv, test);
}

#include "tst_x11_screen_grabber_x11.moc"
