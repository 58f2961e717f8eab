/*
 * Checks the timing and painting of the glow around a notch pocket. The tests pass the clock in as
 * plain seconds: setOn() starts or ends a drag, and frame(), opacity() and needsFrames() are then
 * asked about chosen moments, so no test waits in real time. With motion the glow unfolds through
 * `shown`; with reduced motion `shown` stays at 1 and the opacity does the work. The last test
 * fills in a NotchDropGlowFrame by hand and counts the pixels it paints.
 */
#include "paper/notch_glow.h"
#include "paper/notch_palette.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace pindle;

namespace {

const QRectF pocket(40, 0, 185, 32);

// The glow comes back still off, with reduced motion set at time 0, so a test must call setOn()
// with a later time.
NotchDropGlow glowAt(bool reduceMotion)
{
    NotchDropGlow glow;
    glow.rect = pocket;
    glow.cornerRadius = 9;
    glow.shoulder = 6;
    glow.setReduceMotion(reduceMotion, 0);
    return glow;
}

// How much of the accent colour the glow paints in `area`.
int accentPixels(const NotchDropGlowFrame& frame, const QRectF& area)
{
    QImage image(300, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        frame.paint(painter);
    }
    int count = 0;
    // toAlignedRect() rounds outwards and the intersection keeps pixelColor() inside the image.
    const QRect pixels = area.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts only when fairly opaque and clearly redder than blue, so greys and
            // faint edges are left out.
            if (c.alpha() > 100 && c.red() > c.blue() + 60)
                ++count;
        }
    return count;
}

} // namespace

class NotchGlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void highlightAndBreath_data();
    void highlightAndBreath();
    void springsUnfoldAndFoldWithoutBounceBack();
    void reducedMotionOnlyFades();
    void newDragRestartsTheHighlightOnlyAfterItWentOff();
    void rimDrawsInFromBothTopEnds();
};

void NotchGlowTest::highlightAndBreath_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<double>("light");
    QTest::addColumn<double>("breath");
    QTest::newRow("start") << 0.0 << false << 0.0 << 0.0;
    QTest::newRow("before the highlight") << 0.29 << false << 0.0 << std::sin(2 * M_PI * 0.29 / 3);
    QTest::newRow("highlight starts") << 0.3 << true << 0.0 << std::sin(2 * M_PI * 0.3 / 3);
    // The highlight sets off after 0.3 s and takes 2.2 s to run from 0 to 1.18: (1.4 - 0.3) / 2.2
    // is 0.5, giving 0.59. At 2.6 s it is 0.1 s into its second round. The breath is a sine with a
    // 3 s period that starts at once.
    QTest::newRow("half way round") << 1.4 << true << 0.59 << std::sin(2 * M_PI * 1.4 / 3);
    QTest::newRow("next round") << 2.6 << true << 0.1 / 2.2 * 1.18 << std::sin(2 * M_PI * 2.6 / 3);
}

void NotchGlowTest::highlightAndBreath()
{
    QFETCH(double, elapsed);
    QFETCH(bool, lit);
    QFETCH(double, light);
    QFETCH(double, breath);
    NotchDropGlow glow = glowAt(false);
    // Starting at 10 shows that the phases count from setOn() and not from time 0.
    glow.setOn(true, 10);
    const NotchDropGlowFrame frame = glow.frame(10 + elapsed);
    QCOMPARE(frame.light.has_value(), lit);
    if (lit)
        QVERIFY2(std::abs(*frame.light - light) < 1e-9, qPrintable(QString::number(*frame.light)));
    QVERIFY(std::abs(frame.breath - breath) < 1e-9);
    QCOMPARE(frame.rect, pocket);
    QCOMPARE(glow.opacity(10 + elapsed), 1.0);
    // Breathing and the highlight never stop while it is on.
    QVERIFY(glow.needsFrames(10 + elapsed));
}

void NotchGlowTest::springsUnfoldAndFoldWithoutBounceBack()
{
    NotchDropGlow glow = glowAt(false);
    QVERIFY(!glow.needsFrames(0));
    QCOMPARE(glow.frame(0).shown, 0.0);
    glow.setOn(true, 1);
    double highest = 0;
    for (double t = 1; t < 3; t += 1.0 / 120)
        highest = std::max(highest, glow.frame(t).shown);
    QVERIFY2(highest > 1, "a spring with damping 0.7 overshoots as it unfolds");
    glow.setOn(false, 3);
    double lowest = 1;
    double t = 3;
    // The loop ends at the first moment that needs no frames, and the checks after it use that t.
    // The limit of 5 keeps a glow that never rests from looping for ever.
    for (; t < 5 && glow.needsFrames(t); t += 1.0 / 120)
        lowest = std::min(lowest, glow.frame(t).shown);
    QVERIFY(lowest >= -1e-6);
    QVERIFY2(t < 4, "folds away in about a second and then needs no frames");
    QVERIFY(std::abs(glow.frame(t).shown) < 0.002);
}

void NotchGlowTest::reducedMotionOnlyFades()
{
    NotchDropGlow glow = glowAt(true);
    glow.setOn(true, 1);
    QCOMPARE(glow.opacity(1), 0.0);
    const double half = glow.opacity(1.1);
    QVERIFY(half > 0.5 && half < 1); // eased out: more than half way at half time
    QCOMPARE(glow.opacity(1.21), 1.0);
    QVERIFY(glow.needsFrames(1.1));
    QVERIFY(!glow.needsFrames(1.21));
    // The shape is complete even at 1.0, where the opacity is still 0.
    for (double t : {1.0, 1.5, 4.0}) {
        const NotchDropGlowFrame frame = glow.frame(t);
        QCOMPARE(frame.shown, 1.0);
        QVERIFY(!frame.light);
        QCOMPARE(frame.breath, 0.0);
    }
    glow.setOn(false, 5);
    QCOMPARE(glow.opacity(5.21), 0.0);
    QVERIFY(!glow.needsFrames(5.21));
}

void NotchGlowTest::newDragRestartsTheHighlightOnlyAfterItWentOff()
{
    NotchDropGlow glow = glowAt(false);
    glow.setOn(true, 1);
    glow.setOn(true, 2); // still the same drag
    QCOMPARE(glow.since(), 1.0);
    glow.setOn(false, 3);
    glow.setOn(true, 4);
    QCOMPARE(glow.since(), 4.0);
    // Only 0.1 s into the new drag the highlight is still waiting; counted from the first drag,
    // 3.1 s would have it lit.
    QVERIFY(!glow.frame(4.1).light);
}

void NotchGlowTest::rimDrawsInFromBothTopEnds()
{
    NotchDropGlowFrame frame;
    frame.rect = pocket;
    frame.cornerRadius = 9;
    frame.shoulder = 6;
    // The rim's bottom edge runs at y 34; its middle is at x 132.5.
    const QRectF bottomMiddle(120, 30, 25, 8);
    // This strip ends at the pocket's left edge, x 40, close to a top end, so a rim 0.4 drawn has
    // already reached it but not the bottom middle.
    const QRectF leftSide(30, 4, 10, 12);
    frame.shown = 0.4;
    QVERIFY(accentPixels(frame, leftSide) > 0);
    QCOMPARE(accentPixels(frame, bottomMiddle), 0);
    frame.shown = 1;
    QVERIFY(accentPixels(frame, bottomMiddle) > 0);
    frame.shown = 0;
    QCOMPARE(accentPixels(frame, QRectF(0, 0, 300, 80)), 0);
}

QTEST_MAIN(NotchGlowTest)
#include "tst_notch_glow.moc"
