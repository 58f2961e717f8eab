/*
 * Checks annotation marks as plain geometry: when a point hits one, how handles reshape boxes and
 * text, how text is measured, and how colours and tool names are looked up. Two small builders
 * make the marks, and the slots then call the model directly, with no window or input events. Qt
 * Test runs the private slots in turn, and a slot with a matching _data slot runs once per table
 * row. The slots share no state, so they can be run singly or reordered.
 */
#include "annotation/model/annotation.h"
#include "annotation/model/rect_geometry.h"

#include <QtTest>

using namespace pindle;

namespace {

Annotation rectangleMark(QRectF r, double lineWidth, bool filled = false)
{
    Annotation m;
    m.id = QUuid::createUuid();
    m.shape = AnnotationShape::rectangle(r);
    m.lineWidth = lineWidth;
    m.isFilled = filled;
    return m;
}

// Leaving width empty gives a mark that takes its width from the text; a value fixes the width at
// which the text wraps.
Annotation textMark(const QString& text, QPointF origin, double fontSize, std::optional<double> width = {})
{
    Annotation m;
    m.id = QUuid::createUuid();
    m.shape = AnnotationShape::textAt(text, origin);
    m.fontSize = fontSize;
    m.textWidth = width;
    m.lineWidth = 30; // plays no part in a text mark's hit test
    return m;
}

} // namespace

class TestAnnotation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rectHelpers()
    {
        // Half-open containment: the minimum edge is in, the maximum out.
        const QRectF r(10, 10, 20, 20);
        QVERIFY(geometry::contains(r, {10, 10}));
        QVERIFY(!geometry::contains(r, {30, 15}));
        QVERIFY(!geometry::contains(r, {15, 30}));
        // A rectangle with negative size covers the same area as its normalised form: this one
        // spans 10 to 30 on both axes, so 29.9 lies inside.
        QVERIFY(geometry::contains(QRectF(30, 30, -20, -20), {29.9, 29.9}));
        // A gap from 5 to 6 gives no intersection at all, while rectangles that share the edge x =
        // 5 give a real one of zero width. Callers must tell an empty optional from an empty
        // rectangle.
        QVERIFY(!geometry::intersection(QRectF(0, 0, 5, 5), QRectF(6, 6, 2, 2)));
        QCOMPARE(*geometry::intersection(QRectF(0, 0, 5, 5), QRectF(5, 0, 2, 2)), QRectF(5, 0, 0, 2));
        // The span 0.5 to 0.9 grows outwards to whole numbers, 0 to 1, on both axes.
        QVERIFY(geometry::same(geometry::integral(QRectF(0.5, 0.5, 0.4, 0.4)), QRectF(0, 0, 1, 1)));
        // Halves move away from zero on both sides, so -2.5 becomes -3, not -2.
        QCOMPARE(geometry::roundAway(2.5), 3.0);
        QCOMPARE(geometry::roundAway(-2.5), -3.0);
    }

    // Qt Test pairs this table with the slot of the same name without _data. Column names and
    // types must match the QFETCH lines there, or the fetch fails at run time.
    void hitTest_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        // 100 × 60 outline, line width 6, tolerance 4: e = 7.
        const QRectF box(100, 100, 100, 60);
        // e is half the line width plus the tolerance, 3 + 4, and it reaches both ways from the
        // edge: 5 inside and 6 outside hit, 8 outside misses. The centre is 30 from the nearest
        // edge, so only the filled box is hit there.
        QTest::newRow("5 inside the left edge") << false << box << QPointF(105, 130) << true;
        QTest::newRow("centre of an outline") << false << box << QPointF(150, 130) << false;
        QTest::newRow("6 outside") << false << box << QPointF(94, 130) << true;
        QTest::newRow("8 outside") << false << box << QPointF(92, 130) << false;
        QTest::newRow("centre of a filled box") << true << box << QPointF(150, 130) << true;
        // The box is 10 high, so its centre is 5 from both the top and bottom edges. That is under
        // 7, and the outline is hit although it isn't filled.
        QTest::newRow("centre of a thin outline") << false << QRectF(100, 100, 100, 10) << QPointF(150, 105) << true;
    }
    void hitTest()
    {
        QFETCH(bool, filled);
        QFETCH(QRectF, rect);
        QFETCH(QPointF, point);
        QFETCH(bool, hit);
        QCOMPARE(rectangleMark(rect, 6, filled).hitTest(point, 4), hit);
    }

    void strokesAndText()
    {
        Annotation pen;
        pen.shape = AnnotationShape::freehand({});
        pen.lineWidth = 6;
        // A stroke without points can't be hit, however large the tolerance.
        QVERIFY(!pen.hitTest({0, 0}, 100));
        // A single point acts as a round dot of radius 3 + 4 = 7: 6.9 away hits, 7.1 away misses.
        pen.shape.points = {QPointF(10, 10)};
        QVERIFY(pen.hitTest({16.9, 10}, 4));
        QVERIFY(!pen.hitTest({17.1, 10}, 4));

        const Annotation text = textMark(QStringLiteral("Hi"), {50, 50}, 36);
        const QRectF frame = text.textFrame();
        // Only the tolerance of 4 widens a text frame. If the line width of 30 counted, the point
        // 4.1 outside would hit too.
        QVERIFY(text.hitTest(QPointF(frame.right() + 3.9, frame.center().y()), 4));
        QVERIFY(!text.hitTest(QPointF(frame.right() + 4.1, frame.center().y()), 4));
    }

    void selectionFrames()
    {
        Annotation arrow;
        arrow.shape = AnnotationShape::arrow({10, 10}, {110, 60});
        arrow.lineWidth = 2;
        // The margin round the arrow's 100 × 50 box depends on line width. At width 2 it is 12 a
        // side, giving 100 + 24 by 50 + 24; at width 6 it is 21.
        QCOMPARE(arrow.selectionFrame(), QRectF(-2, -2, 124, 74));
        arrow.lineWidth = 6;
        QCOMPARE(arrow.selectionFrame(), QRectF(-11, -11, 142, 92));
    }

    void resizedRect_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("aspect");
        QTest::addColumn<QRectF>("expected");
        // All rows start from (10, 10, 100, 50). Here the anchor is the top left corner: x asks
        // for 50 / 100 = 0.5 and y for 100 / 50 = 2, so both sides are doubled.
        QTest::newRow("corner keeps proportions, larger stretch wins")
            << int(AnnotationHandle::bottomRight) << QPointF(60, 110) << true << QRectF(10, 10, 200, 100);
        // The bottom edge stays at 60. Dragging the top to 80 crosses it, and the result is the
        // span 60 to 80 with a positive height.
        QTest::newRow("top flips below the old bottom")
            << int(AnnotationHandle::top) << QPointF(0, 80) << false << QRectF(10, 60, 100, 20);
        QTest::newRow("corner without aspect spans anchor and point")
            << int(AnnotationHandle::topLeft) << QPointF(0, 0) << false << QRectF(0, 0, 110, 60);
        QTest::newRow("edge ignores aspect") << int(AnnotationHandle::right) << QPointF(50, 999) << true
                                             << QRectF(10, 10, 40, 50);
        QTest::newRow("arrow ends leave a box") << int(AnnotationHandle::end) << QPointF(0, 0) << false
                                                << QRectF(10, 10, 100, 50);
        // The point is 100 left of the anchor and level with it. The width stretch has size 1 and
        // the height stretch 0, so the box keeps 100 × 50, flips left, and still extends
        // downwards.
        QTest::newRow("aspect across the anchor flips")
            << int(AnnotationHandle::bottomRight) << QPointF(-90, 10) << true << QRectF(-90, 10, 100, 50);
    }
    void resizedRect()
    {
        QFETCH(int, handle);
        QFETCH(QPointF, point);
        QFETCH(bool, aspect);
        QFETCH(QRectF, expected);
        const QRectF result = pindle::resizedRect(QRectF(10, 10, 100, 50), AnnotationHandle(handle), point, aspect);
        // A failing row prints the rectangle it got, as x, y, width and height.
        QVERIFY2(geometry::same(result, expected), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                                  .arg(result.x())
                                                                  .arg(result.y())
                                                                  .arg(result.width())
                                                                  .arg(result.height())));
    }

    void oppositeTwiceIsItself()
    {
        // Walks the handle values from 0 to end, so end has to stay the last enumerator for a new
        // handle to be covered.
        for (int h = 0; h <= int(AnnotationHandle::end); ++h)
            QCOMPARE(oppositeHandle(oppositeHandle(AnnotationHandle(h))), AnnotationHandle(h));
    }

    void scaledPointsFromZeroWidth()
    {
        const QList<QPointF> points{{5, 0}, {5, 10}};
        // The source has no width to divide by, so x lands on the target's left edge, 20. The
        // height still scales from 10 to 20, which takes y = 10 to 20.
        const auto scaled = pindle::scaledPoints(points, QRectF(5, 0, 0, 10), QRectF(20, 0, 30, 20));
        QCOMPARE(scaled, (QList<QPointF>{{20, 0}, {20, 20}}));
    }

    void textMeasuring()
    {
        // Sizes are mostly compared with each other, because exact text sizes depend on the fonts
        // installed. Empty text measures like one space, so it still has a line's height.
        const QSizeF space = annotationTextSize(QStringLiteral(" "), {}, 36);
        QCOMPARE(annotationTextSize(QString(), {}, 36), space);
        const QSizeF line = annotationTextSize(QStringLiteral("Hello"), {}, 36);
        const QSizeF withNewline = annotationTextSize(QStringLiteral("Hello\n"), {}, 36);
        // A trailing newline opens a second, empty line that counts towards the height.
        QVERIFY(withNewline.height() > line.height() * 1.8);
        QCOMPARE(line.height(), std::ceil(line.height()));
        // A fixed width is reported as given, even when the text is much shorter.
        QCOMPARE(annotationTextSize(QStringLiteral("Hi"), 200.0, 36).width(), 200.0);
        // A fixed width wraps: the same text fits on more lines.
        const QString words = QStringLiteral("one two three four five six");
        QVERIFY(annotationTextSize(words, 120.0, 36).height() > annotationTextSize(words, {}, 36).height());
        // One long word with no spaces still wraps, anywhere, in its width.
        const QSizeF token = annotationTextSize(QString(QStringLiteral("0123456789")).repeated(10000), 280.0, 36);
        QCOMPARE(token.width(), 280.0);
        QVERIFY(token.height() > 100 * line.height());
        // Twice the font, about twice the size.
        const QSizeF big = annotationTextSize(QStringLiteral("Hello"), {}, 72);
        QVERIFY(std::abs(big.height() / line.height() - 2) < 0.1);
    }

    void textCornerScaling_data()
    {
        QTest::addColumn<QPointF>("dragTo");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<std::optional<double>>("expectedWidth");
        QTest::addColumn<double>("expectedFont");
        // Halving the frame halves font and wrap width together, 36 to 18 and 200 to 100, which
        // keeps the line breaks in proportion.
        QTest::newRow("corner to the middle halves the font") << QPointF(-1, -1) << 36.0
                                                            << std::optional<double>(200.0)
                                                            << std::optional<double>(100.0) << 18.0;
        // An expected font of -1 means that no exact size is known, and the test only asks for a
        // smaller one.
        QTest::newRow("no width stays without") << QPointF(-1, -1) << 36.0 << std::optional<double>()
                                                << std::optional<double>() << -1.0;
        // The font stops at 8, and the width uses that limited scale, 200 × 8 / 36 or about 44.4,
        // rather than following the pointer on down.
        QTest::newRow("far down stops at 8") << QPointF(1, 1) << 36.0 << std::optional<double>(200.0)
                                             << std::optional<double>(200.0 * 8 / 36) << 8.0;
    }
    void textCornerScaling()
    {
        QFETCH(QPointF, dragTo);
        QFETCH(double, fontSize);
        QFETCH(std::optional<double>, width);
        QFETCH(std::optional<double>, expectedWidth);
        QFETCH(double, expectedFont);
        const Annotation mark = textMark(QStringLiteral("Scale me"), {0, 0}, fontSize, width);
        const QRectF frame = mark.textFrame();
        // (-1, -1) stands for the middle of the frame.
        const QPointF to = dragTo.x() < 0 ? QPointF(frame.width() / 2, frame.height() / 2) : dragTo;
        const Annotation resized = mark.resized(AnnotationHandle::bottomRight, false, to);
        if (expectedFont > 0)
            QCOMPARE(resized.fontSize, expectedFont);
        else
            QVERIFY(resized.fontSize < fontSize);
        QCOMPARE(resized.textWidth.has_value(), expectedWidth.has_value());
        if (expectedWidth)
            QVERIFY(std::abs(*resized.textWidth - *expectedWidth) < 1e-9);
    }

    void textSideHandle()
    {
        const Annotation mark = textMark(QStringLiteral("Side"), {100, 50}, 36);
        // The pointer is just 10 right of the origin, but the width stops at 36, the same number
        // as the font size here. The origin stays put.
        const Annotation right = mark.resized(AnnotationHandle::right, false, {110, 60});
        QCOMPARE(*right.textWidth, 36.0);
        QCOMPARE(right.shape.origin, QPointF(100, 50));
        const QRectF frame = mark.textFrame();
        // Dragging the left side keeps the right edge in place, so the origin has to move as the
        // width becomes 80.
        const Annotation left = mark.resized(AnnotationHandle::left, false, {frame.right() - 80, 60});
        QCOMPARE(*left.textWidth, 80.0);
        QCOMPARE(left.shape.origin.x() + 80, frame.right());
    }

    void colours()
    {
        // Pins the order of the presets as well as the name, since colours are picked by index. A
        // colour that matches no preset has no index, and an unknown tool name gives an empty
        // result.
        QCOMPARE(AnnotationColor::presets()[1].swatchName(), QStringLiteral("Yellow"));
        QVERIFY(!(AnnotationColor{0.5, 0.5, 0.5, 1}.presetIndex()));
        QCOMPARE(annotationToolNamed(QStringLiteral("freehand")), AnnotationTool::freehand);
        QVERIFY(!annotationToolNamed(QStringLiteral("pen")));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(TestAnnotation)
#include "tst_annotation.moc"
