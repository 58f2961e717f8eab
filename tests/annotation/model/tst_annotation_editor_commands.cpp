/*
 * Checks how an AnnotationEditor carries out commands and groups repeated edits into undo steps.
 * perform returns true when the editor acted on the command and false when it had nothing to do or
 * leaves the command to its caller. Repeated nudges of one mark, or repeated changes of its
 * colour, join into a run that is undone as one step. Size and colour commands change the selected
 * mark and the style kept for later marks together.
 */
#include "annotation/model/annotation_editor.h"
#include "support/annotation_fixtures.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::test;
using K = AnnotationCommand::Kind;

class TestAnnotationEditorCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nudgeRuns()
    {
        const Annotation a = rectangleMark(QRectF(0, 0, 50, 50));
        const Annotation b = rectangleMark(QRectF(100, 100, 50, 50));
        const auto editor = makeEditor(800, 600, {a, b});
        editor->setSelectedID(a.id);
        for (int i = 0; i < 10; ++i)
            QVERIFY(editor->perform(AnnotationCommand::nudge(1, 0)));
        // The first nudge records the state before the run and the other nine join it, so undo
        // goes from x = 10 straight back to 0.
        QCOMPARE(editor->undoStack().size(), 1);
        QVERIFY(editor->undo());
        QCOMPARE(editor->annotations().first().shape.rect.x(), 0.0);
        QVERIFY(editor->redo());
        QCOMPARE(editor->annotations().first().shape.rect.x(), 10.0);
        // A, B, A: three steps, since nudging another mark starts a new run.
        editor->setSelectedID(a.id);
        // The undo and redo above ended the earlier run, so this nudge starts a new one although
        // the mark is the same.
        editor->nudgeSelection(1, 0);
        editor->setSelectedID(b.id);
        editor->nudgeSelection(1, 0);
        editor->setSelectedID(a.id);
        editor->nudgeSelection(1, 0);
        QCOMPARE(editor->undoStack().size(), 1 + 3);
        // Selecting alone ends no run: A, click B, click A, nudge A joins.
        editor->setSelectedID(b.id);
        editor->setSelectedID(a.id);
        editor->nudgeSelection(1, 0);
        // The last nudged mark is A again, so the count stays at 4.
        QCOMPARE(editor->undoStack().size(), 4);
    }

    void styleRuns()
    {
        const Annotation box = rectangleMark(QRectF(0, 0, 50, 50));
        const auto editor = makeEditor(800, 600, {box});
        // With nothing selected the colour goes only into the style, and there is no step to undo.
        editor->setColor(AnnotationColor::presets()[2]);
        QVERIFY(editor->undoStack().isEmpty());
        QCOMPARE(editor->style().color, AnnotationColor::presets()[2]);
        editor->setSelectedID(box.id);
        editor->perform(AnnotationCommand::color(1));
        editor->perform(AnnotationCommand::color(3));
        editor->setColor({0.5, 0.25, 0.75, 1});
        // Three changes, made by command and by setter, form a single run.
        QCOMPARE(editor->undoStack().size(), 1);
        QCOMPARE(*editor->customColor(), (AnnotationColor{0.5, 0.25, 0.75, 1}));
        // A preset never replaces the remembered custom colour.
        editor->perform(AnnotationCommand::color(0));
        QCOMPARE(*editor->customColor(), (AnnotationColor{0.5, 0.25, 0.75, 1}));
        // An index beyond the presets is refused.
        QVERIFY(!editor->perform(AnnotationCommand::color(6)));
    }

    void sizeSteps_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<double>>("sequence");
        // The sizes fit a growth by a fifth, rounded: 6 × 1.2 = 7.2 gives 7 and 29 × 1.2 = 34.8
        // gives 35. From 35 the result would be 42, which is held at the limit of 40.
        QTest::newRow("stroke up from 6")
            << 6.0 << 1 << QList<double>{7, 8, 10, 12, 14, 17, 20, 24, 29, 35, 40, 40};
        // Going down, 3 / 1.2 = 2.5 leads to 2, and 2 leads to 1. Each step takes off at least 1
        // until the floor of 1.
        QTest::newRow("stroke down from 6") << 6.0 << -1 << QList<double>{5, 4, 3, 2, 1, 1};
    }
    void sizeSteps()
    {
        QFETCH(double, from);
        QFETCH(int, step);
        QFETCH(QList<double>, sequence);
        const auto editor = makeEditor();
        AnnotationStyle style = editor->style();
        style.strokeWidth = from;
        editor->setStyle(style);
        // Every step starts from the result of the one before, so the order of the sequence
        // matters.
        for (double expected : sequence) {
            editor->adjustSize(step);
            QCOMPARE(editor->style().strokeWidth, expected);
        }
    }

    void sizeKindFollowsSelection()
    {
        Annotation highlighter = strokeMark(3);
        highlighter.shape.kind = AnnotationShape::Kind::highlight;
        highlighter.lineWidth = 28;
        const auto editor = makeEditor(800, 600, {highlighter});
        editor->setTool(AnnotationTool::rectangle);
        editor->setSelectedID(highlighter.id);
        // The rectangle tool alone would mean the stroke width; a selected mark takes precedence
        // over the tool.
        QCOMPARE(editor->activeSizeKind(), AnnotationSizeKind::highlight);
        QVERIFY(editor->perform(AnnotationCommand::size(1)));
        // 28 × 1.2 = 33.6 rounds to 34, both in the style and on the mark. The stroke width is
        // kept separately and stays at 6.
        QCOMPARE(editor->style().highlightWidth, 34.0);
        QCOMPARE(editor->annotations().first().lineWidth, 34.0);
        QCOMPARE(editor->style().strokeWidth, 6.0);
        AnnotationStyle style = editor->style();
        style.fontSize = 236;
        editor->setStyle(style);
        // Without a selection the tool decides again, so the text tool changes the font size. A
        // full step from 236 would pass the limit of 240.
        editor->setSelectedID(QUuid());
        editor->setTool(AnnotationTool::text);
        editor->adjustSize(1);
        QCOMPARE(editor->style().fontSize, 240.0);
    }

    void redactionTakesNoWidth()
    {
        Annotation redaction = rectangleMark(QRectF(0, 0, 50, 50), 0);
        redaction.isFilled = true;
        const auto editor = makeEditor(800, 600, {redaction});
        editor->setSelectedID(redaction.id);
        // A filled box has no outline to widen, so the mark stays as it is and no step is
        // recorded.
        editor->adjustSize(1);
        QCOMPARE(editor->annotations().first().lineWidth, 0.0);
        QVERIFY(editor->undoStack().isEmpty());
        // Duplicated 10 view points down and right, on top and selected.
        editor->setPixelsPerPoint(2);
        QVERIFY(editor->perform(AnnotationCommand::of(K::duplicate)));
        QCOMPARE(editor->annotations().size(), 2);
        QCOMPARE(editor->annotations().last().shape.rect, QRectF(20, 20, 50, 50));
        QVERIFY(editor->annotations().last().isFilled);
        QCOMPARE(editor->selectedID(), editor->annotations().last().id);
        // The copy needs its own id, because selecting and replacing marks go by id.
        QVERIFY(editor->annotations().last().id != redaction.id);
    }

    void cancelOrder()
    {
        const Annotation box = rectangleMark(QRectF(0, 0, 50, 50));
        const auto editor = makeEditor(800, 600, {box});
        // With the select tool and nothing selected there is nothing to cancel.
        QVERIFY(!editor->perform(AnnotationCommand::of(K::cancel)));
        editor->setSelectedID(box.id);
        editor->setTool(AnnotationTool::crop);
        // Each cancel undoes one thing: first the crop tool is left and the selection kept, and
        // only the next one clears the selection.
        QVERIFY(editor->perform(AnnotationCommand::of(K::cancel)));
        QCOMPARE(editor->tool(), AnnotationTool::select);
        QCOMPARE(editor->selectedID(), box.id);
        QVERIFY(editor->perform(AnnotationCommand::of(K::cancel)));
        QVERIFY(editor->selectedID().isNull());
    }

    void windowCommandsAreLeftToTheCaller()
    {
        const auto editor = makeEditor();
        for (K kind : {K::copy, K::save, K::copyAndClose, K::close, K::showShortcuts, K::copyText, K::openFullEditor})
            QVERIFY(!editor->perform(AnnotationCommand::of(kind)));
        // The editor does handle these two, but no crop is pending and the undo stack is empty, so
        // both return false.
        QVERIFY(!editor->perform(AnnotationCommand::of(K::applyCrop)));
        QVERIFY(!editor->perform(AnnotationCommand::of(K::undo)));
        QVERIFY(editor->perform(AnnotationCommand::of(K::zoomIn)));
    }

    void recordingClearsCloseArming()
    {
        const Annotation box = rectangleMark(QRectF(0, 0, 50, 50));
        const auto editor = makeEditor(800, 600, {box});
        editor->setSelectedID(box.id);
        editor->setCloseArmed(true);
        // The first nudge records a step, and recording is what clears the arming.
        editor->nudgeSelection(1, 1);
        QVERIFY(!editor->closeArmed());
        // A coalesced edit leaves the arming alone.
        editor->setCloseArmed(true);
        // This nudge joins the run and records nothing, so the arming set just before survives.
        editor->nudgeSelection(1, 1);
        QVERIFY(editor->closeArmed());
    }
};

QTEST_MAIN(TestAnnotationEditorCommands)
#include "tst_annotation_editor_commands.moc"
