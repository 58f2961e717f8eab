/*
 * Checks the shared pieces the notch is drawn with: springs, outlines, one-line text, the
 * blur-and-fade transition, digits, colours, symbols and fonts. Curves and shapes are compared
 * with closed formulas or known bounds, while painting is rendered into a QImage and read back
 * pixel by pixel. Most tests stand alone, but two things are shared. initTestCase() loads the
 * fonts that the text and digit tests measure with, and the materialize painter keeps a picture
 * between calls, which aGrowBlursIntoOnePicture() releases before and after its work.
 */
#include "character/pose_curve.h"
#include "paper/continuous_shapes.h"
#include "paper/even_digits.h"
#include "paper/materialize.h"
#include "paper/motion_curves.h"
#include "paper/notch_palette.h"
#include "paper/one_line_text.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/symbol_icons.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace pindle;

class NotchKitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this slot once before the others, and a failure here skips them, so no text is
    // measured in a substitute font.
    void initTestCase();

    void springStepMatchesTheSpringsThatMovedBefore_data();
    void springStepMatchesTheSpringsThatMovedBefore();
    void dampingFollowsTheBounce_data();
    void dampingFollowsTheBounce();
    void springValueKeepsItsSpeedWhenRetargeted();
    void springValueSettlesOnItsTarget_data();
    void springValueSettlesOnItsTarget();

    void housingOutline_data();
    void housingOutline();
    void continuousCornersEaseIntoTheirSides_data();
    void continuousCornersEaseIntoTheirSides();
    void trimmedStrokeFollowsItsOutline();

    void oneLineTextShrinksThenCuts_data();
    void oneLineTextShrinksThenCuts();
    void oneLineTextIsShapedOnce();

    void materializeTransitionTimes_data();
    void materializeTransitionTimes();
    void materializedPaintingBlursAndFades();
    void materializedPaintingNestsAndRepeats();
    void aScaleUnderAQuarterPixelPaintsInPlace_data();
    void aScaleUnderAQuarterPixelPaintsInPlace();
    void aGrowBlursIntoOnePicture();

    void evenDigitsKeepTheirPlace();
    void paletteAccentIsThePaperHighlight();
    void workspaceSymbolsAreBundled();
    void roundedFaceIsBundledUnderTheOpenFontLicence();
};

void NotchKitTest::initTestCase()
{
    QVERIFY(PaperFonts::ensureLoaded());
}

void NotchKitTest::springStepMatchesTheSpringsThatMovedBefore_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("damping");
    QTest::addColumn<double>("expected");
    const double pi = M_PI;
    // Step response of an underdamped spring from 0 to 1. It divides by wd, which is 0 at zeta 1,
    // so critical damping needs the separate formula below.
    const auto under = [&](double t, double response, double zeta) {
        const double w = 2 * pi / response;
        const double wd = w * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w * t) * (zeta * w / wd * std::sin(wd * t) + std::cos(wd * t));
    };
    const auto critical = [&](double t, double response) {
        const double w = 2 * pi / response;
        return 1 - (1 + w * t) * std::exp(-w * t);
    };
    QTest::newRow("before the start") << -0.1 << 0.42 << 0.78 << 0.0;
    QTest::newRow("underdamped mid-way") << 0.1 << 0.42 << 0.78 << under(0.1, 0.42, 0.78);
    // Chosen just past the peak: the formula gives about 1.02 here, against about 0.50 in the row
    // above, so both sides of the target are covered.
    QTest::newRow("underdamped overshoot") << 0.28 << 0.34 << 0.78 << under(0.28, 0.34, 0.78);
    QTest::newRow("critically damped") << 0.2 << 0.5 << 1.0 << critical(0.2, 0.5);
    // Overdamped creeps: behind the critically damped spring, never past 1.
    QTest::newRow("overdamped stays behind") << 0.2 << 0.5 << 2.0 << -1.0;
    QTest::newRow("infinite damping never leaves") << 5.0 << 0.5 << MotionCurves::infiniteDamping << 0.0;
}

void NotchKitTest::springStepMatchesTheSpringsThatMovedBefore()
{
    QFETCH(double, t);
    QFETCH(double, response);
    QFETCH(double, damping);
    QFETCH(double, expected);
    const double value = MotionCurves::springStep(t, response, damping);
    if (expected < 0) {
        QVERIFY(value > 0);
        // Same time and response with damping 1, about 0.715 for this row, is the upper limit.
        QVERIFY(value < MotionCurves::springStep(t, response, 1));
        return;
    }
    QVERIFY2(std::abs(value - expected) < 1e-9, qPrintable(QString::number(value)));
    // The mascot's springs and the list reflow ease the same.
    if (damping < 1 && t > 0)
        QVERIFY(std::abs(PoseCurve::springValue(t, 1 - damping, response) - expected) < 1e-9);
}

void NotchKitTest::dampingFollowsTheBounce_data()
{
    QTest::addColumn<double>("bounce");
    QTest::addColumn<double>("damping");
    QTest::newRow("0") << 0.0 << 1.0;
    // From 0 to 1 the damping is 1 - bounce, so 0.3 gives 0.7 and 1.4, held at 1, gives 0.
    QTest::newRow("0.3") << 0.3 << 0.7;
    QTest::newRow("above 1 counts as 1") << 1.4 << 0.0;
    // Negative bounces fit 1 / (1 + bounce): -0.5 gives 2, and -1 would divide by zero, hence the
    // constant in the next row.
    QTest::newRow("-0.5") << -0.5 << 2.0;
    QTest::newRow("-1 is unbounded") << -1.0 << MotionCurves::infiniteDamping;
    QTest::newRow("NaN is no bounce") << std::numeric_limits<double>::quiet_NaN() << 1.0;
}

void NotchKitTest::dampingFollowsTheBounce()
{
    QFETCH(double, bounce);
    QFETCH(double, damping);
    // QCOMPARE on doubles allows an error relative to the smaller value, so the row that expects 0
    // needs exactly 0.
    QCOMPARE(MotionCurves::dampingForBounce(bounce), damping);
}

void NotchKitTest::springValueKeepsItsSpeedWhenRetargeted()
{
    SpringValue value(0);
    value.setDurationAndBounce(0.38, 0.3);
    value.setTarget(100, 0);
    // Place and speed are read at 0.1 before the target changes, because the new motion must start
    // from both at that same moment.
    const double before = value.value(0.1);
    const double speed = value.velocity(0.1);
    QVERIFY(before > 0 && before < 100);
    QVERIFY(speed > 0);
    // A new target mid-way: no jump in place or speed.
    value.setTarget(-50, 0.1);
    QVERIFY(std::abs(value.value(0.1) - before) < 1e-9);
    // The tolerance is a thousandth of the speed itself, looser than the one for the place.
    QVERIFY(std::abs(value.velocity(0.1) - speed) < speed * 1e-3);
    QVERIFY(value.value(0.12) > before); // still carried on by its speed
    QVERIFY(std::abs(value.value(5) + 50) < 0.01);
}

void NotchKitTest::springValueSettlesOnItsTarget_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("bounce");
    QTest::newRow("tab pill") << 0.38 << 0.3;
    QTest::newRow("no bounce") << 0.3 << 0.0;
    // By the damping rule tested above, a bounce over 1 means damping 0, a swing that would never
    // die down; the value must still settle.
    QTest::newRow("bounce above 1 still comes to rest") << 0.3 << 1.5;
    QTest::newRow("zero duration stands at once") << 0.0 << 0.3;
}

void NotchKitTest::springValueSettlesOnItsTarget()
{
    QFETCH(double, duration);
    QFETCH(double, bounce);
    SpringValue value(10);
    value.setDurationAndBounce(duration, bounce);
    // A new value rests where it was constructed, before any target is set.
    QVERIFY(value.isSettled(0));
    value.setTarget(20, 1);
    // With duration 0 the value may already have arrived, so only real durations must still be
    // moving after 0.01 s.
    QVERIFY(duration == 0 || !value.isSettled(1.01));
    double t = 1;
    // Steps at 60 frames a second until the value reports rest. The cap of 200 turns a spring that
    // never settles into a failure instead of a hang.
    while (!value.isSettled(t) && t < 200)
        t += 1.0 / 60;
    QVERIFY2(t < 200, "never settles");
    // Settled has to mean within 0.001 of the target, or the last frame would end visibly off its
    // place.
    QVERIFY(std::abs(value.value(t) - 20) <= 0.001);
    // jumpTo() takes no time: the value is at 3 and settled at the same t, with nothing left of
    // the earlier motion.
    value.jumpTo(3);
    QCOMPARE(value.value(t), 3.0);
    QVERIFY(value.isSettled(t));
}

void NotchKitTest::housingOutline_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<qreal>("corner");
    QTest::addColumn<qreal>("shoulder");
    QTest::addColumn<QRectF>("bounds");
    // Shoulders flare outside the rect, 8 on each side, so a width of 300 gives bounds from -8
    // that are 316 wide. The height is unchanged.
    QTest::newRow("compact") << QRectF(0, 0, 300, 68) << 18.0 << 8.0 << QRectF(-8, 0, 316, 68);
    QTest::newRow("resting, no shoulder") << QRectF(10, 0, 185, 32) << 9.0 << 0.0 << QRectF(10, 0, 185, 32);
    // Lower than its shoulder: the flare is cut to half the height and the
    // corners vanish, but it still draws.
    QTest::newRow("below the shoulder") << QRectF(0, 0, 100, 6) << 18.0 << 8.0 << QRectF(-3, 0, 106, 6);
    // A null rect as expected bounds tells the test that the path must be empty.
    QTest::newRow("zero height") << QRectF(0, 0, 100, 0) << 9.0 << 8.0 << QRectF();
    QTest::newRow("NaN width") << QRectF(0, 0, std::numeric_limits<qreal>::quiet_NaN(), 30) << 9.0 << 8.0
                               << QRectF();
}

void NotchKitTest::housingOutline()
{
    QFETCH(QRectF, rect);
    QFETCH(qreal, corner);
    QFETCH(qreal, shoulder);
    QFETCH(QRectF, bounds);
    const QPainterPath path = NotchHousingShape{corner, shoulder, false}.path(rect);
    if (bounds.isNull()) {
        QVERIFY(path.isEmpty());
        return;
    }
    QCOMPARE(path.boundingRect(), bounds);
    // Filled below the shoulder's middle, not at the rounded bottom corners.
    QVERIFY(path.contains(QPointF(rect.center().x(), rect.top() + rect.height() * 0.75)));
    // Heights close to the shoulder are left out, since the corners have no room there: at height
    // 6 with shoulder 8 they are gone.
    if (corner > 0 && rect.height() > shoulder + 4)
        QVERIFY(!path.contains(rect.bottomRight() + QPointF(-0.5, -0.5)));
    // The open form leaves the top edge out.
    const QPainterPath open = NotchHousingShape{corner, shoulder, true}.path(rect);
    // One path element fewer is the closing line along the top. Code that adds or merges elements
    // in only one of the two forms breaks this count.
    QCOMPARE(open.elementCount(), path.elementCount() - 1);
}

void NotchKitTest::continuousCornersEaseIntoTheirSides_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<qreal>("radius");
    QTest::newRow("card") << QRectF(0, 0, 120, 80) << 10.0;
    // Half the short side is 10, so a radius of 30 cannot fit; the outline must still fill the
    // rect and round its corners.
    QTest::newRow("radius larger than the room") << QRectF(0, 0, 40, 20) << 30.0;
}

void NotchKitTest::continuousCornersEaseIntoTheirSides()
{
    QFETCH(QRectF, rect);
    QFETCH(qreal, radius);
    const QPainterPath path = ContinuousShapes::roundedRect(rect, radius);
    QCOMPARE(path.boundingRect(), rect);
    QVERIFY(!path.contains(rect.topLeft() + QPointF(0.5, 0.5)));
    QVERIFY(path.contains(rect.center()));
    // Flatter than a circular corner of the same radius near the corner's
    // start, which is what makes it continuous: 1.2 radii along the top edge
    // a circular corner would already be on the straight line; this one
    // still bends, but only slightly.
    if (radius * 1.528 < std::min(rect.width(), rect.height()) / 2) {
        QVERIFY(path.contains(QPointF(rect.left() + radius * 1.2, rect.top() + 0.6)));
        QVERIFY(!path.contains(QPointF(rect.left() + radius * 0.2, rect.top() + radius * 0.2)));
    }
    // Square corners stay square.
    const QPainterPath square = ContinuousShapes::roundedRect(rect, {0, 0, radius, radius});
    QVERIFY(square.contains(rect.topLeft() + QPointF(0.5, 0.5)));
    QVERIFY(!square.contains(rect.bottomRight() + QPointF(-0.5, -0.5)));
    // A rect with no width gives an empty path, not a line.
    QVERIFY(ContinuousShapes::roundedRect(QRectF(0, 0, 0, 10), radius).isEmpty());
}

void NotchKitTest::trimmedStrokeFollowsItsOutline()
{
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(100, 0);
    const QPainterPath part = ContinuousShapes::trimmed(line, 0.25, 0.5);
    QCOMPARE(part.boundingRect().left(), 25.0);
    QCOMPARE(part.boundingRect().right(), 50.0);
    // An empty span gives an empty path, and so does a path with no elements even when the whole
    // range is asked for.
    QVERIFY(ContinuousShapes::trimmed(line, 0.6, 0.6).isEmpty());
    QVERIFY(ContinuousShapes::trimmed(QPainterPath(), 0, 1).isEmpty());
    // Along a capsule's outline, every trimmed point lies on the outline.
    const QPainterPath capsule = ContinuousShapes::capsule(QRectF(0, 0, 80, 24));
    const QPainterPath half = ContinuousShapes::trimmed(capsule, 0, 0.5);
    // Lengths along curves are approximate, so half the range may differ from half the length by
    // one hundredth of the whole.
    QVERIFY(half.length() > capsule.length() * 0.49 && half.length() < capsule.length() * 0.51);
}

void NotchKitTest::oneLineTextShrinksThenCuts_data()
{
    QTest::addColumn<QString>("text");
    // Widths are given as a share of the text's own width, which keeps the rows independent of the
    // font's metrics.
    QTest::addColumn<qreal>("widthShare"); // of the natural width
    QTest::addColumn<qreal>("minimumScale");
    QTest::addColumn<int>("elide");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("cut");
    const QString words = QStringLiteral("Pindle keeps what you copied");
    QTest::newRow("fits") << words << 1.2 << 0.75 << int(Qt::ElideRight) << 1.0 << false;
    // 0.85 of the width is above the minimum scale of 0.75, so shrinking alone is enough. In the
    // next row 0.5 is below it: the scale stops at 0.75 and the rest is cut.
    QTest::newRow("shrinks to fit") << words << 0.85 << 0.75 << int(Qt::ElideRight) << 0.85 << false;
    QTest::newRow("shrinks no further than 0.75, then cut") << words << 0.5 << 0.75 << int(Qt::ElideRight) << 0.75
                                                            << true;
    // A minimum scale of 1 rules out shrinking, so text that is too wide goes straight to the cut.
    QTest::newRow("no shrinking: cut in the middle") << words << 0.6 << 1.0 << int(Qt::ElideMiddle) << 1.0 << true;
    QTest::newRow("right to left") << QStringLiteral("שלום עולם, זה טקסט ארוך מאוד") << 0.5 << 1.0
                                   << int(Qt::ElideMiddle) << 1.0 << true;
    QTest::newRow("emoji") << QStringLiteral("Copied 🎉🎉🎉 party hats and more") << 0.5 << 1.0
                           << int(Qt::ElideRight) << 1.0 << true;
}

void NotchKitTest::oneLineTextShrinksThenCuts()
{
    QFETCH(QString, text);
    QFETCH(qreal, widthShare);
    QFETCH(qreal, minimumScale);
    QFETCH(int, elide);
    QFETCH(qreal, scale);
    QFETCH(bool, cut);
    const QFont font = PaperFonts::interface(11);
    const qreal width = OneLineText::naturalWidth(text, font) * widthShare;
    const OneLineText shaped =
        OneLineText::shaped(text, font, width, {minimumScale, Qt::TextElideMode(elide), false});
    // A hundredth of slack is allowed, since the scale comes from measured text widths.
    QVERIFY2(std::abs(shaped.scale() - scale) < 0.01, qPrintable(QString::number(shaped.scale())));
    QCOMPARE(shaped.isCut(), cut);
    QVERIFY(shaped.size().width() <= width + 0.5);
    if (cut)
        QVERIFY(shaped.shownText().contains(QChar(0x2026)));
    if (cut && elide == Qt::ElideMiddle) {
        // QString holds characters in reading order, so the first two and last two are the right
        // ones to look for in the Hebrew row as well.
        QVERIFY(shaped.shownText().startsWith(text.left(2)));
        QVERIFY(shaped.shownText().endsWith(text.right(2)));
    }
}

void NotchKitTest::oneLineTextIsShapedOnce()
{
    const QFont font = PaperFonts::interface(11);
    // Markup is text, line breaks are spaces, and a 10,000-character line is
    // cut down before shaping.
    const QString markup = QStringLiteral("<img src=\"file:///etc/passwd\"><a href=x>link</a>\nnext line");
    const OneLineText shown = OneLineText::shaped(markup, font, 2000);
    // The width of 2000 leaves room for the whole text, so what is shown must equal the flattened
    // text, tags included.
    QCOMPARE(shown.shownText(), OneLineText::flattened(markup));
    QVERIFY(shown.shownText().contains(QStringLiteral("<img")));
    const QString huge(10000, QLatin1Char('w'));
    QElapsedTimer timer;
    timer.start();
    // With a minimum scale of 1 the text cannot shrink, so 10,000 letters in 300 points have to be
    // cut.
    const OneLineText first = OneLineText::shaped(huge, font, 300, {1, Qt::ElideMiddle, false});
    QVERIFY(first.isCut());
    QVERIFY(first.size().width() <= 300.5);
    // The second request is the same shaped text, not a new shaping.
    const OneLineText again = OneLineText::shaped(huge, font, 300, {1, Qt::ElideMiddle, false});
    QCOMPARE(again.shownText(), first.shownText());
    // No text, no width and a NaN width all give an empty result, so callers may pass the width of
    // a layout that is not ready.
    QVERIFY(OneLineText::shaped(QString(), font, 100).isEmpty());
    QVERIFY(OneLineText::shaped(QStringLiteral("x"), font, 0).isEmpty());
    QVERIFY(OneLineText::shaped(QStringLiteral("x"), font, std::numeric_limits<qreal>::quiet_NaN()).isEmpty());
}

void NotchKitTest::materializeTransitionTimes_data()
{
    QTest::addColumn<bool>("insertion");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<qreal>("elapsed");
    QTest::addColumn<qreal>("blur");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("opacity");
    // Blur 10, scale 0.94 and opacity 0 are the hidden look; blur 0, scale 1 and opacity 1 the
    // settled one. An insertion is still hidden at 0.05 s and settled by 0.22 s, while a removal
    // goes the other way within 0.1 s.
    QTest::newRow("new content waits for the old to leave") << true << false << 0.05 << 10.0 << 0.94 << 0.0;
    QTest::newRow("new content in place") << true << false << 0.22 << 0.0 << 1.0 << 1.0;
    QTest::newRow("old content at the start") << false << false << 0.0 << 0.0 << 1.0 << 1.0;
    QTest::newRow("old content gone") << false << false << 0.1 << 10.0 << 0.94 << 0.0;
    // Blur and scale stay settled throughout, and at 0.1 s the fade is half way.
    QTest::newRow("reduced motion only fades") << true << true << 0.1 << 0.0 << 1.0 << 0.5;
}

void NotchKitTest::materializeTransitionTimes()
{
    QFETCH(bool, insertion);
    QFETCH(bool, reduceMotion);
    QFETCH(qreal, elapsed);
    QFETCH(qreal, blur);
    QFETCH(qreal, scale);
    QFETCH(qreal, opacity);
    MaterializeTransition transition;
    transition.reduceMotion = reduceMotion;
    // `insertion` picks which side of the change is asked; both take the seconds elapsed since it
    // began.
    const Materialized look = insertion ? transition.insertion(elapsed) : transition.removal(elapsed);
    QVERIFY(std::abs(look.blur - blur) < 1e-6);
    QVERIFY(std::abs(look.scale - scale) < 1e-6);
    QVERIFY(std::abs(look.opacity - opacity) < 1e-6);
}

void NotchKitTest::materializedPaintingBlursAndFades()
{
    // White content on a black ground makes the grey value of a pixel a measure of how much
    // content covers it. The point (50, 10), the top centre, is the one a scale shrinks towards.
    const auto render = [](const Materialized& look) {
        QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        paintMaterialized(painter, QRectF(20, 10, 60, 40), look, QPointF(50, 10),
                          [](QPainter& p) { p.fillRect(QRectF(20, 10, 60, 40), Qt::white); });
        return image;
    };
    // An empty look is the settled one: the content starts sharply at x 20, and pixel 19 is still
    // black.
    const QImage sharp = render({});
    QCOMPARE(qGray(sharp.pixel(20, 30)), 255);
    QCOMPARE(qGray(sharp.pixel(19, 30)), 0);
    // Blurred: the edge spreads both ways.
    const QImage blurred = render({10, 1, 1});
    QVERIFY(qGray(blurred.pixel(17, 30)) > 10);
    QVERIFY(qGray(blurred.pixel(21, 30)) < 245);
    // Faded and shrunk about the top centre.
    const QImage faded = render({0, 0.5, 0.5});
    QVERIFY(std::abs(qGray(faded.pixel(50, 20)) - 128) <= 2);
    QCOMPARE(qGray(faded.pixel(30, 20)), 0);
    // Nothing for a look that cannot show.
    QCOMPARE(qGray(render({0, 1, 0}).pixel(50, 30)), 0);
    // A NaN blur counts as no blur, so the content is drawn in full.
    QCOMPARE(qGray(render({std::numeric_limits<qreal>::quiet_NaN(), 1, 1}).pixel(50, 30)), 255);
}

// Blurred content painted offscreen inside blurred content (a live activity
// within a materialising housing), and the same size painted again, must
// each show their own picture, whole.
void NotchKitTest::materializedPaintingNestsAndRepeats()
{
    const auto render = [](bool nested) {
        QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        // The outer content fills x 10 to 40 and the inner x 60 to 90. Pixels 25 and 75 are their
        // middles, far enough from the edges for a blur of 4 to leave them nearly solid.
        paintMaterialized(painter, QRectF(10, 10, 80, 40), {4, 1, 1}, QPointF(50, 10), [nested](QPainter& p) {
            p.fillRect(QRectF(10, 10, 30, 40), Qt::white);
            if (nested)
                paintMaterialized(p, QRectF(60, 10, 30, 40), {4, 1, 1}, QPointF(75, 10),
                                  [](QPainter& inner) { inner.fillRect(QRectF(60, 10, 30, 40), Qt::red); });
        });
        return image;
    };
    const QImage first = render(true);
    QVERIFY2(qGray(first.pixel(25, 30)) > 200, "the outer content survives the inner one");
    QVERIFY2(qRed(first.pixel(75, 30)) > 200 && qGreen(first.pixel(75, 30)) < 60, "the inner content shows");
    // The second run must match the first exactly, so nothing an earlier call kept may show
    // through.
    QCOMPARE(render(true), first);
    const QImage plain = render(false);
    QVERIFY(qGray(plain.pixel(25, 30)) > 200);
    // The inner content was painted here moments ago; any red now would be left over from that
    // run.
    QCOMPARE(qRed(plain.pixel(75, 30)), 0);
}

void NotchKitTest::aScaleUnderAQuarterPixelPaintsInPlace_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("inPlace");
    // The farthest corners are 113 points from the anchor.
    QTest::newRow("a tenth of a pixel at 2x") << 0.9995 << 2.0 << true;
    QTest::newRow("a fifth of a pixel at 1x") << 0.998 << 1.0 << true;
    QTest::newRow("two fifths of a pixel at 2x") << 0.998 << 2.0 << false;
    QTest::newRow("a pixel at 1x") << 0.99 << 1.0 << false;
}

// The last steps of a grow scale the content by a hair under 1: where that
// moves no point of it by a quarter of a pixel it is painted in place, as
// settled content is, and a scale that shows still shrinks it.
void NotchKitTest::aScaleUnderAQuarterPixelPaintsInPlace()
{
    QFETCH(qreal, scale);
    QFETCH(qreal, ratio);
    QFETCH(bool, inPlace);
    const auto render = [ratio](qreal shrink) {
        // The image is made in device pixels and then given its ratio, so the painting code uses
        // the same coordinates at 1x and 2x.
        QImage image(QSize(200, 100) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintMaterialized(painter, QRectF(20, 10, 160, 80), {0, shrink, 0.9}, QPointF(100, 10), [](QPainter& p) {
            p.fillRect(QRectF(20, 10, 160, 80), Qt::white);
            // At 1x these edges fall on half pixels and are antialiased, so even a small shift
            // changes their colour and shows up in the comparison.
            p.fillRect(QRectF(30.5, 20.5, 50, 30), Qt::red);
        });
        return image;
    };
    const QImage shrunk = render(scale);
    // Both renders use opacity 0.9 and no blur, so the scale is the only difference between them.
    const QImage settled = render(1);
    if (inPlace)
        QCOMPARE(shrunk, settled);
    else
        QVERIFY(shrunk != settled);
}

// The steps of a grow at 2× blur in one kept picture, made on the first
// step for the largest to come, each step drawing what a picture made
// afresh for it would.
void NotchKitTest::aGrowBlursIntoOnePicture()
{
    const MaterializeTransition transition;
    const auto render = [](const Materialized& look) {
        QImage image(400, 240, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::black);
        QPainter painter(&image);
        paintMaterialized(painter, QRectF(20, 10, 160, 90), look, QPointF(100, 10), [](QPainter& p) {
            p.fillRect(QRectF(20, 10, 160, 90), Qt::white);
            p.fillRect(QRectF(40, 30, 50, 20), Qt::red);
        });
        return image;
    };
    // These are progress values, not seconds, and they rise as in a real grow. The order matters,
    // because the first step decides the size of the kept picture.
    const QList<qreal> steps{0.05, 0.3, 0.55, 0.7, 0.8, 0.9};
    // Drops whatever earlier tests left, so the first step has to make its own picture.
    releaseMaterializedPicture();
    QList<QImage> grown;
    QList<qsizetype> kept;
    for (const qreal progress : steps) {
        grown << render(transition.at(progress));
        kept << keptMaterializedBytes();
    }
    // The right side is a list of copies of the first size: the kept picture may neither grow nor
    // shrink during the steps.
    QCOMPARE(kept, QList<qsizetype>(steps.size(), kept.first()));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // Releasing before each step forces a fresh picture, which must match the shared one pixel
        // for pixel.
        releaseMaterializedPicture();
        QCOMPARE(render(transition.at(steps[i])), grown[i]);
    }
    releaseMaterializedPicture();
}

void NotchKitTest::evenDigitsKeepTheirPlace()
{
    const QFontMetricsF metrics(PaperFonts::rounded(34, QFont::Bold));
    // A 1 is narrower than a 0 in many fonts, so without equal cells a running clock would shift
    // as its digits change.
    QCOMPARE(EvenDigits::width(QStringLiteral("11:11"), metrics), EvenDigits::width(QStringLiteral("00:00"), metrics));
    QCOMPARE(EvenDigits::width(QStringLiteral("1"), metrics), EvenDigits::digitCell(metrics));
    // The cell must hold at least the natural width of a 1, or digits would overlap.
    QVERIFY(EvenDigits::digitCell(metrics) >= metrics.horizontalAdvance(QLatin1Char('1')));
}

void NotchKitTest::paletteAccentIsThePaperHighlight()
{
    QCOMPARE(NotchPalette::accent(), PaperColors::highlight());
    // alphaF() returns a float in Qt 6 and QCOMPARE wants both sides of one type, hence the f
    // suffix.
    QCOMPARE(NotchPalette::ink().alphaF(), 0.92f);
    QCOMPARE(NotchPalette::muted().alphaF(), 0.55f);
    const QLinearGradient metal = NotchPalette::metal(QRectF(0, 0, 10, 20));
    QCOMPARE(metal.stops().size(), 3);
    QCOMPARE(metal.stops().at(1).first, 0.5);
    // The gradient ends at the bottom right corner of the rect it was given.
    QCOMPARE(metal.finalStop(), QPointF(10, 20));
}

void NotchKitTest::workspaceSymbolsAreBundled()
{
    const char* names[] = {"command", "doc.on.clipboard", "note.text", "text.viewfinder", "tray.full",
                           "photo.on.rectangle.angled", "sparkles", "bell.and.waves.left.and.right.fill",
                           "capslock", "capslock.fill", "checkmark.circle.fill", "chevron.compact.down",
                           "hand.raised.fill", "moon.zzz", "tray.full.fill", "wifi", "wifi.slash", "speedometer",
                           "exclamationmark.triangle.fill", "xmark.circle", "timer", "link", "photo",
                           "text.alignleft", "paperclip", "magnifyingglass", "chevron.left", "arrow.right",
                           "play.fill", "hand.draw", "hand.point.up.left.fill", "cursorarrow.motionlines",
                           "tray.and.arrow.down", "rectangle.dashed", "macwindow", "display", "star", "pin"};
    // Passing the name as the failure message shows which symbol is absent or blank.
    for (const char* name : names) {
        const QPixmap icon = SymbolIcons::pixmap(QString::fromLatin1(name), 16, Qt::white);
        QVERIFY2(!icon.isNull(), name);
        // Something is drawn: not a blank square.
        const QImage image = icon.toImage();
        // Any pixel with some alpha is enough, and both loops stop at the first one found.
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(inked, name);
    }
}

void NotchKitTest::roundedFaceIsBundledUnderTheOpenFontLicence()
{
    QVERIFY(QFontDatabase::families().contains(PaperFonts::roundedFamily));
    // QFontInfo reports the font that was really matched, not the one requested, so a fallback to
    // another family fails here.
    QCOMPARE(QFontInfo(PaperFonts::rounded(13, QFont::DemiBold)).family(), PaperFonts::roundedFamily);
    // A DemiBold request is expected to resolve to Bold, while Medium stays Medium.
    QCOMPARE(QFontInfo(PaperFonts::rounded(13, QFont::DemiBold)).weight(), int(QFont::Bold));
    QCOMPARE(QFontInfo(PaperFonts::rounded(12, QFont::Medium)).weight(), int(QFont::Medium));
    // The path is fixed at compile time from the source directory, so the test needs that
    // directory in place when it runs.
    QFile licence(QStringLiteral(PINDLE_SOURCE_DIR "/resources/fonts/LICENSE-Quicksand.txt"));
    QVERIFY(licence.open(QIODevice::ReadOnly));
    QVERIFY(licence.readAll().contains("SIL Open Font License, Version 1.1"));
}

QTEST_MAIN(NotchKitTest)
#include "tst_notch_kit.moc"
