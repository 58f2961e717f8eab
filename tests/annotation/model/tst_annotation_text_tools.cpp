/*
 * Follows text marks from the press that creates or reopens them, through typing, to the commit
 * that ends it. The text tool opens typing at once, setEditingText stands for the keystrokes, and
 * a click, the cancel command or endTextEditing closes it. The undo stack is checked along the way
 * because a typing session counts as one step, recorded at its end and only if something changed.
 */
#include "annotation/model/annotation_editor.h"
#include "support/annotation_fixtures.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::test;

class TestAnnotationTextTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clickOrDrag_data()
    {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<std::optional<double>>("width");
        // A movement of 5 each way is still a click: the mark sits at the press point and has no
        // fixed width.
        QTest::newRow("5 × 5 is a click") << QPointF(105, 105) << QPointF(100, 100) << std::optional<double>();
        // One side beyond the click limit makes it a box. The dragged width of 5 is raised to 36.
        QTest::newRow("5 × 40 is a box, at least the font wide")
            << QPointF(105, 140) << QPointF(100, 100) << std::optional<double>(36);
        // The origin is the box's top-left corner, not the press point; the width is 100 - 20 =
        // 80.
        QTest::newRow("dragged up-left") << QPointF(20, 80) << QPointF(20, 80) << std::optional<double>(80);
    }
    void clickOrDrag()
    {
        QFETCH(QPointF, to);
        QFETCH(QPointF, origin);
        QFETCH(std::optional<double>, width);
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool::text);
        drag(*editor, {100, 100}, to);
        QCOMPARE(editor->annotations().size(), 1);
        const Annotation& text = editor->annotations().first();
        QCOMPARE(text.shape.origin, origin);
        QCOMPARE(text.textWidth, width);
        QCOMPARE(editor->editingTextID(), text.id);
        QCOMPARE(editor->selectedID(), text.id);
        // The new mark exists already, but its undo step waits until typing ends.
        QVERIFY(editor->undoStack().isEmpty());
        QVERIFY(!editor->draftTextBox());
    }

    void clickWhileTypingOnlyCommits()
    {
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool::text);
        click(*editor, {100, 100});
        editor->setEditingText(QStringLiteral("first"));
        // This click is spent on ending the typing, so no second mark appears at (400, 400).
        // Creating the mark and typing into it share one undo step.
        click(*editor, {400, 400});
        QCOMPARE(editor->annotations().size(), 1);
        QVERIFY(!editor->isEditingText());
        QCOMPARE(editor->undoStack().size(), 1);
        // A drag there commits nothing new but makes a new box.
        drag(*editor, {400, 300}, {500, 350});
        QCOMPARE(editor->annotations().size(), 2);
        QVERIFY(editor->isEditingText());
    }

    void pressOnTextTypesIntoIt()
    {
        const Annotation note = textMark(QStringLiteral("Note"), {100, 100});
        const auto editor = makeEditor(800, 600, {note});
        editor->setTool(AnnotationTool::text);
        click(*editor, {110, 110});
        QCOMPARE(editor->editingTextID(), note.id);
        editor->setEditingText(QStringLiteral("Note!"));
        // The same mark again: the press only ends the typing.
        click(*editor, {110, 110});
        QVERIFY(!editor->isEditingText());
        QCOMPARE(editor->selectedID(), note.id);
        QCOMPARE(editor->undoStack().size(), 1);
        // One undo takes back the whole typing session, not single edits.
        QVERIFY(editor->undo());
        QCOMPARE(editor->annotations().first().shape.text, QStringLiteral("Note"));
    }

    void doubleClickWithSelect()
    {
        const Annotation note = textMark(QStringLiteral("Note"), {100, 100});
        const Annotation box = rectangleMark(QRectF(300, 300, 50, 50));
        const auto editor = makeEditor(800, 600, {note, box});
        click(*editor, {110, 110});
        // The last argument is the click count. A double click arrives as a first click that
        // selects, then a press with count 2 that opens the text.
        click(*editor, {110, 110}, 2);
        QCOMPARE(editor->editingTextID(), note.id);
        // Typing ends with the text unchanged, which must leave no undo step; the last check of
        // this test relies on it.
        editor->endTextEditing();
        click(*editor, {300, 320});
        click(*editor, {300, 320}, 2);
        QVERIFY(!editor->isEditingText());
        QCOMPARE(editor->selectedID(), box.id);
        QVERIFY(editor->undoStack().isEmpty());
    }

    // While typing is open, perform returns false for commands that would act on the mark. Cancel
    // is accepted, yet it keeps the typed text instead of discarding it.
    void typingRefusesCommandsButEsc()
    {
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool::text);
        click(*editor, {100, 100});
        editor->setEditingText(QStringLiteral("x"));
        using K = AnnotationCommand::Kind;
        QVERIFY(!editor->perform(AnnotationCommand::of(K::deleteSelection)));
        QVERIFY(!editor->perform(AnnotationCommand::nudge(1, 0)));
        QVERIFY(!editor->perform(AnnotationCommand::color(2)));
        QVERIFY(editor->perform(AnnotationCommand::of(K::cancel)));
        QVERIFY(!editor->isEditingText());
        QCOMPARE(editor->annotations().first().shape.text, QStringLiteral("x"));
    }

    void longPasteStaysPlainAndMeasurable()
    {
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool::text);
        // Dragging from x 10 to 400 fixes the text width at 390, the width measured below.
        drag(*editor, {10, 10}, {400, 60});
        const QString paste = QString(QStringLiteral("word ")).repeated(20000);
        editor->setEditingText(paste);
        const QSizeF size = annotationTextSize(paste, 390, 36);
        QVERIFY(size.height() > 1000);
        editor->endTextEditing();
        // The paste is 5 × 20000 = 100000 characters and ends in a space, so trimming as well as
        // truncation would show here.
        QCOMPARE(editor->annotations().first().shape.text.size(), paste.size());
    }
};

QTEST_MAIN(TestAnnotationTextTools)
#include "tst_annotation_text_tools.moc"
