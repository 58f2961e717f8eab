// The geometry of displays and areas (desktop coordinates, y up), the pixel
// sizes of captures and crops, and the sentences shown for a delivery.

#include "screenshots/screenshot_run_outcome.h"
#include "screenshots/screenshot_types.h"

#include <QtTest>

using namespace pindle;

// Lets DesktopRect travel through the data tables. It specialises a Qt template, so it has to
// stand outside any namespace and before the first use as a column type.
Q_DECLARE_METATYPE(pindle::DesktopRect)

namespace {

// A display for geometry checks, where only frame and scale matter; the id is always 1, so it does
// not suit tests that tell displays apart.
CaptureDisplay display(DesktopRect frame, double scale = 1)
{
    return CaptureDisplay{1, frame, scale, QStringLiteral("test")};
}

} // namespace

class ScreenshotTypesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pixelAligned_data();
    void pixelAligned();
    void rectBetweenStopsAtTheEdge();
    void displayAtIsHalfOpen();
    void pixelRects_data();
    void pixelRects();
    void inPlaceCrop();
    void deliveryMessages_data();
    void deliveryMessages();
    void errorSentencesSayLinuxThings();
    void outcomesCompareByShotAndDelivery();
};

void ScreenshotTypesTest::pixelAligned_data()
{
    QTest::addColumn<DesktopRect>("frame");
    QTest::addColumn<double>("scale");
    QTest::addColumn<DesktopRect>("rect");
    QTest::addColumn<DesktopRect>("expected");
    // From 10.3 to 20.2 points is 20.6 to 40.4 pixels; outwards that is 20 to 41, or 10 to 20.5
    // points, hence the width of 10.5.
    QTest::newRow("scale 2 snaps outwards to half points")
        << DesktopRect{0, 0, 1440, 900} << 2.0 << DesktopRect{10.3, 10.3, 9.9, 9.9} << DesktopRect{10, 10, 10.5, 10.5};
    // A scale of 0 must not be divided by. At 1, x runs from 1.2 to 3.2 and snaps to 1 and 4; y
    // runs from 1.7 to 3.7 and snaps to the same.
    QTest::newRow("scale 0 counts as 1")
        << DesktopRect{0, 0, 100, 100} << 0.0 << DesktopRect{1.2, 1.7, 2, 2} << DesktopRect{1, 1, 3, 3};
    // x 110 lies 9.75 pixels from the origin at 100.25 and snaps to 9, so 109.25. The far edge at
    // 19.75 snaps to 20, which makes the width 11.
    QTest::newRow("pixels counted from the display's own origin")
        << DesktopRect{100.25, 0, 200, 100} << 1.0 << DesktopRect{110, 10, 10, 10}
        << DesktopRect{109.25, 10, 11, 10};
    // The far edges at 110.5 would snap to 111, but stop at the display's 100, leaving 10 of the
    // 20 points.
    QTest::newRow("kept inside the display")
        << DesktopRect{0, 0, 100, 100} << 1.0 << DesktopRect{90.5, 90.5, 20, 20} << DesktopRect{90, 90, 10, 10};
}

void ScreenshotTypesTest::pixelAligned()
{
    QFETCH(DesktopRect, frame);
    QFETCH(double, scale);
    QFETCH(DesktopRect, rect);
    QFETCH(DesktopRect, expected);
    const DesktopRect aligned = display(frame, scale).pixelAligned(rect);
    // Compared field by field, so a failure names the edge that is off, and as doubles, which
    // QCOMPARE matches with a small tolerance.
    QCOMPARE(aligned.x, expected.x);
    QCOMPARE(aligned.y, expected.y);
    QCOMPARE(aligned.width, expected.width);
    QCOMPARE(aligned.height, expected.height);
}

void ScreenshotTypesTest::rectBetweenStopsAtTheEdge()
{
    // A drag from the left display far into the right one ends on the left
    // display's right edge.
    const CaptureDisplay left = display({0, 0, 1440, 900});
    const DesktopRect r = left.rectBetween({1000, 100}, {3000, 300});
    QCOMPARE(r.maxX(), 1440.0);
    QCOMPARE(r.x, 1000.0);
    QCOMPARE(r.height, 200.0);
    // Dragged downwards past the bottom: -500 stops at 0, and the rectangle still starts from its
    // lower corner, with the 10 points left as its height.
    const DesktopRect below = left.rectBetween({10, 10}, {20, -500});
    QCOMPARE(below.y, 0.0);
    QCOMPARE(below.height, 10.0);
}

// The lower and left edges belong to a display, the upper and right ones do not. A point on the
// edge two displays share is thus found in exactly one of them.
void ScreenshotTypesTest::displayAtIsHalfOpen()
{
    const CaptureDisplay left{1, {0, 0, 1440, 900}, 2, "left"};
    const CaptureDisplay right{2, {1440, 0, 1920, 1080}, 1, "right"};
    const QList<CaptureDisplay> both{left, right};
    QCOMPARE(CaptureDisplay::displayAt({1440, 100}, both)->id, 2u); // the left one's right edge
    QCOMPARE(CaptureDisplay::displayAt({1439.5, 100}, both)->id, 1u);
    QVERIFY(!CaptureDisplay::displayAt({1500, 1080}, both)); // the top edge of the topmost
    QVERIFY(!CaptureDisplay::displayAt({-1, 10}, both));
}

void ScreenshotTypesTest::pixelRects_data()
{
    QTest::addColumn<DesktopRect>("frame");
    QTest::addColumn<double>("scale");
    QTest::addColumn<DesktopRect>("area");
    QTest::addColumn<QRect>("expected");
    // 100.4 points are 200.8 pixels, which become 201. The area's top, 850 + 50, is the display's
    // top, so the row is 0.
    QTest::newRow("100.4 x 50 at scale 2") << DesktopRect{0, 0, 1440, 900} << 2.0 << DesktopRect{0, 850, 100.4, 50}
                                           << QRect(0, 0, 201, 100);
    // The area's top is at 10.2, which is 889.8 from the display's top and lands on row 890. The
    // size would round to 0 and is kept at 1.
    QTest::newRow("0.2 x 0.2 is still a pixel")
        << DesktopRect{0, 0, 1440, 900} << 1.0 << DesktopRect{10, 10, 0.2, 0.2} << QRect(10, 890, 1, 1);
    // Rows count downwards while y counts up: 900 - (700 + 100) = 100.
    QTest::newRow("measured from the top") << DesktopRect{0, 0, 1440, 900} << 1.0 << DesktopRect{100, 700, 200, 100}
                                           << QRect(100, 100, 200, 100);
    // Relative to its own display: x is 1500 - 1440 = 60, and the display's top at 880 less the
    // area's top at 800 gives 80.
    QTest::newRow("second display") << DesktopRect{1440, -200, 1920, 1080} << 1.0
                                    << DesktopRect{1500, 600, 300, 200} << QRect(60, 80, 300, 200);
}

void ScreenshotTypesTest::pixelRects()
{
    QFETCH(DesktopRect, frame);
    QFETCH(double, scale);
    QFETCH(DesktopRect, area);
    QFETCH(QRect, expected);
    QCOMPARE(pixelRectIn(area, frame, scale), expected);
}

void ScreenshotTypesTest::inPlaceCrop()
{
    // 100 x 50 points at the top left of a 1440-point display read at 2880 pixels.
    QCOMPARE(pindle::inPlaceCrop({0, 850, 100, 50}, {0, 0, 1440, 900}, 2880), QRect(0, 0, 200, 100));
    // The scale follows from the picture's width, 200 / 100 = 2. x 10.25 becomes 20.5 and goes up
    // to 21; the top is (100 - 10) * 2 = 180. The pindle:: is needed because the slot of the same
    // name hides the function.
    QCOMPARE(pindle::inPlaceCrop({10.25, 0, 20, 10}, {0, 0, 100, 100}, 200), QRect(21, 180, 40, 20));
}

void ScreenshotTypesTest::deliveryMessages_data()
{
    // Three states: no value when no copy was asked for, false when it was tried and failed, true
    // when it worked.
    QTest::addColumn<std::optional<bool>>("copied");
    QTest::addColumn<std::optional<ScreenshotSaveResult>>("save");
    QTest::addColumn<QString>("message");
    using R = ScreenshotSaveResult;
    QTest::newRow("copied, panel cancelled") << std::optional(true) << std::optional(R::cancelled())
                                             << "Copied to the clipboard. Not saved.";
    // Only the file name is shown, without its folder, and a copy nobody asked for is not
    // mentioned.
    QTest::newRow("saved only") << std::optional<bool>() << std::optional(R::saved("/x/Screenshot 2026-03-04 at 09.05.07.png"))
                                << "Saved as “Screenshot 2026-03-04 at 09.05.07.png”.";
    QTest::newRow("both failed") << std::optional(false) << std::optional(R::failure(ScreenshotSaveError::diskFull))
                                 << "I couldn't copy it — try Copy again. There isn't enough disk space to save it.";
    QTest::newRow("nothing asked") << std::optional<bool>() << std::optional<R>() << "Here it is.";
}

void ScreenshotTypesTest::deliveryMessages()
{
    QFETCH(std::optional<bool>, copied);
    QFETCH(std::optional<ScreenshotSaveResult>, save);
    QFETCH(QString, message);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE((ScreenshotDelivery{copied, save}.message()), message);
}

void ScreenshotTypesTest::errorSentencesSayLinuxThings()
{
    for (ScreenshotError error : {ScreenshotError::permissionRequested, ScreenshotError::permissionDenied})
        QVERIFY(screenshotErrorMessage(error).contains("X11 session"));
    QVERIFY(screenshotErrorMessage(ScreenshotError::captureFailed)
                .startsWith("The display server didn't give me a picture."));
    QCOMPARE(screenshotErrorMessage(ScreenshotError::textRecognitionUnavailable),
             QString("Text recognition isn't working here, so nothing was copied."));
    // Walks the errors by number up to this one; an error declared after it is not covered by the
    // loop.
    for (int e = 0; e <= int(ScreenshotError::textRecognitionUnavailable); ++e)
        QVERIFY(!screenshotErrorMessage(ScreenshotError(e)).contains("macOS"));
}

void ScreenshotTypesTest::outcomesCompareByShotAndDelivery()
{
    CapturedScreenshot a{QUuid::createUuid(), CaptureMode::area, QImage(2, 2, QImage::Format_RGB32), "a", 1, {}};
    // The copy keeps the id, and the id alone decides whether two shots are equal, so giving it
    // another picture must not make it differ.
    CapturedScreenshot b = a;
    b.image = QImage(3, 3, QImage::Format_RGB32);
    QCOMPARE(a, b); // same id, different pictures
    const ScreenshotDelivery copied{true, std::nullopt};
    const ScreenshotDelivery failed{false, std::nullopt};
    QVERIFY(ScreenshotRunOutcome::captured(a, copied) == ScreenshotRunOutcome::captured(b, copied));
    // The same shot delivered differently is a different outcome.
    QVERIFY(!(ScreenshotRunOutcome::captured(a, copied) == ScreenshotRunOutcome::captured(a, failed)));
    QVERIFY(!(ScreenshotPhase::preparing(CaptureMode::area) == ScreenshotPhase::preparing(CaptureMode::text)));
    // Names are matched with their case, and an unknown one gives no value instead of a default.
    QVERIFY(caseNamed<CaptureMode>(QStringLiteral("Area")) == std::nullopt);
    QVERIFY(caseNamed<ScreenshotDestination>(QStringLiteral("copyAndSave")) == ScreenshotDestination::copyAndSave);
}

// No window system is needed: QImage and the geometry work with a QCoreApplication alone.
QTEST_GUILESS_MAIN(ScreenshotTypesTest)
#include "tst_screenshot_types.moc"
