/*
 * Drives an AnnotationEditor through its public calls and checks the state it ends up in: crop,
 * tool, selection, typed text, zoom and the undo and redo stacks. Some tests edit through setters,
 * others through presses and drags whose meaning depends on the tool chosen before. Undo works
 * with snapshots: currentSnapshot is taken before an edit and given to recordUndo after it, which
 * keeps it only if marks or crop really changed. Each test makes its own editor, so nothing
 * carries over between them.
 */
#include "annotation/model/annotation_editor.h"
#include "support/annotation_fixtures.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pindle;
using namespace pindle::test;

class TestAnnotationEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newEditor()
    {
        const auto editor = makeEditor();
        QCOMPARE(editor->crop(), QRectF(0, 0, 800, 600));
        QCOMPARE(editor->tool(), AnnotationTool::select);
        // No zoom factor means that the image is fitted to the view.
        QVERIFY(!editor->zoomFactor());
        QCOMPARE(editor->pixelsPerPoint(), 1.0);
        QCOMPARE(editor->style(), AnnotationStyle{});
        QVERIFY(editor->undoStack().isEmpty() && editor->redoStack().isEmpty());
        QVERIFY(!editor->hasUnexportedChanges());
    }

    void settersNotifyOnlyOnChange()
    {
        const auto editor = makeEditor();
        QSignalSpy crop(editor.get(), &AnnotationEditor::cropChanged);
        QSignalSpy notice(editor.get(), &AnnotationEditor::noticeChanged);
        QSignalSpy style(editor.get(), &AnnotationEditor::styleChanged);
        editor->setCrop(QRectF(0, 0, 800, 600));
        editor->setNotice(std::nullopt);
        editor->setStyle(AnnotationStyle{});
        // Counts cannot be negative, so a sum of 0 proves that none of the three signals was sent.
        QCOMPARE(crop.count() + notice.count() + style.count(), 0);
        editor->setNotice(QStringLiteral("Hi"));
        editor->setNotice(QStringLiteral("Hi"));
        QCOMPARE(notice.count(), 1);
        // The swatches and sliders store every time.
        editor->setColor(AnnotationColor::presets()[0]);
        QCOMPARE(style.count(), 1);
    }

    void selectionIsNotAnEdit()
    {
        const Annotation box = rectangleMark(QRectF(100, 100, 50, 50));
        const auto editor = makeEditor(800, 600, {box});
        // The selection is left out when the editor compares itself with what was exported, while
        // the crop below counts.
        editor->setSelectedID(box.id);
        QVERIFY(!editor->hasUnexportedChanges());
        editor->setCrop(QRectF(0, 0, 400, 300));
        QVERIFY(editor->hasUnexportedChanges());
    }

    void undoCapAndRedo()
    {
        const Annotation box = rectangleMark(QRectF(0, 0, 50, 50));
        const auto editor = makeEditor(800, 600, {box});
        editor->setSelectedID(box.id);
        // One more edit than the stack holds. The mark moves from x = 0 to x = 201, and the oldest
        // snapshot, with x = 0, is dropped.
        for (int i = 0; i < 201; ++i) {
            // The order matters: the snapshot has to be taken before the mark is replaced, or
            // there would be no difference to record.
            const auto before = editor->currentSnapshot();
            editor->replaceAnnotation(box.id, editor->selectedAnnotation()->offsetBy(1, 0));
            editor->recordUndo(before);
        }
        QCOMPARE(editor->undoStack().size(), 200);
        for (int i = 0; i < 200; ++i)
            QVERIFY(editor->undo());
        QVERIFY(!editor->undo());
        // The oldest snapshot left is the one taken at x = 1, so the start at 0 can no longer be
        // reached.
        QCOMPARE(editor->annotations().first().shape.rect.x(), 1.0);
        QVERIFY(editor->redo());
        QCOMPARE(editor->annotations().first().shape.rect.x(), 2.0);
        // A new step empties the redo stack.
        editor->deleteSelection();
        QVERIFY(editor->redoStack().isEmpty());
    }

    void noOpEditsRecordNothing()
    {
        const Annotation box = rectangleMark(QRectF(0, 0, 50, 50));
        const auto editor = makeEditor(800, 600, {box});
        // A snapshot equal to the present state is not recorded.
        editor->recordUndo(editor->currentSnapshot());
        editor->setSelectedID(box.id);
        auto before = editor->currentSnapshot();
        editor->setSelectedID(QUuid());
        // Here the snapshots differ in their selection alone, which is not enough for a step.
        editor->recordUndo(before);
        QVERIFY(editor->undoStack().isEmpty());
        // A mark moved and moved back records nothing either.
        before = editor->currentSnapshot();
        editor->replaceAnnotation(box.id, box.offsetBy(5, 5));
        editor->replaceAnnotation(box.id, box);
        // What counts is the state at this moment, not that the mark was replaced twice in
        // between.
        editor->recordUndo(before);
        QVERIFY(editor->undoStack().isEmpty());
    }

    void undoRestoresSelection()
    {
        const Annotation box = rectangleMark(QRectF(0, 0, 50, 50));
        const auto editor = makeEditor(800, 600, {box});
        editor->setSelectedID(box.id);
        QVERIFY(editor->deleteSelection());
        QVERIFY(editor->undo());
        // Deleting left nothing selected; the selection comes back from the snapshot along with
        // the mark.
        QCOMPARE(editor->selectedID(), box.id);
        // A snapshot selecting a mark it lacks restores no selection.
        editor->restore({{}, editor->crop(), box.id});
        QVERIFY(editor->selectedID().isNull());
    }

    void typingCommitClearsRedo()
    {
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool::rectangle);
        // Drawing the rectangle is one step, and undoing it moves that step to the redo stack.
        drag(*editor, {10, 10}, {100, 100});
        QVERIFY(editor->undo());
        QCOMPARE(editor->redoStack().size(), 1);
        editor->setTool(AnnotationTool::text);
        // With the text tool a click starts typing in a new text mark.
        click(*editor, {300, 300});
        QVERIFY(editor->isEditingText());
        editor->setEditingText(QStringLiteral("note"));
        // Redo first commits the text: that is a step, so nothing is left to redo.
        QVERIFY(!editor->redo());
        // The text is the only mark: the rectangle was undone, and the commit threw away the step
        // that could have brought it back.
        QCOMPARE(editor->annotations().size(), 1);
        QVERIFY(editor->annotations().first().isText());
    }

    void textCommit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("marks");
        QTest::addColumn<int>("steps");
        QTest::newRow("left empty") << QString() << 0 << 0;
        // Text made of blanks and line breaks counts as empty, so its mark is removed without a
        // step.
        QTest::newRow("only blanks") << QStringLiteral("  \n ") << 0 << 0;
        QTest::newRow("some text") << QStringLiteral("Hi") << 1 << 1;
    }
    void textCommit()
    {
        QFETCH(QString, typed);
        QFETCH(int, marks);
        QFETCH(int, steps);
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool::text);
        click(*editor, {100, 100});
        QVERIFY(editor->isEditingText());
        editor->setEditingText(typed);
        editor->endTextEditing();
        // Ending twice must do no more than ending once; a second step here would make the count
        // below fail.
        editor->endTextEditing();
        QCOMPARE(editor->annotations().size(), marks);
        QCOMPARE(editor->undoStack().size(), steps);
        // The step goes back to before the click, so undo removes the text mark entirely and never
        // shows an empty one.
        if (steps)
            QVERIFY(editor->undoStack().first().annotations.isEmpty());
        else
            QVERIFY(editor->selectedID().isNull());
    }

    void documentsRoundTrip_data()
    {
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<bool>("selectionKnown");
        QTest::newRow("valid crop kept") << QRectF(10, 10, 100, 100) << QRectF(10, 10, 100, 100) << true;
        QTest::newRow("outside: whole image") << QRectF(900, 900, 10, 10) << QRectF(0, 0, 800, 600) << true;
        // 2 × 2 is below the smallest crop, so it is replaced by the whole image, just like one
        // that lies outside.
        QTest::newRow("2 × 2: whole image") << QRectF(5, 5, 2, 2) << QRectF(0, 0, 800, 600) << false;
    }
    void documentsRoundTrip()
    {
        QFETCH(QRectF, crop);
        QFETCH(QRectF, expected);
        QFETCH(bool, selectionKnown);
        const Annotation box = rectangleMark(QRectF(0, 0, 50, 50));
        AnnotationEditor::Document document;
        document.image = plainImage();
        // The members are the marks, the crop and the selected id. A fresh id stands for a
        // selection whose mark is not in the document.
        document.current = {{box}, crop, selectionKnown ? box.id : QUuid::createUuid()};
        document.undoStack = {{{}, QRectF(0, 0, 800, 600), {}}};
        document.style.strokeWidth = 12;
        // The exported state has no marks while the current one has the box, so the loaded editor
        // must report unexported changes.
        document.exported = {{}, QRectF(0, 0, 800, 600), {}};
        const auto editor = AnnotationEditor::fromDocument(document);
        QCOMPARE(editor->crop(), expected);
        QCOMPARE(editor->selectedID().isNull(), !selectionKnown);
        QCOMPARE(editor->undoStack().size(), 1);
        QCOMPARE(editor->style().strokeWidth, 12.0);
        QVERIFY(editor->hasUnexportedChanges());
    }

    // Takes a document in the middle of a drag. Text typed earlier has to be in it, while the
    // unfinished move must not be.
    void makeDocumentCommitsTypingAndRollsBackDrag()
    {
        const Annotation box = rectangleMark(QRectF(200, 200, 50, 50));
        const auto editor = makeEditor(800, 600, {box});
        editor->setTool(AnnotationTool::text);
        click(*editor, {20, 20});
        editor->setEditingText(QStringLiteral("typed"));
        // The id is read while the text is still being typed, so that the mark can be recognised
        // later.
        const QUuid text = editor->editingTextID();
        editor->setTool(AnnotationTool::select);
        // Presses the middle of the box's left edge and drags without letting go.
        editor->pointerDown({200, 225}, 1);
        editor->pointerDragged({300, 300}, false);
        const AnnotationEditor::Document document = editor->makeDocument();
        QCOMPARE(document.current.annotations.size(), 2);
        // The box is back at its place from before the drag, and the text lies above it as the
        // later mark.
        QCOMPARE(document.current.annotations[0].shape.rect, box.shape.rect);
        QCOMPARE(document.current.annotations[1].id, text);
        QCOMPARE(document.current.annotations[1].shape.text, QStringLiteral("typed"));
    }

    void toolChanges()
    {
        const Annotation box = rectangleMark(QRectF(100, 100, 50, 50));
        const auto editor = makeEditor(800, 600, {box});
        editor->setCrop(QRectF(0, 0, 400, 400));
        editor->setTool(AnnotationTool::crop);
        // The crop tool starts from the crop in force. The frame is only a proposal until
        // applyCrop, so changing the tool below drops it and leaves the crop alone.
        QCOMPARE(*editor->pendingCrop(), QRectF(0, 0, 400, 400));
        editor->setPendingCrop(QRectF(0, 0, 100, 100));
        editor->setTool(AnnotationTool::freehand);
        QVERIFY(!editor->pendingCrop());
        QCOMPARE(editor->crop(), QRectF(0, 0, 400, 400));
        QSignalSpy tool(editor.get(), &AnnotationEditor::toolChanged);
        editor->setTool(AnnotationTool::freehand);
        QCOMPARE(tool.count(), 0);
        // A tool change mid-drag puts the mark back, with no step.
        editor->setTool(AnnotationTool::select);
        editor->pointerDown({100, 125}, 1);
        editor->pointerDragged({300, 300}, false);
        editor->setTool(AnnotationTool::rectangle);
        QCOMPARE(editor->annotations().first().shape.rect, box.shape.rect);
        QVERIFY(editor->undoStack().isEmpty());
    }

    void temporaryHandEndsOnlyPans()
    {
        const Annotation box = rectangleMark(QRectF(100, 100, 50, 50));
        const auto editor = makeEditor(800, 600, {box});
        editor->setTemporaryHand(true);
        // There is no mark at (500, 500), so the press pans the view.
        editor->pointerDown({500, 500}, 1);
        QCOMPARE(editor->gesture()->kind, AnnotationEditor::Gesture::Kind::panning);
        editor->setTemporaryHand(false);
        QVERIFY(!editor->gesture());
        editor->setTemporaryHand(true);
        // On the edge of the box the press starts a move even while the hand is held. Letting go
        // of the hand ends a pan but must not break off this move.
        editor->pointerDown({100, 125}, 1);
        editor->setTemporaryHand(false);
        QCOMPARE(editor->gesture()->kind, AnnotationEditor::Gesture::Kind::moving);
    }

    void fitZoomFactor_data()
    {
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<double>("expected");
        // Of the view's 1048 × 848, 48 each way stay free. 1000 / 4000 = 0.25 is smaller than 800
        // / 3000 ≈ 0.27, so the width decides.
        QTest::newRow("4000 × 3000 on 2×") << QSizeF(4000, 3000) << 0.25;
        // 1000 / 100 would give 10, but at two device pixels per point the fit stops at 1 / 2, one
        // image pixel to one device pixel.
        QTest::newRow("100 × 100 capped at device pixels") << QSizeF(100, 100) << 0.5;
        // A width of 0 cannot be divided by, so the result is the cap.
        QTest::newRow("nothing to fit") << QSizeF(0, 100) << 0.5;
    }
    void fitZoomFactor()
    {
        QFETCH(QSizeF, content);
        QFETCH(double, expected);
        QCOMPARE(pindle::fitZoomFactor(content.width(), content.height(), 1048, 848, 2), expected);
    }

    void crop_data()
    {
        QTest::addColumn<QRectF>("pending");
        QTest::addColumn<bool>("applied");
        QTest::newRow("3 × 100 refused") << QRectF(10, 10, 3, 100) << false;
        // The edges 10.4 and 110.4 round to 10 and 110, which gives the crop of 100 × 100 expected
        // below.
        QTest::newRow("fits") << QRectF(10.4, 10, 100, 100) << true;
    }
    void crop()
    {
        QFETCH(QRectF, pending);
        QFETCH(bool, applied);
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool::crop);
        editor->setPendingCrop(pending);
        QCOMPARE(editor->applyCrop(), applied);
        if (!applied) {
            QCOMPARE(*editor->cropProblem(), QStringLiteral("That crop is too small. Drag a larger area."));
            // After a refusal the crop tool stays on, so a larger area can be dragged at once.
            // Cancelling clears the message and leaves the tool.
            QCOMPARE(editor->tool(), AnnotationTool::crop);
            editor->cancelPendingCrop();
            QVERIFY(!editor->cropProblem());
            QCOMPARE(editor->tool(), AnnotationTool::select);
            return;
        }
        QCOMPARE(editor->crop(), QRectF(10, 10, 100, 100));
        QCOMPARE(editor->tool(), AnnotationTool::select);
        QCOMPARE(editor->undoStack().size(), 1);
        // Undo with the crop tool moves the frame back.
        editor->setTool(AnnotationTool::crop);
        QVERIFY(editor->undo());
        // The pending frame has to follow the crop that undo restored, or the next applyCrop would
        // bring the old one back.
        QCOMPARE(*editor->pendingCrop(), QRectF(0, 0, 800, 600));
    }

    void cropEqualToCurrentRecordsNothing()
    {
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool::crop);
        // Applying an unchanged crop succeeds and closes the frame, but records no step.
        QVERIFY(editor->applyCrop());
        QVERIFY(editor->undoStack().isEmpty());
        QVERIFY(!editor->pendingCrop());
        // No crop is pending here, and cropWholeImage must not start one.
        editor->cropWholeImage();
        QVERIFY(!editor->pendingCrop());
    }

    void stepZoom_data()
    {
        // An empty factor means fitted, and the step then starts from the fit factor. The next
        // level has to be truly beyond it: 0.5 goes to 0.67, while 0.42 goes to 0.5.
        QTest::addColumn<std::optional<double>>("factor");
        QTest::addColumn<double>("fit");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("expected");
        QTest::newRow("from fit at 0.5 in") << std::optional<double>() << 0.5 << 1 << 0.67;
        QTest::newRow("from fit at 0.42 in") << std::optional<double>() << 0.42 << 1 << 0.5;
        QTest::newRow("8 in stays") << std::optional<double>(8) << 1.0 << 1 << 8.0;
        QTest::newRow("0.1 out stays") << std::optional<double>(0.1) << 1.0 << -1 << 0.1;
        // A pinch beyond the levels: a step the other way does not happen.
        QTest::newRow("12 in stays at 12") << std::optional<double>(12) << 1.0 << 1 << 12.0;
        QTest::newRow("0.05 out stays at 0.05") << std::optional<double>(0.05) << 1.0 << -1 << 0.05;
        QTest::newRow("12 out goes to 8") << std::optional<double>(12) << 1.0 << -1 << 8.0;
    }
    void stepZoom()
    {
        QFETCH(std::optional<double>, factor);
        QFETCH(double, fit);
        QFETCH(int, direction);
        QFETCH(double, expected);
        const auto editor = makeEditor();
        // The fit factor is set first because a step from the fitted zoom is measured from it.
        editor->setFitFactor(fit);
        editor->setZoom(factor);
        editor->stepZoom(direction);
        QCOMPARE(*editor->zoomFactor(), expected);
    }

    void zoomClampsAndAnchors()
    {
        const auto editor = makeEditor();
        // Setting a zoom allows 0.05 to 16, a wider range than the levels 0.1 to 8 that stepping
        // uses.
        editor->setZoom(40);
        QCOMPARE(*editor->zoomFactor(), 16.0);
        editor->setZoom(0.01);
        QCOMPARE(*editor->zoomFactor(), 0.05);
        // The anchor is set only when the shown zoom changes.
        editor->setFitFactor(0.5);
        editor->setZoom(std::nullopt);
        // The calls above may have left an anchor, so it is cleared before the part that is
        // tested.
        editor->clearZoomAnchor();
        editor->setViewCenter(QPointF(100, 100));
        QSignalSpy zoom(editor.get(), &AnnotationEditor::zoomFactorChanged);
        // Already fitted, so there is no signal and no anchor.
        editor->setZoom(std::nullopt);
        QCOMPARE(zoom.count(), 0);
        QVERIFY(!editor->zoomAnchor());
        editor->setZoom(0.5); // the fitted zoom, held
        QVERIFY(!editor->zoomAnchor());
        // The shown zoom goes from 0.5 to 1, and the centre of the view becomes the point to hold
        // still.
        editor->setZoom(1);
        QCOMPARE(*editor->zoomAnchor(), QPointF(100, 100));
    }
};

QTEST_MAIN(TestAnnotationEditor)
#include "tst_annotation_editor.moc"
