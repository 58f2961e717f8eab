/*
 * Feeds presses, drags and commands at fixed image coordinates to an annotation editor, then
 * checks the selection, the marks' geometry, the pending crop and the undo stack. Each test builds
 * its own editor with makeEditor, so nothing carries over between tests or table rows. A method
 * ending in _data fills a table, and Qt Test runs the method of the same base name once per row.
 * Enum values cross those tables as int and are cast back or compared as int in the body.
 */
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
    // Both marks have the same rectangle, so only their order in the list can decide the hit, and
    // the later one wins.
    void topmostMarkIsHit()
    {
        const Annotation under = rectangleMark(QRectF(100, 100, 100, 100));
        const Annotation over = rectangleMark(QRectF(100, 100, 100, 100));
        const auto editor = makeEditor(800, 600, {under, over});
        click(*editor, {100, 150});
        QCOMPARE(editor->selectedID(), over.id);
        // A click on bare canvas clears the selection, which then reads as a null id.
        click(*editor, {500, 500});
        QVERIFY(editor->selectedID().isNull());
    }

    // The rows put the grab radius at 7 × pixelsPerPoint, limit included: 7 at 1, 3.5 at 0.5 and
    // 28 at 4. Both misses lie only 0.1 beyond it.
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
        // handleAt only answers a query; a real press at the same point has to come to the same
        // verdict.
        editor->pointerDown(at, 1);
        // After a miss there may be no gesture at all, so has_value is tested before the
        // dereference.
        QCOMPARE(editor->gesture().has_value() && editor->gesture()->kind == AnnotationEditor::Gesture::Kind::resizing,
                 grabbed);
    }

    void moveRecordsOnlyWhenMoved()
    {
        const Annotation box = rectangleMark(QRectF(100, 100, 100, 100));
        const auto editor = makeEditor(800, 600, {box});
        // Press and release coincide on the left edge: the mark is hit but not moved, so no undo
        // step may appear.
        drag(*editor, {100, 150}, {100, 150});
        QVERIFY(editor->undoStack().isEmpty());
        // Moves the mark 150 to the left, taking x from 100 to -50.
        drag(*editor, {100, 150}, {-50, 150});
        QCOMPARE(editor->undoStack().size(), 1);
        // Marks may leave the image.
        QCOMPARE(editor->annotations().first().shape.rect.x(), -50.0);
        // With the selection cleared first, the last check shows that undo restores the selection
        // as well as the position.
        editor->setSelectedID(QUuid());
        QVERIFY(editor->undo());
        QCOMPARE(editor->annotations().first().shape.rect.x(), 100.0);
        QCOMPARE(editor->selectedID(), box.id);
    }

    // The final true asks drag for a constrained resize. The raw drag makes the 100 × 50 box 50 ×
    // 100, factors of 0.5 and 2; the larger factor applies to both sides, giving 200 × 100 with
    // the top-left corner fixed.
    void aspectResize()
    {
        const Annotation box = rectangleMark(QRectF(10, 10, 100, 50));
        const auto editor = makeEditor(800, 600, {box});
        editor->setSelectedID(box.id);
        drag(*editor, {110, 60}, {60, 110}, true);
        QCOMPARE(editor->annotations().first().shape.rect, QRectF(10, 10, 200, 100));
        QCOMPARE(editor->undoStack().size(), 1);
    }

    // The press point selects the gesture: bare canvas draws, the left edge moves, the
    // bottom-right corner resizes, and a point within the crop moves the crop.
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
        // Taken after setTool, because choosing the crop tool can itself bring up a pending crop,
        // which must count as the starting state.
        const AnnotationEditor::Snapshot before = editor->currentSnapshot();
        const auto pending = editor->pendingCrop();
        editor->pointerDown(press, 1);
        editor->pointerDragged(press, false);
        // The first drag event stays on the press point; this one makes a real change for the
        // rollback to undo.
        editor->pointerDragged(press + QPointF(37, 21), false);
        // A new press over the stale drag rolls it back first.
        editor->pointerDown(QPointF(700, 10), 1);
        // Ends the gesture begun by the second press, so both ways of abandoning a gesture are
        // covered before the comparison.
        editor->cancelGesture();
        QCOMPARE(editor->annotations(), before.annotations);
        QVERIFY(!editor->draft());
        // QCOMPARE leaves the method on failure, so past this line the dereference below has a
        // value whenever pending has one.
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
        // The crop moves by (100, 100) but keeps its size. Its x would be 700 with a right edge at
        // 850, so it is held at 650 on the 800 wide image; y reaches 500, where the bottom edge
        // just fits 600.
        drag(*editor, {650, 450}, {750, 550});
        QCOMPARE(*editor->pendingCrop(), QRectF(650, 500, 150, 100));
        // A click outside leaves an empty crop, refused when applied.
        click(*editor, {100, 100});
        QCOMPARE(*editor->pendingCrop(), QRectF(100, 100, 0, 0));
        // perform reports the command as handled even though the crop is refused; the refusal
        // shows in cropProblem.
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
        // The point is 3 inside the left edge and still counts as on the mark. A selected mark
        // takes precedence over drawing, even with the pen.
        QTest::newRow("pen over the selected mark") << int(AnnotationTool::freehand) << false << QPointF(103, 130)
                                                    << int(Kind::move);
        QTest::newRow("pen on a handle") << int(AnnotationTool::freehand) << false << QPointF(200, 200)
                                         << int(Kind::handle);
        QTest::newRow("pen elsewhere") << int(AnnotationTool::freehand) << false << QPointF(500, 500)
                                       << int(Kind::draw);
        // The temporary hand overrides the rectangle tool: it offers a move over a mark and a pan
        // elsewhere, never a new drawing.
        QTest::newRow("hand over a mark") << int(AnnotationTool::rectangle) << true << QPointF(100, 150)
                                          << int(Kind::move);
        QTest::newRow("hand elsewhere") << int(AnnotationTool::rectangle) << true << QPointF(500, 500)
                                        << int(Kind::pan);
        // No crop is set by the test, so this row relies on the crop tool providing one that
        // contains the image centre.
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

    // The press lands on the bottom-right corner, where the select tool would resize. A resize
    // would give 150 × 150 at (100, 100); the hand shifts the box by 50 both ways and keeps it 100
    // × 100.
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

// Supplies main for this test program. The .moc include after it is needed because the Q_OBJECT
// class is defined in a source file, not a header.
QTEST_MAIN(TestAnnotationEditorGestures)
#include "tst_annotation_editor_gestures.moc"
