/*
 * Checks how pointer samples become the points of a stroke and how a finished stroke is scaled.
 * Sampling is tested twice, directly through appendingSample and through a whole highlight drag.
 * Resizing goes through the same handle drag as for a rectangle.
 */
#include "annotation/model/annotation_editor.h"
#include "support/annotation_fixtures.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::test;

class TestAnnotationPathTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A sample is added once it is at least 0.5 × pixelsPerPoint from the last point, so the 0.25
    // step suffices at 0.5.
    void sampling_data()
    {
        QTest::addColumn<double>("pixelsPerPoint");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("points");
        QTest::newRow("half a pixel at 1") << 1.0 << 0.5 << 2;
        QTest::newRow("just short at 1") << 1.0 << 0.49 << 1;
        QTest::newRow("a quarter at 0.5") << 0.5 << 0.25 << 2;
    }
    void sampling()
    {
        QFETCH(double, pixelsPerPoint);
        QFETCH(double, step);
        QFETCH(int, points);
        const auto editor = makeEditor();
        editor->setPixelsPerPoint(pixelsPerPoint);
        // An empty path has nothing to measure from and takes its first point unconditionally.
        QCOMPARE(editor->appendingSample({}, {1, 1}).size(), 1);
        QCOMPARE(editor->appendingSample({{1, 1}}, {1 + step, 1}).size(), points);
    }

    void slowDragStillAdds()
    {
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool::highlight);
        editor->pointerDown({100, 100}, 1);
        // Each step of 0.2 is below the 0.5 threshold, but distance counts from the last kept
        // point, so every third step adds one.
        for (int i = 0; i <= 10; ++i)
            editor->pointerDragged({100 + i * 0.2, 100}, false);
        editor->pointerUp({102, 100}, false);
        const Annotation& stroke = editor->annotations().first();
        QCOMPARE(stroke.shape.kind, AnnotationShape::Kind::highlight);
        QCOMPARE(stroke.lineWidth, 28.0);
        // 100, 100.6, 101.2, 101.8; the release at 102 is 0.2 short.
        QCOMPARE(stroke.shape.points.size(), 4);
    }

    void strokesResizeByTheirBounds()
    {
        Annotation stroke = strokeMark(3, {0, 0});
        stroke.shape.points = {{0, 0}, {10, 10}, {20, 0}};
        const auto editor = makeEditor(800, 600, {stroke});
        editor->setSelectedID(stroke.id);
        // The stroke's bounds are 20 × 10; dragging their corner to (40, 20) doubles both, so each
        // point's coordinates double.
        drag(*editor, {20, 10}, {40, 20});
        QCOMPARE(editor->annotations().first().shape.points, (QList<QPointF>{{0, 0}, {20, 20}, {40, 0}}));
    }
};

QTEST_MAIN(TestAnnotationPathTools)
#include "tst_annotation_path_tools.moc"
