// Reading the screen gives exactly what it shows, with and without a
// compositing manager, over a desktop of known colours: a window with an
// alpha channel where it shows, a window above it in front of it, and a
// window with an alpha channel that is mapped but cut to nothing (as the
// sleeping companion's overlay is without a compositor, its old pixels
// kept behind) nowhere. A picture read in place holds its shared memory
// until its last copy goes, and no longer than that once the memory is let
// go. Whether the screen under our windows, just taken away, needs a moment
// to be redrawn, and the wait for it ends once another program's window, or
// the compositing manager, has drawn it again.

#include "platform/x11_screen_grabber.h"
#include "support/x11_foreign_window.h"
#include "support/x11_test_display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <xcb/xcb.h>

using namespace pindle;
using namespace pindle::testing;

class TestX11ScreenGrabber : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsWhatIsOnScreen_data();
    void showsWhatIsOnScreen();
    void reusesTheImageNobodyElseHolds();
    void readInPlaceHoldsItsMemoryWhileHeld();
    void onlyRootUnder_data();
    void onlyRootUnder();
    void waitsUntilTheScreenUnderIsRedrawn_data();
    void waitsUntilTheScreenUnderIsRedrawn();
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

void TestX11ScreenGrabber::readInPlaceHoldsItsMemoryWhileHeld()
{
    auto grabber = std::make_unique<X11ScreenGrabber>();
    if (!grabber->usesSharedMemory())
        QSKIP("The server offers no shared memory.");
    const QRect area(0, 0, 200, 100);
    auto cyan = std::make_unique<SolidWindow>(Qt::darkCyan, area);
    QVERIFY(cyan->showDrawn());
    QImage first = grabber->grabRootInPlace(area);
    QCOMPARE(first.size(), area.size());
    QCOMPARE(first.pixelColor(10, 10), QColor(Qt::darkCyan));
    const uchar* memory = first.constBits();

    // Held: the next read goes elsewhere, and the first keeps its pixels.
    cyan.reset();
    SolidWindow magenta(Qt::darkMagenta, area);
    QVERIFY(magenta.showDrawn());
    QImage second = grabber->grabRootInPlace(area);
    QVERIFY(second.constBits() != memory);
    QCOMPARE(second.pixelColor(10, 10), QColor(Qt::darkMagenta));
    QCOMPARE(first.pixelColor(10, 10), QColor(Qt::darkCyan));

    // Let go: its memory is read into again.
    first = QImage();
    QCOMPARE(grabber->grabRootInPlace(area).constBits(), memory);

    // What leaves is an opaque copy of its own.
    const QImage copy = X11ScreenGrabber::opaqueCopy(second, QRect(10, 20, 50, 40));
    QCOMPARE(copy.size(), QSize(50, 40));
    QVERIFY(copy.constBits() != second.constBits());
    QVERIFY(allOpaque(copy));
    QCOMPARE(copy.pixelColor(0, 0), QColor(Qt::darkMagenta));

    // Given back at rest: the memory kept goes at once, and what a picture
    // still holds goes with its last copy.
    grabber->releaseSharedMemory();
    QImage kept = second;
    second = QImage();
    QVERIFY(grabber->holdsSharedMemory());
    kept = QImage();
    QVERIFY(!grabber->holdsSharedMemory());

    // The grabber gone first: the picture still reads.
    const QImage outliving = grabber->grabRootInPlace(area);
    grabber.reset();
    QCOMPARE(outliving.pixelColor(10, 10), QColor(Qt::darkMagenta));
}

void TestX11ScreenGrabber::onlyRootUnder_data()
{
    QTest::addColumn<QRect>("other"); // a window beside ours; none when empty
    QTest::addColumn<QString>("kind"); // "shows", "cut to nothing" or "input only"
    QTest::addColumn<bool>("composited");
    QTest::addColumn<bool>("onlyRoot");
    const QRect under(150, 150, 100, 100);
    QTest::newRow("the root alone") << QRect() << "shows" << false << true;
    QTest::newRow("a window under it") << under << "shows" << false << false;
    QTest::newRow("a window elsewhere") << QRect(500, 400, 100, 100) << "shows" << false << true;
    QTest::newRow("a window under it cut to nothing") << under << "cut to nothing" << false << true;
    // One that catches the pointer over the whole screen, as ours does.
    QTest::newRow("an input-only window under it") << QRect(0, 0, 800, 600) << "input only" << false << true;
    QTest::newRow("a compositing manager") << QRect() << "shows" << true << false;
}

void TestX11ScreenGrabber::onlyRootUnder()
{
    QFETCH(QRect, other);
    QFETCH(QString, kind);
    QFETCH(bool, composited);
    QFETCH(bool, onlyRoot);
    X11Compositor compositor;
    if (composited && !compositor.start())
        QSKIP(qPrintable(compositor.problem()));
    if (!composited && X11Compositor::runs())
        QSKIP("A compositing manager runs on this display.");

    std::unique_ptr<SolidWindow> below;
    x11::Connection inputOnly;
    if (kind == QLatin1String("input only")) {
        xcb_connection_t* c = inputOnly.get();
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(c, 0, window, inputOnly.root(), int16_t(other.x()), int16_t(other.y()),
                          uint16_t(other.width()), uint16_t(other.height()), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(c, window);
        QVERIFY(x11::sync(c));
    } else if (!other.isEmpty()) {
        below = std::make_unique<SolidWindow>(Qt::darkGreen, other);
        QVERIFY(below->showDrawn());
        if (kind == QLatin1String("cut to nothing"))
            below->cutToNothing();
    }
    SolidWindow ours(Qt::darkRed, {100, 100, 200, 100}, true);
    QVERIFY(ours.showDrawn());
    ours.hide();
    QGuiApplication::sync();
    X11ScreenGrabber grabber;
    const std::optional<QRegion> left = grabber.areaLeftToRedraw({uint32_t(ours.winId())});
    QCOMPARE(left && left->isEmpty(), onlyRoot);
}

void TestX11ScreenGrabber::waitsUntilTheScreenUnderIsRedrawn_data()
{
    QTest::addColumn<bool>("under");          // another program's window under ours
    QTest::addColumn<QColor>("background");   // the colour the server paints it, if any
    QTest::addColumn<bool>("draws");          // whether that program draws when asked
    QTest::addColumn<bool>("composited");
    QTest::addColumn<bool>("redrawn");        // false: the wait ran to its limit
    const QColor none;
    QTest::newRow("the root alone") << false << none << true << false << true;
    QTest::newRow("a program's window") << true << none << true << false << true;
    // The server paints the background first: the wait is for the program.
    QTest::newRow("a program's window with a background") << true << QColor(Qt::darkYellow) << true << false
                                                           << true;
    QTest::newRow("a program that does not answer") << true << none << false << false << false;
    QTest::newRow("a program's window, composited") << true << none << true << true << true;
}

void TestX11ScreenGrabber::waitsUntilTheScreenUnderIsRedrawn()
{
    QFETCH(bool, under);
    QFETCH(QColor, background);
    QFETCH(bool, draws);
    QFETCH(bool, composited);
    QFETCH(bool, redrawn);
    X11Compositor compositor;
    if (composited && !compositor.start())
        QSKIP(qPrintable(compositor.problem()));
    if (!composited && X11Compositor::runs())
        QSKIP("A compositing manager runs on this display.");

    // No window of this process lies under ours: it could not draw while
    // the test waits.
    const QColor content(20, 160, 90);
    std::unique_ptr<ForeignWindow> program;
    if (under) {
        program = std::make_unique<ForeignWindow>(QRect(100, 100, 300, 200), content,
                                                  background.isValid() ? std::optional(background) : std::nullopt,
                                                  draws);
        QVERIFY(program->showDrawn());
    }
    SolidWindow ours(Qt::darkRed, {150, 150, 200, 100}, true);
    QVERIFY(ours.showDrawn());

    X11ScreenGrabber grabber;
    grabber.takeAway({uint32_t(ours.winId())});
    ours.hide();
    QGuiApplication::sync();
    // Long enough not to end early on a slow machine; a wait that ends by
    // itself returns long before.
    const std::chrono::milliseconds limit(redrawn ? 20000 : 200);
    QCOMPARE(grabber.waitUntilRedrawn({uint32_t(ours.winId())}, limit), redrawn);
    if (under && draws) {
        const QImage image = grabber.grabRoot(QRect(150, 150, 200, 100));
        QVERIFY(!image.isNull());
        const QString wrong = unexpectedPixels(
            image, {{{0, 0}, content, QStringLiteral("top left")}, {{199, 99}, content, QStringLiteral("bottom right")},
                    {{100, 50}, content, QStringLiteral("middle")}});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

int main(int argc, char** argv)
{
    TestX11ScreenGrabber test;
    return runX11Test(argc, argv, test);
}

#include "tst_x11_screen_grabber_x11.moc"
