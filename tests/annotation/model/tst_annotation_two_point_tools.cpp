/*
 * Covers tools whose mark is defined by a press and a release point: rectangle, redaction and
 * arrow, with the pen as a contrast for plain clicks. Each case drags from a known point on a
 * fresh editor, then reads the resulting mark. The checks cover how Shift constrains the shape,
 * which drafts are too small to keep, and which style a redaction gets.
 */
#include "annotation/model/annotation_editor.h"
#include "support/annotation_fixtures.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::test;

class TestAnnotationTwoPointTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shiftConstraints_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPointF>("arrowEnd");
        // The longer side sets the square: a drag of 30 by 10 gives 30 × 30.
        QTest::newRow("square right and down") << int(AnnotationTool::rectangle) << QPointF(130, 110)
                                               << QRectF(100, 100, 30, 30) << QPointF();
        // The square grows towards the pointer, so the side of 40 runs left from 100 to 60.
        QTest::newRow("square left and down") << int(AnnotationTool::rectangle) << QPointF(80, 140)
                                              << QRectF(60, 100, 40, 40) << QPointF();
        // The drag is 150 upwards, but only 100 is left above the press. Both sides shrink to 100,
        // so the mark stays square.
        QTest::newRow("square cut by the canvas") << int(AnnotationTool::redact) << QPointF(130, -50)
                                                  << QRectF(100, 0, 100, 100) << QPointF();
        // The drag (40, 16) points 21.8° off the axis and snaps to 0°, keeping its length of about
        // 43.081.
        QTest::newRow("arrow to 0°") << int(AnnotationTool::arrow) << QPointF(140, 116) << QRectF()
                                     << QPointF(143.081, 100);
        // The drag (30, 25) is about 39.05 long at 39.8°; turned to 45° it covers 27.613 along
        // each axis.
        QTest::newRow("arrow to 45°") << int(AnnotationTool::arrow) << QPointF(130, 125) << QRectF()
                                      << QPointF(127.613, 127.613);
    }
    void shiftConstraints()
    {
        QFETCH(int, tool);
        QFETCH(QPointF, to);
        QFETCH(QRectF, rect);
        QFETCH(QPointF, arrowEnd);
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool(tool));
        drag(*editor, {100, 100}, to, true);
        QCOMPARE(editor->annotations().size(), 1);
        const Annotation& mark = editor->annotations().first();
        // A row fills only the column that suits its tool; the mark's own kind decides which one
        // is compared.
        if (mark.shape.kind == AnnotationShape::Kind::arrow)
            QCOMPARE(mark.shape.end, arrowEnd);
        else
            QCOMPARE(mark.shape.rect, rect);
    }

    void draftsKeptOrDropped_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("kept");
        // One thin side is enough to drop a rectangle: this one is 50 tall but under the minimum
        // of 2 wide.
        QTest::newRow("rectangle 1.9 wide dropped") << int(AnnotationTool::rectangle) << QPointF(101.9, 150) << false;
        QTest::newRow("rectangle 2 × 2 kept") << int(AnnotationTool::rectangle) << QPointF(102, 102) << true;
        QTest::newRow("arrow 2.9 dropped") << int(AnnotationTool::arrow) << QPointF(102.9, 100) << false;
        QTest::newRow("arrow 3 kept") << int(AnnotationTool::arrow) << QPointF(103, 100) << true;
        // The pen has no minimum size, so a click without movement is kept.
        QTest::newRow("click with the pen is a dot") << int(AnnotationTool::freehand) << QPointF(100, 100) << true;
        QTest::newRow("click with redaction dropped") << int(AnnotationTool::redact) << QPointF(100, 100) << false;
    }
    void draftsKeptOrDropped()
    {
        QFETCH(int, tool);
        QFETCH(QPointF, to);
        QFETCH(bool, kept);
        const Annotation other = rectangleMark(QRectF(500, 500, 10, 10));
        const auto editor = makeEditor(800, 600, {other});
        // Selecting another mark beforehand shows that a dropped draft leaves the old selection
        // alone, while a kept one is appended last and selected.
        editor->setSelectedID(other.id);
        editor->setTool(AnnotationTool(tool));
        drag(*editor, {100, 100}, to);
        QCOMPARE(editor->annotations().size(), kept ? 2 : 1);
        QCOMPARE(editor->undoStack().size(), kept ? 1 : 0);
        QCOMPARE(editor->selectedID(), kept ? editor->annotations().last().id : other.id);
        QVERIFY(!editor->draft());
    }

    void redactionTakesNoStyle()
    {
        const auto editor = makeEditor();
        AnnotationStyle style = editor->style();
        // The colour is half transparent, so a style leaking into the redaction would show in
        // alpha as well as in hue. The redaction must come out opaque, in its own fixed colour and
        // without an outline width.
        style.color = {0.2, 0.4, 0.6, 0.5};
        editor->setStyle(style);
        editor->setTool(AnnotationTool::redact);
        drag(*editor, {10, 10}, {60, 40});
        const Annotation& box = editor->annotations().first();
        QVERIFY(box.isRedaction());
        QCOMPARE(box.color, (AnnotationColor{0.1, 0.1, 0.1, 1.0}));
        QCOMPARE(box.lineWidth, 0.0);
    }
};

QTEST_MAIN(TestAnnotationTwoPointTools)
#include "tst_annotation_two_point_tools.moc"
