/*
 * Checks the housing drawn around the notch: its measurements, its pixels and how little of it a
 * new frame repaints. The housing and render helpers turn a size into an Input and then into a
 * picture on mid grey, and worstDifference compares two such pictures channel by channel. Most
 * picture tests set a shortcut (a kept, stretched or piecewise shadow, or a partial repaint)
 * against a full paint and allow a few levels of rounding. Kept shadows outlive a single paint
 * call, so tests that count their bytes or need a fresh start release them first. One test drives
 * a real window through its opening animation.
 */
#include "workspace/notch_housing_view.h"

#include "paper/continuous_shapes.h"
#include "paper/paper_painter.h"
#include "support/notch_view_fixture.h"
#include "workspace/notch_workspace_view.h"

#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <limits>

using namespace pindle;

namespace {

// Builds an Input with a notch 32 high and a resting size of 185 by 32, so a housing of that size
// counts as at rest and extra height is growth. A default QSizeF is invalid, which is how a
// missing contentSize is recognised and replaced by the housing's own size; QSizeF(0, 0) is valid
// and would be used as given.
NotchHousingView::Input housing(qreal width, qreal height, bool expanded = false, double content = 1,
                                QSizeF contentSize = {})
{
    NotchHousingView::Input input;
    input.frame.size = QSizeF(width, height);
    input.frame.content = content;
    input.frame.shows = NotchWorkspaceContent::notice(NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::captured));
    input.notchHeight = 32;
    input.restingSize = QSizeF(185, 32);
    input.expanded = expanded;
    input.contentSize = contentSize.isValid() ? contentSize : QSizeF(width, height);
    return input;
}

// Paints into a canvas of 500 by 360 points. The device pixel ratio is set before the painter
// opens, so callers go on giving points while the image holds pixels, 625 by 450 at 1.25. On grey
// 128 a black shadow shows as darkening and an untouched pixel can be recognised exactly.
QImage render(const NotchHousingView::Input& input, qreal ratio, const NotchHousingView::Content& content = {})
{
    QImage image(QSize(int(500 * ratio), int(360 * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    NotchHousingView::paint(painter, input, QRectF(0, 0, 500, 360), content);
    return image;
}

// The largest difference in any channel between two pictures, over the
// pixels `where` holds (all of them when it is empty).
int worstDifference(const QImage& first, const QImage& second, const QRegion& where = {})
{
    // Both pictures are brought to one unpremultiplied format so that their channels compare like
    // for like; pixels outside the area the two share are not looked at.
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    const QRect both = a.rect() & b.rect();
    int worst = 0;
    // The region is in device pixels, not points. An empty one widens the comparison to the whole
    // picture, so a caller whose computed region comes out empty gets the stricter check.
    for (const QRect& area : where.isEmpty() ? QRegion(both) : where & both) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            }
        }
    }
    return worst;
}

} // namespace

// Lets an Input be stored as a test data column and fetched again with QFETCH; the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(NotchHousingView::Input)

class NotchHousingViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void measures_data();
    void measures();
    void contentIsCappedOnlyOnceShown_data();
    void contentIsCappedOnlyOnceShown();
    void reducedMotionOnlyFades();
    void drawsAtEveryScale_data();
    void drawsAtEveryScale();
    void badFramesDrawNothing_data();
    void badFramesDrawNothing();
    void keepsOneShadowAtFullSize();
    void stretchedShadowMatchesTheWholeOne_data();
    void stretchedShadowMatchesTheWholeOne();
    void aFrameRepaintsWhatChanged_data();
    void aFrameRepaintsWhatChanged();
    void aSettlingWorkspaceRepaintsItsEdgesAndShowsAsFreshlyPainted();
    void shadowDrawnPieceByPieceMatchesTheWhole_data();
    void shadowDrawnPieceByPieceMatchesTheWhole();
};

// The expected numbers follow from the growth over the notch's 32 points. Depth is growth / 80 up
// to 1: 68 high gives 36 / 80 = 0.45. Rim, shadow and bottom grey are 0.28, 0.45 and 0.075 times
// the depth, here 0.126, 0.2025 and 0.03375. The corner fits 9 + growth / 4 up to 22, so 18 here
// and 22 from 84 high on.
void NotchHousingViewTest::measures_data()
{
    QTest::addColumn<NotchHousingView::Input>("input");
    QTest::addColumn<qreal>("corner");
    QTest::addColumn<qreal>("shoulder");
    QTest::addColumn<qreal>("depth");
    QTest::addColumn<qreal>("rim");
    QTest::addColumn<qreal>("shadow");
    QTest::addColumn<qreal>("bottomGrey");
    QTest::addColumn<qreal>("inset");
    QTest::newRow("at rest") << housing(185, 32) << 9.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    NotchHousingView::Input open = housing(185, 32);
    open.restsOpen = true;
    QTest::newRow("resting open") << open << 9.0 << 8.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("compact 68 high") << housing(300, 68) << 18.0 << 8.0 << 0.45 << 0.126 << 0.2025 << 0.03375 << 0.0;
    QTest::newRow("52 taller than the notch") << housing(300, 84) << 22.0 << 8.0 << 0.65 << 0.182 << 0.2925
                                              << 0.04875 << 0.0;
    QTest::newRow("expanded 300 high") << housing(640, 300) << 22.0 << 8.0 << 1.0 << 0.28 << 0.45 << 0.075 << 0.0;
    NotchHousingView::Input hosted = housing(185, 32);
    hosted.restingShoulder = 6;
    QTest::newRow("host's resting shoulder pulls the body in") << hosted << 9.0 << 6.0 << 0.0 << 0.0 << 0.0 << 0.0
                                                              << 6.0;
    // Growth of 4 gives the housing a shoulder of 1.6 of its own. The larger resting shoulder of 6
    // wins, and the body moves in by the difference, 6 - 1.6 = 4.4.
    NotchHousingView::Input growing = housing(200, 36);
    growing.restingShoulder = 6;
    QTest::newRow("own shoulder 1.6 under a resting 6") << growing << 10.0 << 6.0 << 0.05 << 0.014 << 0.0225
                                                        << 0.00375 << 4.4;
}

void NotchHousingViewTest::measures()
{
    QFETCH(NotchHousingView::Input, input);
    QFETCH(qreal, corner);
    QFETCH(qreal, shoulder);
    QFETCH(qreal, depth);
    QFETCH(qreal, rim);
    QFETCH(qreal, shadow);
    QFETCH(qreal, bottomGrey);
    QFETCH(qreal, inset);
    const NotchHousingView::Measures m = NotchHousingView::measure(input);
    QCOMPARE(m.corner, corner);
    QCOMPARE(m.shoulder, shoulder);
    QVERIFY(qAbs(m.depth - depth) < 1e-9);
    QVERIFY(qAbs(m.rimOpacity - rim) < 1e-9);
    QVERIFY(qAbs(m.shadowOpacity - shadow) < 1e-9);
    QVERIFY(qAbs(m.bottomGrey - bottomGrey) < 1e-9);
    QVERIFY(qAbs(m.inset - inset) < 1e-9);
    // The black part of the fill ends at the notch's lower edge, given as a fraction of the
    // height: 1 at rest, 32 / 68 for the compact housing.
    QVERIFY(qAbs(m.blackStop - 32 / input.frame.size.height()) < 1e-9);
}

void NotchHousingViewTest::contentIsCappedOnlyOnceShown_data()
{
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<double>("content");
    QTest::addColumn<qreal>("frameHeight");
    QTest::addColumn<qreal>("height");
    // The content counts as shown from 0.999 on, not at exactly 1; one step lower, at 0.998, it
    // keeps its full 420 even though the frame is 300 high.
    QTest::newRow("expanded, shown") << true << 0.999 << 300.0 << 300.0;
    QTest::newRow("expanded, still growing") << true << 0.998 << 300.0 << 420.0;
    QTest::newRow("compact, shown") << false << 1.0 << 300.0 << 420.0;
    // The spring's last wobble: whole points a point or more below, the
    // content's own above and within a point of it.
    QTest::newRow("expanded, a fraction short") << true << 1.0 << 419.6 << 420.0;
    QTest::newRow("expanded, a point short") << true << 1.0 << 419.0 << 419.0;
    QTest::newRow("expanded, a point and a fraction short") << true << 1.0 << 418.3 << 418.0;
    QTest::newRow("expanded, overshooting") << true << 1.0 << 423.7 << 420.0;
}

void NotchHousingViewTest::contentIsCappedOnlyOnceShown()
{
    QFETCH(bool, expanded);
    QFETCH(double, content);
    QFETCH(qreal, frameHeight);
    QFETCH(qreal, height);
    const auto m = NotchHousingView::measure(housing(640, frameHeight, expanded, content, QSizeF(640, 420)));
    QCOMPARE(m.content.height(), height);
    QCOMPARE(m.content.width(), 640.0);
}

// At content 0.3 there is 0.7 still to come, which gives a blur of 10 * 0.7 = 7 and a scale of 1 -
// 0.06 * 0.7 = 0.958. Reduced motion switches both off but leaves progress at 0.3, so the fade
// still runs.
void NotchHousingViewTest::reducedMotionOnlyFades()
{
    NotchHousingView::Input input = housing(300, 68, false, 0.3);
    auto m = NotchHousingView::measure(input);
    QVERIFY(qAbs(m.blur - 7) < 1e-9);
    QVERIFY(qAbs(m.scale - (1 - 0.06 * 0.7)) < 1e-9);
    input.reduceMotion = true;
    m = NotchHousingView::measure(input);
    QCOMPARE(m.blur, 0.0);
    QCOMPARE(m.scale, 1.0);
    QVERIFY(qAbs(m.progress - 0.3) < 1e-9);
}

void NotchHousingViewTest::drawsAtEveryScale_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.25") << 1.25;
    QTest::newRow("2") << 2.0;
}

// The housing is centred at the top of the canvas, so 300 by 68 covers x from 100 to 400 and the
// white square sits at 245 to 255. The probes are given in points and scaled to pixels, which lets
// the same places be checked at each ratio.
void NotchHousingViewTest::drawsAtEveryScale()
{
    QFETCH(qreal, ratio);
    QRectF drawnContent;
    const QImage image = render(housing(300, 68), ratio, [&](QPainter& p, const QRectF& area) {
        drawnContent = area;
        p.fillRect(QRectF(area.center().x() - 5, 50, 10, 10), Qt::white);
    });
    const auto at = [&](qreal x, qreal y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
    // Black beside the notch, the content drawn inside, grey outside.
    QCOMPARE(at(250, 5), QColor(Qt::black));
    // Ten points below the notch's edge at most scales would miss the square if content were
    // placed in pixels, so this also proves the painter's coordinates stay in points.
    QCOMPARE(at(250, 55), QColor(Qt::white));
    QCOMPARE(at(40, 20), QColor(128, 128, 128));
    QVERIFY(at(90, 40).value() < 128); // the shadow
    // The flares reach out by the shoulder at the top, not at the bottom.
    QVERIFY(at(98.5, 0.5).value() < 60);
    // Shadow alone can darken this pixel: at an opacity of 0.2025 the grey 128 drops no lower than
    // about 102, while a flare here would be nearly black.
    QVERIFY(at(98.5, 40).value() > 100);
    QCOMPARE(drawnContent, QRectF(100, 0, 300, 68));
}

void NotchHousingViewTest::badFramesDrawNothing_data()
{
    QTest::addColumn<QSizeF>("size");
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    QTest::newRow("zero") << QSizeF(0, 0);
    QTest::newRow("zero height") << QSizeF(200, 0);
    QTest::newRow("NaN width") << QSizeF(nan, 40);
    QTest::newRow("infinite height") << QSizeF(200, std::numeric_limits<qreal>::infinity());
}

void NotchHousingViewTest::badFramesDrawNothing()
{
    QFETCH(QSizeF, size);
    NotchHousingView::Input input = housing(100, 40);
    // Just the frame's size is replaced, leaving the content size valid, so it is the frame that
    // has to be rejected.
    input.frame.size = size;
    bool called = false;
    const QImage image = render(input, 1, [&](QPainter&, const QRectF&) { called = true; });
    QVERIFY(!called);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            QCOMPARE(image.pixelColor(x, y), QColor(128, 128, 128));
    // The painted rectangle has to agree with the empty picture, since aFrameRepaintsWhatChanged
    // builds its repaint area from it.
    QVERIFY(NotchHousingView::paintedRect(input, QRectF(0, 0, 500, 360)).isNull());
}

// A shadow drawn again at its size is kept scaled up to the screen's
// pixels; the housing taking several sizes in turn (tabs of different
// heights) keeps only the last of those, not one per size.
void NotchHousingViewTest::keepsOneShadowAtFullSize()
{
    // Shadows kept by earlier tests would otherwise count towards the bytes measured here.
    NotchHousingView::releaseKeptShadows();
    // The second render is the one that matters: a size seen once has its shadow scaled on the
    // fly, and repeating it makes the scaled copy that keptShadowBytes reports.
    const auto drawTwice = [](qreal height) {
        render(housing(440, height, true), 2);
        render(housing(440, height, true), 2);
        return NotchHousingView::keptShadowBytes();
    };
    const qsizetype one = drawTwice(300);
    QVERIFY(one > 0);
    // Kept scaled up, it looks as it did scaled on the fly.
    NotchHousingView::releaseKeptShadows();
    // After the release this render scales the shadow on the fly, and the next one draws the kept
    // copy.
    const QImage first = render(housing(440, 300, true), 2);
    const QImage again = render(housing(440, 300, true), 2);
    const int worst = worstDifference(first, again);
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("differs by up to %1").arg(worst)));
    // The limit of one and a half shadows leaves room for small leftovers but not for a second
    // full-size one. The loop ends on 300, the first height, so coming back to an earlier size is
    // covered too.
    for (const qreal height : {260.0, 220.0, 180.0, 300.0})
        QVERIFY2(drawTwice(height) < one * 3 / 2,
                 qPrintable(QStringLiteral("%1 bytes kept after %2 high, one full-size shadow is %3")
                                .arg(NotchHousingView::keptShadowBytes())
                                .arg(height)
                                .arg(one)));
    NotchHousingView::releaseKeptShadows();
    QCOMPARE(NotchHousingView::keptShadowBytes(), 0);
}

void NotchHousingViewTest::stretchedShadowMatchesTheWholeOne_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSizeF>("size");
    // All three sizes stand at least 80 points taller than the notch, so each has the full depth
    // and the darkest shadow, 0.45.
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        const QByteArray at = QByteArray::number(ratio) + "x";
        QTest::newRow(QByteArray("the open workspace, " + at).constData()) << ratio << QSizeF(440, 330);
        QTest::newRow(QByteArray("partway, " + at).constData()) << ratio << QSizeF(300, 150);
        QTest::newRow(QByteArray("a wide notice, " + at).constData()) << ratio << QSizeF(420, 112);
    }
}

void NotchHousingViewTest::stretchedShadowMatchesTheWholeOne()
{
    QFETCH(qreal, ratio);
    QFETCH(QSizeF, size);
    // Starts from nothing kept, so the two renders below go through the whole sequence from first
    // drawing to kept shadow.
    NotchHousingView::releaseKeptShadows();
    const NotchHousingView::Input input = housing(size.width(), size.height(), true);
    const NotchHousingView::Measures m = NotchHousingView::measure(input);
    const QRectF bounds(0, 0, 500, 360);
    const QPainterPath outline = NotchHousingView::outline(input, m, bounds);
    // Drawn again, as a housing at rest is.
    render(input, ratio);
    const QImage drawn = render(input, ratio);

    // The whole outline blurred at once, as a housing of a size never drawn
    // before has its shadow: a 16-point blur read at a quarter of a pixel
    // per point, 26 points around, 8 points down.
    QImage whole(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    whole.fill(QColor(128, 128, 128));
    {
        // The scale is divided by the ratio because the blur multiplies it back: 0.25 / 2 at ratio
        // 2 still gives a quarter of a pixel per point. The margin of 26 passed here has to match
        // the 26 added around the outline when the picture is drawn, or the shadow would be
        // stretched.
        const QImage blurred = PaperPainter::blurredShape(outline, Qt::black, 16, ratio, 26, 0.25 / std::max<qreal>(1, ratio));
        QPainter painter(&whole);
        painter.setOpacity(m.shadowOpacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(outline.boundingRect().adjusted(-26, -26, 26, 26).translated(0, 8), blurred);
    }
    // Only where the shadow alone shows: away from the housing and its rim.
    QImage housingMask(drawn.size(), QImage::Format_Alpha8);
    housingMask.setDevicePixelRatio(ratio);
    housingMask.fill(Qt::transparent);
    {
        QPainter painter(&housingMask);
        // A pen 6 wide reaches 3 points beyond the outline, which also leaves out the rim and the
        // softened pixels along the edge.
        painter.setPen(QPen(Qt::black, 6));
        painter.setBrush(Qt::black);
        painter.drawPath(outline);
    }
    int worst = 0;
    int compared = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(housingMask.pixel(x, y)) > 0)
                continue;
            ++compared;
            // One channel is enough: a black shadow over an even grey changes red, green and blue
            // alike.
            worst = std::max(worst, std::abs(qRed(drawn.pixel(x, y)) - qRed(whole.pixel(x, y))));
        }
    }
    // Without this, a mask that covered the whole canvas would pass with nothing compared.
    QVERIFY(compared > 0);
    // The darkest shadow is 0.45 over grey 128, about 58 levels deep; a
    // quarter pixel per point read at another phase moves it by a few.
    QVERIFY2(worst <= 6, qPrintable(QStringLiteral("differs by up to %1 levels").arg(worst)));
    // The memory check is for the 440 by 330 workspace; the other two sizes stop here.
    if (size.height() < 300)
        return;
    // Kept for the open workspace: far less than its whole shadow at the
    // screen's pixels.
    const qreal full = (size.width() + 2 * 26 + 16) * (size.height() + 52) * ratio * ratio * 4;
    QVERIFY2(NotchHousingView::keptShadowBytes() < full / 3,
             qPrintable(QStringLiteral("%1 bytes kept, the whole shadow is %2")
                            .arg(NotchHousingView::keptShadowBytes())
                            .arg(qint64(full))));
}

void NotchHousingViewTest::aFrameRepaintsWhatChanged_data()
{
    QTest::addColumn<NotchHousingView::Input>("before");
    QTest::addColumn<NotchHousingView::Input>("after");
    QTest::addColumn<bool>("keepsTheInside");
    const QSizeF content(400, 240);
    // Larger than its 400 by 240 content, fully shown and past the growth of its corners, so a
    // further change of size moves the edges and leaves the middle as it was.
    const NotchHousingView::Input settled = housing(420, 250, true, 1, content);
    QTest::newRow("a settled housing springs wider and deeper")
        << settled << housing(424, 253, true, 1, content) << true;
    QTest::newRow("a settled housing springs back") << housing(424, 253, true, 1, content) << settled << true;
    QTest::newRow("the content still materialising") << housing(300, 180, true, 0.8, content)
                                                      << housing(340, 200, true, 0.85, content) << false;
    NotchHousingView::Input shaken = settled;
    shaken.frame.shake = 3;
    QTest::newRow("the alarm shakes") << settled << shaken << false;
    NotchHousingView::Input other = housing(424, 253, true, 1, content);
    other.frame.shows = NotchWorkspaceContent::notice(NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::alarm));
    QTest::newRow("it shows something else") << settled << other << false;
    // Below the content's height the content is laid out to the housing's.
    QTest::newRow("the content's height follows the housing's")
        << housing(420, 236, true, 1, content) << housing(420, 238, true, 1, content) << false;
    // At 60 and 70 high the corner is still growing, from 16 to 18.5, and so is the depth, from
    // 0.35 to 0.475; the whole look changes, not just the position of the edges.
    QTest::newRow("still growing its corners") << housing(300, 60, true, 1, QSizeF(280, 50))
                                                << housing(320, 70, true, 1, QSizeF(280, 50)) << false;
}

void NotchHousingViewTest::aFrameRepaintsWhatChanged()
{
    QFETCH(NotchHousingView::Input, before);
    QFETCH(NotchHousingView::Input, after);
    QFETCH(bool, keepsTheInside);
    const QRectF bounds(0, 0, 500, 360);
    // The change has to cover what the old frame leaves behind as well as what the new one draws,
    // hence the union of both painted rectangles as its upper limit.
    const QRegion changed = NotchHousingView::changedRegion(before, after, bounds);
    const QRegion both = QRegion(NotchHousingView::paintedRect(before, bounds).toAlignedRect())
                         + NotchHousingView::paintedRect(after, bounds).toAlignedRect();
    // Never more than both housings with their shadows.
    QVERIFY((changed - both).isEmpty());
    const QRectF inside = NotchHousingView::housingRect(after, NotchHousingView::measure(after), bounds);
    // The centre of the new housing stands for its inside: if it lies outside the changed region,
    // the inside is kept.
    QCOMPARE(!changed.contains(inside.center().toPoint()), keepsTheInside);
    if (!keepsTheInside) {
        // When the inside is not kept there is no partial repaint at all: the region must be the
        // full union, not some part of it.
        QCOMPARE(changed, both);
        return;
    }
    // All that differs between the two frames' pictures is repainted; the
    // inside differs only by the fill's gradient, by less than a level.
    const QImage a = render(before, 1);
    const int worstKept = worstDifference(a, render(after, 1), QRegion(a.rect()) - changed);
    QVERIFY2(worstKept <= 1, qPrintable(QStringLiteral("kept pixels off by %1").arg(worstKept)));
}

void NotchHousingViewTest::aSettlingWorkspaceRepaintsItsEdgesAndShowsAsFreshlyPainted()
{
    testing::NotchViewFixture f;
    f.refresh();
    f.window.show();
    // Reading the screen back needs a window that is really showing, so nothing is compared before
    // it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.model().expandToTab(NotchWorkspaceTab::commands);
    const auto offBy = [&] {
        // What the window shows against what a fresh paint of all of it shows.
        return worstDifference(f.window.screen()->grabWindow(f.window.winId()).toImage(), f.window.grab().toImage());
    };
    int edgesOnly = 0;
    int frames = 0;
    // Stops when the animation clock does; the limit of 180 frames keeps a spring that does not
    // settle from hanging the test.
    for (; frames < 180 && f.clock.isRunning(); ++frames) {
        const int paints = f.view->paintCount();
        f.frame(false);
        // Delivers the pending paint, so that the paint count and the last region describe this
        // frame.
        QCoreApplication::processEvents();
        // Passes over frames that painted nothing and those whose content is still appearing,
        // where a full repaint is expected.
        if (f.view->paintCount() == paints || f.model().animator().frame().content < 1)
            continue;
        const QRectF housing = f.view->housingRect();
        // Read before offBy runs, because grab() makes the widgets paint again.
        if (f.view->lastPaintRegion().contains(housing.center().toPoint()))
            continue;
        ++edgesOnly;
        const int worst = offBy();
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("off by %1 in frame %2").arg(worst).arg(frames)));
    }
    // The loop may also have ended at its frame limit, so settling is checked separately.
    QVERIFY(!f.clock.isRunning());
    // Guards against an empty success: if each frame repainted the centre, the loop would have
    // compared nothing.
    QVERIFY2(edgesOnly >= 5, qPrintable(QStringLiteral("%1 of %2 frames repainted only the edges").arg(edgesOnly).arg(frames)));
    // The last frame repaints all: nothing of the spring is left.
    QCOMPARE(offBy(), 0);
}

void NotchHousingViewTest::shadowDrawnPieceByPieceMatchesTheWhole_data()
{
    // An empty region asks the test to work out the edges itself; any other is used as it stands.
    // With the housing drawn at 424 by 253, its left side is at x = 38, so the two-part region
    // lies wholly inside it, while the single rectangle, x 30 to 230 and y 200 to 300, crosses its
    // left and bottom edges.
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QRegion>("repainted"); // none: a springing housing's edges
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        QTest::addRow("large, %gx", ratio) << ratio << QSizeF(420, 250) << QRegion(); // stretched from nine pieces
        QTest::addRow("small, %gx", ratio) << ratio << QSizeF(200, 70) << QRegion();  // its own blurred picture
        QTest::addRow("a tool's change inside, %gx", ratio)
            << ratio << QSizeF(420, 250) << (QRegion(150, 40, 200, 30) + QRegion(120, 180, 260, 20));
        QTest::addRow("one rectangle across the edge, %gx", ratio) << ratio << QSizeF(420, 250) << QRegion(30, 200, 200, 100);
    }
}

void NotchHousingViewTest::shadowDrawnPieceByPieceMatchesTheWhole()
{
    QFETCH(qreal, ratio);
    QFETCH(QSizeF, size);
    QFETCH(QRegion, repainted);
    const NotchHousingView::Input whole = housing(size.width(), size.height(), true, 1, size);
    // Four points wider and three taller, like one step of the spring; both pictures compared
    // below show this housing, and the earlier one serves just to find what changed.
    const NotchHousingView::Input next = housing(size.width() + 4, size.height() + 3, true, 1, size);
    const QRectF bounds(0, 0, 500, 360);
    // The edges of a springing housing: a few separate rectangles.
    NotchHousingView::Input pieces = next;
    pieces.repainted = repainted.isEmpty() ? NotchHousingView::changedRegion(whole, next, bounds) : repainted;
    if (pieces.repainted.rectCount() < 2 && repainted.isEmpty())
        pieces.repainted = QRegion(0, 0, 60, 360) + QRegion(440, 0, 60, 360) + QRegion(60, 300, 380, 60);
    // Without a repainted region the housing is drawn in one go, which makes this the reference
    // for the piecewise picture.
    const QImage expected = render(next, ratio);
    const QImage drawn = render(pieces, ratio);
    // Inside each piece, a pixel clear of its edge, where the scaled clip rounds.
    QRegion inside;
    // Pieces are in points, the pictures in pixels. At 1.25 a piece from x = 150, 200 wide, spans
    // 187.5 to 437.5; it is rounded outwards to 187 to 438 and then drawn in by one pixel on each
    // side.
    for (const QRect& piece : pieces.repainted)
        inside += QRectF(QPointF(piece.topLeft()) * ratio, QSizeF(piece.size()) * ratio).toAlignedRect().adjusted(1, 1, -1, -1);
    const int worst = worstDifference(drawn, expected, inside);
    QVERIFY2(worst <= 1, qPrintable(QStringLiteral("off by %1").arg(worst)));
}

// Unlike a test of plain data, this one opens a window and reads the screen, so it needs a full
// GUI application object.
QTEST_MAIN(NotchHousingViewTest)
#include "tst_notch_housing_view.moc"
