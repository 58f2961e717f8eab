#include "annotation/model/annotation_editor.h"
#include "support/annotation_fixtures.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::test;
using Kind = AnnotationHover::Kind;

class TestAnnotationEditorGestures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void topmostMarkIsHit()
    {
        const Annotation under = rectangleMark(QRectF(100, 100, 100, 100));
        const Annotation over = rectangleMark(QRectF(100, 100, 100, 100));
        const auto editor = makeEditor(800, 600, {under, over});
        click(*editor, {100, 150});
        QCOMPARE(editor->selectedID(), over.id);
        click(*editor, {500, 500});
        QVERIFY(editor->selectedID().isNull());
    }

    void handleRadiusFollowsZoom_data()
    {
        QTest::addColumn<double>("pixelsPerPoint");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("grabbed");
        QTest::newRow("at 1: 7 grabs") << 1.0 << 7.0 << true;
        QTest::newRow("at 1: 7.1 misses") << 1.0 << 7.1 << false;
        QTest::newRow("at 0.5: 3.5 grabs") << 0.5 << 3.5 << true;
        QTest::newRow("at 0.5: 3.6 misses") << 0.5 << 3.6 << false;
        QTest::newRow("at 4: 28 grabs") << 4.0 << 28.0 << true;
    }
    void handleRadiusFollowsZoom()
    {
        QFETCH(double, pixelsPerPoint);
        QFETCH(double, offset);
        QFETCH(bool, grabbed);
        const Annotation box = rectangleMark(QRectF(100, 100, 200, 200));
        const auto editor = makeEditor(800, 600, {box});
        editor->setPixelsPerPoint(pixelsPerPoint);
        editor->setSelectedID(box.id);
        // Below the bottom-right corner, outside the mark's own hit band.
        const QPointF at(300, 300 + offset);
        QCOMPARE(editor->handleAt(box, at).has_value(), grabbed);
        editor->pointerDown(at, 1);
        QCOMPARE(editor->gesture().has_value() && editor->gesture()->kind == AnnotationEditor::Gesture::Kind::resizing,
                 grabbed);
    }

    void moveRecordsOnlyWhenMoved()
    {
        const Annotation box = rectangleMark(QRectF(100, 100, 100, 100));
        const auto editor = makeEditor(800, 600, {box});
        drag(*editor, {100, 150}, {100, 150});
        QVERIFY(editor->undoStack().isEmpty());
        drag(*editor, {100, 150}, {-50, 150});
        QCOMPARE(editor->undoStack().size(), 1);
        // Marks may leave the image.
        QCOMPARE(editor->annotations().first().shape.rect.x(), -50.0);
        editor->setSelectedID(QUuid());
        QVERIFY(editor->undo());
        QCOMPARE(editor->annotations().first().shape.rect.x(), 100.0);
        QCOMPARE(editor->selectedID(), box.id);
    }

    void shiftConstraints_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPointF>("arrowEnd");
        QTest::newRow("square right and down") << int(AnnotationTool::rectangle) << QPointF(130, 110)
                                               << QRectF(100, 100, 30, 30) << QPointF();
        QTest::newRow("square left and down") << int(AnnotationTool::rectangle) << QPointF(80, 140)
                                              << QRectF(60, 100, 40, 40) << QPointF();
        QTest::newRow("square cut by the canvas") << int(AnnotationTool::redact) << QPointF(130, -50)
                                                  << QRectF(100, 0, 100, 100) << QPointF();
        QTest::newRow("arrow to 0°") << int(AnnotationTool::arrow) << QPointF(140, 116) << QRectF()
                                     << QPointF(143.081, 100);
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
        if (mark.shape.kind == AnnotationShape::Kind::arrow)
            QCOMPARE(mark.shape.end, arrowEnd);
        else
            QCOMPARE(mark.shape.rect, rect);
    }

    void aspectResize()
    {
        const Annotation box = rectangleMark(QRectF(10, 10, 100, 50));
        const auto editor = makeEditor(800, 600, {box});
        editor->setSelectedID(box.id);
        drag(*editor, {110, 60}, {60, 110}, true);
        QCOMPARE(editor->annotations().first().shape.rect, QRectF(10, 10, 200, 100));
        QCOMPARE(editor->undoStack().size(), 1);
    }

    void draftsKeptOrDropped_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("kept");
        QTest::newRow("rectangle 1.9 wide dropped") << int(AnnotationTool::rectangle) << QPointF(101.9, 150) << false;
        QTest::newRow("rectangle 2 × 2 kept") << int(AnnotationTool::rectangle) << QPointF(102, 102) << true;
        QTest::newRow("arrow 2.9 dropped") << int(AnnotationTool::arrow) << QPointF(102.9, 100) << false;
        QTest::newRow("arrow 3 kept") << int(AnnotationTool::arrow) << QPointF(103, 100) << true;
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
        editor->setSelectedID(other.id);
        editor->setTool(AnnotationTool(tool));
        drag(*editor, {100, 100}, to);
        QCOMPARE(editor->annotations().size(), kept ? 2 : 1);
        QCOMPARE(editor->undoStack().size(), kept ? 1 : 0);
        QCOMPARE(editor->selectedID(), kept ? editor->annotations().last().id : other.id);
        QVERIFY(!editor->draft());
    }

    void cancelGestureRollsBack_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QPointF>("press");
        QTest::newRow("a half-drawn mark goes") << int(AnnotationTool::rectangle) << QPointF(400, 400);
        QTest::newRow("a moved mark returns") << int(AnnotationTool::select) << QPointF(100, 150);
        QTest::newRow("a resized mark returns") << int(AnnotationTool::select) << QPointF(200, 200);
        QTest::newRow("a pending crop returns") << int(AnnotationTool::crop) << QPointF(300, 300);
    }
    void cancelGestureRollsBack()
    {
        QFETCH(int, tool);
        QFETCH(QPointF, press);
        const Annotation box = rectangleMark(QRectF(100, 100, 100, 100));
        const auto editor = makeEditor(800, 600, {box});
        editor->setSelectedID(box.id);
        editor->setTool(AnnotationTool(tool));
        const AnnotationEditor::Snapshot before = editor->currentSnapshot();
        const auto pending = editor->pendingCrop();
        editor->pointerDown(press, 1);
        editor->pointerDragged(press, false);
        editor->pointerDragged(press + QPointF(37, 21), false);
        // A new press over the stale drag rolls it back first.
        editor->pointerDown(QPointF(700, 10), 1);
        editor->cancelGesture();
        QCOMPARE(editor->annotations(), before.annotations);
        QVERIFY(!editor->draft());
        QCOMPARE(editor->pendingCrop().has_value(), pending.has_value());
        if (pending)
            QCOMPARE(*editor->pendingCrop(), *pending);
        QVERIFY(editor->undoStack().isEmpty());
    }

    void cropGestures()
    {
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool::crop);
        editor->setPendingCrop(QRectF(600, 400, 150, 100));
        drag(*editor, {650, 450}, {750, 550});
        QCOMPARE(*editor->pendingCrop(), QRectF(650, 500, 150, 100));
        // A click outside leaves an empty crop, refused when applied.
        click(*editor, {100, 100});
        QCOMPARE(*editor->pendingCrop(), QRectF(100, 100, 0, 0));
        QVERIFY(editor->perform(AnnotationCommand::of(AnnotationCommand::Kind::applyCrop)));
        QVERIFY(editor->cropProblem());
        // A new crop dragged past the image stops at its edge.
        drag(*editor, {700, 500}, {900, 700});
        QCOMPARE(*editor->pendingCrop(), QRectF(700, 500, 100, 100));
    }

    void hover_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("hand");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("kind");
        QTest::newRow("select over nothing") << int(AnnotationTool::select) << false << QPointF(500, 500)
                                             << int(Kind::none);
        QTest::newRow("pen over the selected mark") << int(AnnotationTool::freehand) << false << QPointF(103, 130)
                                                    << int(Kind::move);
        QTest::newRow("pen on a handle") << int(AnnotationTool::freehand) << false << QPointF(200, 200)
                                         << int(Kind::handle);
        QTest::newRow("pen elsewhere") << int(AnnotationTool::freehand) << false << QPointF(500, 500)
                                       << int(Kind::draw);
        QTest::newRow("hand over a mark") << int(AnnotationTool::rectangle) << true << QPointF(100, 150)
                                          << int(Kind::move);
        QTest::newRow("hand elsewhere") << int(AnnotationTool::rectangle) << true << QPointF(500, 500)
                                        << int(Kind::pan);
        QTest::newRow("crop inside") << int(AnnotationTool::crop) << false << QPointF(400, 300) << int(Kind::move);
        QTest::newRow("text anywhere") << int(AnnotationTool::text) << false << QPointF(500, 500) << int(Kind::text);
    }
    void hover()
    {
        QFETCH(int, tool);
        QFETCH(bool, hand);
        QFETCH(QPointF, at);
        QFETCH(int, kind);
        const Annotation box = rectangleMark(QRectF(100, 100, 100, 100));
        const auto editor = makeEditor(800, 600, {box});
        editor->setSelectedID(box.id);
        editor->setTool(AnnotationTool(tool));
        editor->setTemporaryHand(hand);
        QCOMPARE(int(editor->hover(at).kind), kind);
    }

    void handMovesButNeverResizes()
    {
        const Annotation box = rectangleMark(QRectF(100, 100, 100, 100));
        const auto editor = makeEditor(800, 600, {box});
        editor->setSelectedID(box.id);
        editor->setTool(AnnotationTool::hand);
        drag(*editor, {200, 200}, {250, 250});
        QCOMPARE(editor->annotations().first().shape.rect, QRectF(150, 150, 100, 100));
    }
};

QTEST_MAIN(TestAnnotationEditorGestures)
#include "tst_annotation_editor_gestures.moc"
