/*
 * Checks how marks are painted onto an image, together with the geometry behind it: crop rounding,
 * arrow heads, smoothed strokes and the area that a changed list of marks can repaint. The
 * rendering tests make a source image in code, draw marks on it and compare the result with the
 * source, with a second rendering or with colours worked out by hand. A slot whose name ends in
 * _data fills the table of rows for the slot it is named after, and Qt Test runs that slot once
 * per row.
 */
#include "annotation/model/annotation_drawing.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QPainter>
#include <QtTest>

using namespace pindle;

namespace {

// Every pixel different, so a shifted or resampled copy shows.
QImage noise(int w, int h, QImage::Format format)
{
    // Pixels are written in ARGB32, because setPixel takes 8 bits per channel, and converted only
    // at the end. In the 16-bit format the values are therefore widened 8-bit ones.
    QImage image(w, h, QImage::Format_ARGB32);
    // The fixed seed gives the same picture on every run, so a failing pixel can be found again.
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, format == QImage::Format_RGB32 ? (seed | 0xFF000000u) : seed);
        }
    }
    return image.convertToFormat(format);
}

// Builds a mark with a fresh id, so two marks made from equal arguments still count as different
// marks. Tests that need a fill or a font size set it on the result. The default width of 6
// matters to unmarkedPixelsAreExact, whose margin of 4 is half that line plus one pixel.
Annotation mark(AnnotationShape shape, AnnotationColor color = {0.93, 0.22, 0.2, 1}, double lineWidth = 6)
{
    Annotation m;
    m.id = QUuid::createUuid();
    m.shape = std::move(shape);
    m.color = color;
    m.lineWidth = lineWidth;
    return m;
}

// Returns the smallest rectangle around the pixels that differ, which may also enclose pixels that
// are equal. It stays empty when the images match. The loops run over the size of a, so b must be
// at least as large.
QRect pixelsTouched(const QImage& a, const QImage& b)
{
    QRect touched;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                touched |= QRect(x, y, 1, 1);
    return touched;
}

} // namespace

// Holds no fields, so the tests share no state and can run alone or in any order.
class TestAnnotationDrawing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows are for an image of 100 × 100. An expected value of nullopt means that the crop is
    // refused.
    void clampedCropRect_data()
    {
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<std::optional<QRectF>>("expected");
        QTest::newRow("cut to the image") << QRectF(-10, -10, 50, 50) << std::optional<QRectF>(QRectF(0, 0, 40, 40));
        // The edges are rounded, not the width: 10.6 goes to 11 and 14.1 to 14, which leaves 3. In
        // the next row the same width of 3.5 runs from 10 to 14 and passes with 4.
        QTest::newRow("rounds to a width of 3") << QRectF(10.6, 10, 3.5, 20) << std::optional<QRectF>();
        QTest::newRow("rounds to a width of 4") << QRectF(10.4, 10, 3.5, 20)
                                                << std::optional<QRectF>(QRectF(10, 10, 4, 20));
        // The minimum of 4 is itself allowed.
        QTest::newRow("four by four") << QRectF(0, 0, 4, 4) << std::optional<QRectF>(QRectF(0, 0, 4, 4));
        // An infinite crop is refused as a whole rather than cut to the image.
        QTest::newRow("infinite width") << QRectF(0, 0, qInf(), 10) << std::optional<QRectF>();
        QTest::newRow("outside") << QRectF(200, 200, 50, 50) << std::optional<QRectF>();
        // A negative size is turned round first: 50 − 20 = 30 and 50 − 30 = 20 become the top left
        // corner.
        QTest::newRow("negative size") << QRectF(50, 50, -20, -30) << std::optional<QRectF>(QRectF(30, 20, 20, 30));
        // 2.5 goes to 3 and the far edge 97.5 to 98, so the size stays 95. Rounding halves to even
        // would give 2 and 98, a size of 96.
        QTest::newRow("halves away from zero") << QRectF(2.5, 2.5, 95, 95)
                                               << std::optional<QRectF>(QRectF(3, 3, 95, 95));
    }
    void clampedCropRect()
    {
        QFETCH(QRectF, crop);
        QFETCH(std::optional<QRectF>, expected);
        // The namespace is spelled out because inside this class the plain name means the test
        // slot.
        const auto result = pindle::clampedCropRect(crop, 100, 100);
        // A failed QCOMPARE leaves the slot, so the result is known to hold a value before it is
        // read below.
        QCOMPARE(result.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*result, *expected);
    }

    void unmarkedPixelsAreExact_data()
    {
        // The formats differ in what careless drawing would lose: low bits of colour under a small
        // alpha if the image passes through a premultiplied format, or the lower half of each
        // 16-bit channel.
        QTest::addColumn<int>("format");
        QTest::newRow("opaque") << int(QImage::Format_RGB32);
        QTest::newRow("alpha") << int(QImage::Format_ARGB32);
        QTest::newRow("16-bit") << int(QImage::Format_RGBA64);
        QTest::newRow("24-bit") << int(QImage::Format_RGB888);
    }
    void unmarkedPixelsAreExact()
    {
        QFETCH(int, format);
        QImage source = noise(120, 80, QImage::Format(format));
        // A colour space other than sRGB shows whether the tag is dropped or the pixels are
        // converted on the way.
        source.setColorSpace(QColorSpace::DisplayP3);
        // Marks are placed in source coordinates. With the crop starting at (10, 5), this
        // rectangle appears at (50, 35) in the output.
        const QList<Annotation> marks{mark(AnnotationShape::rectangle(QRectF(60, 40, 10, 10)))};
        const QImage out = renderAnnotatedImage(source, marks, QRectF(10, 5, 100, 70));
        QCOMPARE(out.size(), QSize(100, 70));
        QCOMPARE(out.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        // Only the side of 32 bits is compared, so a 24-bit source may come back with 32 bits, but
        // a 64-bit one must not be reduced.
        QCOMPARE(out.depth() > 32, source.depth() > 32);
        // Compare in the source's own precision; only the rectangle's area
        // (outset by half the line and a pixel of smoothing) may differ.
        const QRect markArea(60 - 10 - 4, 40 - 5 - 4, 18, 18);
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                if (markArea.contains(x, y))
                    continue;
                // Adding the crop's origin leads from an output pixel back to its source pixel.
                // The 16-bit form is read because pixel() would cut each channel to 8 bits and
                // hide small changes.
                const QRgba64 a = source.pixelColor(x + 10, y + 5).rgba64();
                const QRgba64 b = out.pixelColor(x, y).rgba64();
                if (a != b)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 changed").arg(x).arg(y)));
            }
        }
        // The encoded PNG decodes to the same pixels.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(out.save(&buffer, "PNG"));
        const QImage decoded = QImage::fromData(buffer.data(), "PNG");
        // One corner pixel is sampled; it lies outside the mark.
        QCOMPARE(decoded.pixelColor(0, 0).rgba64(), out.pixelColor(0, 0).rgba64());
    }

    void redactionIsOpaqueAndTotal()
    {
        const QImage source = noise(60, 60, QImage::Format_ARGB32);
        // Half transparent on purpose: a filled mark has to cover what is under it completely,
        // whatever alpha its colour has.
        Annotation redaction = mark(AnnotationShape::rectangle(QRectF(10.4, 10.6, 20.2, 15.1)),
                                    {0.1, 0.1, 0.1, 0.5}, 0);
        redaction.isFilled = true;
        const QImage out = renderAnnotatedImage(source, {redaction}, QRectF(0, 0, 60, 60));
        // Without a fourth argument fromRgbF gives full alpha, so the expected colour is the
        // opaque one.
        const QRgb expected = QColor::fromRgbF(0.1f, 0.1f, 0.1f).rgba();
        // CGRectIntegral of the box: x 10…31, y 10…26, every pixel the one colour.
        for (int y = 10; y < 26; ++y)
            for (int x = 10; x < 31; ++x)
                QCOMPARE(out.pixel(x, y), expected);
        // The box ends at 30.6 and 25.7, which grow to 31 and 26, hence 21 × 16 pixels from (10,
        // 10). The loop above proves that the inside is covered; this proves that nothing outside
        // is touched.
        QCOMPARE(pixelsTouched(source, out), QRect(10, 10, 21, 16));
    }

    void selfCrossingHighlighterIsEven()
    {
        QImage source(80, 80, QImage::Format_RGB32);
        source.fill(Qt::white);
        // A stroke that crosses itself at (40, 40).
        Annotation stroke = mark(AnnotationShape::highlight({{10, 10}, {70, 70}, {70, 10}, {10, 70}}),
                                 {0, 0, 1, 1}, 12);
        const QImage out = renderAnnotatedImage(source, {stroke}, QRectF(0, 0, 80, 80));
        const QColor crossing = out.pixelColor(40, 40);
        const QColor single = out.pixelColor(20, 20);
        // The stroke has to be blended once as a whole. Blending each leg separately would leave
        // 0.62 × 0.62 ≈ 0.38 of red at the crossing instead of 0.62.
        QCOMPARE(crossing, single);
        // Blue at 38 % over white.
        QVERIFY(std::abs(single.redF() - 0.62) < 0.02);
        // White and the mark are both full in blue, so blending must not change that channel.
        QCOMPARE(single.blue(), 255);
    }

    void cropMadeIntegral()
    {
        const QImage source = noise(10, 10, QImage::Format_RGB32);
        // The crop lies between 0.5 and 0.9, inside the first pixel, and grows outwards to 0 and
        // 1. Rounding to the nearest edge would give 1 and 1, an empty image.
        const QImage one = renderAnnotatedImage(source, {}, QRectF(0.5, 0.5, 0.4, 0.4));
        QCOMPARE(one.size(), QSize(1, 1));
        QCOMPARE(one.pixel(0, 0), source.pixel(0, 0));
        // A crop that misses the image gives a null image, which callers can test for.
        QVERIFY(renderAnnotatedImage(source, {}, QRectF(20, 20, 5, 5)).isNull());
    }

    void arrowHeads_data()
    {
        // The head is 3.5 times the line width but at least 12, and then at most 60 % of the
        // arrow. For the first row 3.5 × 6 = 21 is cut to 0.6 × 10 = 6.
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<double>("headLength");
        QTest::newRow("short arrow: 60 % of it") << 10.0 << 6.0 << 6.0;
        QTest::newRow("thin: at least 12") << 200.0 << 2.0 << 12.0;
        QTest::newRow("thick: 3.5 × width") << 200.0 << 10.0 << 35.0;
        // 0.00006 is 60 % of 0.0001: an arrow without length is treated as having that tiny one.
        QTest::newRow("no length") << 0.0 << 6.0 << 0.00006;
    }
    void arrowHeads()
    {
        QFETCH(double, length);
        QFETCH(double, lineWidth);
        QFETCH(double, headLength);
        const ArrowHead head = arrowHead({0, 0}, {length, 0}, lineWidth);
        // The wings lie h × cos(π/7) behind the tip.
        const double depth = length - head.points[1].x();
        // The tolerance is absolute and still strict enough for the row without length, where the
        // depth is about 0.000054.
        QVERIFY(std::abs(depth - headLength * std::cos(M_PI / 7)) < 1e-9);
    }

    void smoothedPath()
    {
        const QPainterPath three = smoothedStrokePath({{0, 0}, {10, 0}, {10, 10}});
        // Move, one curve (kept as a cubic: two controls and its end), a line.
        QCOMPARE(three.elementCount(), 1 + 3 + 1);
        // Element 0 is the move and 1 and 2 are the controls, so 3 is where the curve ends:
        // halfway between (10, 0) and (10, 10). The closing line then reaches the last point
        // itself.
        QCOMPARE(QPointF(three.elementAt(3)), QPointF(10, 5));
        QCOMPARE(QPointF(three.elementAt(4)), QPointF(10, 10));
        QCOMPARE(smoothedStrokePath({}).elementCount(), 0);
    }

    void oneDotAndText()
    {
        QImage source(60, 60, QImage::Format_RGB32);
        source.fill(Qt::white);
        const QImage dot = renderAnnotatedImage(source, {mark(AnnotationShape::freehand({{30, 30}}), {0, 0, 0, 1}, 10)},
                                                QRectF(0, 0, 60, 60));
        // One point is drawn as a round dot of radius 5, so (30, 30) is covered while (37, 30), 7
        // away, stays white.
        QCOMPARE(dot.pixel(30, 30), qRgb(0, 0, 0));
        QCOMPARE(dot.pixel(37, 30), qRgb(255, 255, 255));

        Annotation empty = mark(AnnotationShape::textAt(QString(), {5, 5}), {0, 0, 0, 1});
        // Empty text must leave the picture exactly as it was.
        QCOMPARE(renderAnnotatedImage(source, {empty}, QRectF(0, 0, 60, 60)), source);
        Annotation text = mark(AnnotationShape::textAt(QStringLiteral("Ag"), {5, 5}), {0, 0, 0, 1});
        text.fontSize = 20;
        const QImage written = renderAnnotatedImage(source, {text}, QRectF(0, 0, 60, 60));
        const QRect touched = pixelsTouched(source, written);
        QVERIFY(!touched.isEmpty());
        QVERIFY(touched.top() >= 5 && touched.left() >= 5);
        // The frame is asked for after the font size is set, so it describes the same text that
        // was drawn. No ink may fall outside it.
        QVERIFY(QRectF(text.textFrame()).contains(QRectF(touched)));
    }

    // A long stroke drawn only along the stretches that reach an area looks
    // there exactly like the whole stroke: no seam, no missing piece, no
    // double-painted overlap where it crosses itself.
    void longStrokeDrawnWithinAnAreaMatchesTheWholeStroke_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRect>("area");
        const int pen = int(AnnotationShape::Kind::freehand);
        const int highlight = int(AnnotationShape::Kind::highlight);
        QTest::newRow("pen, middle") << pen << QRect(180, 40, 60, 120);
        QTest::newRow("pen, start") << pen << QRect(0, 0, 50, 200);
        QTest::newRow("highlighter, middle") << highlight << QRect(180, 40, 60, 120);
        QTest::newRow("highlighter, end") << highlight << QRect(330, 0, 70, 200);
        QTest::newRow("highlighter, where it crosses itself") << highlight << QRect(100, 60, 200, 80);
        // The stroke reaches down to about y = 169 with its width, so this area has to stay white
        // in both drawings.
        QTest::newRow("highlighter, nowhere near") << highlight << QRect(0, 190, 10, 10);
    }
    void longStrokeDrawnWithinAnAreaMatchesTheWholeStroke()
    {
        QFETCH(int, kind);
        QFETCH(QRect, area);
        // Out along a wave, then back along another, so it crosses itself.
        QList<QPointF> points;
        // Both waves run between x = 20 and x = 380. At the turn x stays at 380 while y goes from
        // about 55 to about 140, which adds a steep stretch at the right end.
        for (int i = 0; i <= 120; ++i)
            points.append(QPointF(20 + i * 3, 100 + std::sin(i * 0.15) * 60));
        for (int i = 120; i >= 0; --i)
            points.append(QPointF(20 + i * 3, 100 + std::cos(i * 0.11) * 50));
        const AnnotationShape shape = AnnotationShape::Kind(kind) == AnnotationShape::Kind::freehand
                                          ? AnnotationShape::freehand(points)
                                          : AnnotationShape::highlight(points);
        const Annotation stroke = mark(shape, {0.2, 0.4, 0.9, 1}, 18);
        // Both drawings use the same clip and differ only in the area argument, so a difference
        // must come from leaving out stretches of the stroke.
        const auto draw = [&](bool within) {
            QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipRect(area);
            if (within)
                drawAnnotation(stroke, p, QRectF(area));
            else
                drawAnnotation(stroke, p);
            return image;
        };
        const QImage whole = draw(false);
        const QImage part = draw(true);
        int differing = 0;
        // Blue alone is compared, and a difference of 1 is allowed for rounding. A missing piece
        // would change it by about 25 for the pen and 10 for the highlighter. QRect's bottom and
        // right are inclusive, hence <=.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                differing += std::abs(qBlue(whole.pixel(x, y)) - qBlue(part.pixel(x, y))) > 1 ? 1 : 0;
        QCOMPARE(differing, 0);
    }

    // What a change to the list of marks can repaint: the marks that differ,
    // before and after, between the part the lists begin with alike and the
    // part they end with alike; nothing when nothing changed.
    void marksChangedArea_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<int>>("before"); // marks of the old list whose frames count
        QTest::addColumn<QList<int>>("after");  // and of the new one
        QTest::newRow("nothing") << "none" << QList<int>{} << QList<int>{};
        QTest::newRow("last undone") << "drop last" << QList<int>{3} << QList<int>{};
        QTest::newRow("last redone") << "add last" << QList<int>{} << QList<int>{3};
        QTest::newRow("one moved") << "move second" << QList<int>{1} << QList<int>{1};
        QTest::newRow("two swapped") << "swap middle" << QList<int>{1, 2} << QList<int>{1, 2};
        // The other three marks move down one index but still match from the end, so only the
        // deleted one counts.
        QTest::newRow("first deleted") << "drop first" << QList<int>{0} << QList<int>{};
    }
    void marksChangedArea()
    {
        QFETCH(QString, change);
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        // The marks lie apart, so counting a wrong one would change the united area. The {} for
        // the highlighter is a default AnnotationColor, not the default argument of mark.
        const QList<Annotation> old{mark(AnnotationShape::rectangle(QRectF(10, 10, 40, 30))),
                                    mark(AnnotationShape::arrow(QPointF(100, 100), QPointF(160, 120))),
                                    mark(AnnotationShape::highlight({QPointF(20, 200), QPointF(220, 205)}), {}, 28),
                                    mark(AnnotationShape::freehand({QPointF(300, 40), QPointF(330, 90)}))};
        QList<Annotation> from = old;
        QList<Annotation> to = old;
        // For "add last" the old list is the one shortened, so that the new list has the extra
        // mark.
        if (change == "drop last")
            to.removeLast();
        else if (change == "add last")
            from.removeLast();
        else if (change == "move second")
            to[1] = to[1].offsetBy(200, 150);
        else if (change == "swap middle")
            to.swapItemsAt(1, 2);
        else if (change == "drop first")
            to.removeFirst();

        // Uniting with a null rectangle returns the other one, so this starts as nothing and stays
        // null for the row without a change. Each frame is widened by 2 on every side.
        QRectF expected;
        for (int i : before)
            expected |= from[i].selectionFrame().adjusted(-2, -2, 2, 2);
        for (int i : after)
            expected |= to[i].selectionFrame().adjusted(-2, -2, 2, 2);
        QCOMPARE(pindle::marksChangedArea(from, to), expected);
    }
};

// Creates the application object before running the slots; drawing text with QPainter needs it for
// the fonts.
QTEST_MAIN(TestAnnotationDrawing)
#include "tst_annotation_drawing.moc"
