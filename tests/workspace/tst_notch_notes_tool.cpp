// The notes and prompter tab: its words, its layout width, the pin help and
// the menu, and the tab in the view: a search jumping the editor to the
// pinned first match, spaces leaving it be, typed text kept through the
// snapshot that echoes it and repainting only what it changed, another note
// replacing the editor's texts, the two-press delete armed per note, and an
// untitled script called a script.

#include "support/notch_tool_view_fixture.h"
#include "support/paint_counter.h"
#include "support/screen_reader_ear.h"
#include "workspace/notch_notes_tool.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_workspace_view.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;
using Action = NotchWorkspaceAction;

QuickNote makeNote(const QString& title, const QString& body, bool pinned = false)
{
    QuickNote out;
    out.id = QUuid::createUuid();
    out.title = title;
    out.body = body;
    out.isPinned = pinned;
    return out;
}

struct NotesView : NotchToolViewFixture
{
    NotesView()
    {
        data.notes = {makeNote("Groceries", "milk\neggs"), makeNote("", "Call Alice\nabout the tabs", true),
                      makeNote("Plans", "Alice's party")};
    }
    void open() { NotchToolViewFixture::open(Tab::notes); }
    NotchNotesTool* tool() const { return dynamic_cast<NotchNotesTool*>(view->tool(Tab::notes)); }
};

} // namespace

class TestNotchNotesTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void words();
    void layoutWidth_data();
    void layoutWidth();
    void search_data();
    void search();
    void typedTextKeptThroughTheEcho();
    void deleteArmedPerNote();
    void newNoteTakesTheTyping();
    void keystrokeRepaintsTheEditorAndItsRow_data();
    void keystrokeRepaintsTheEditorAndItsRow();
    void untitledScriptIsANewScript();
    void aChangedNoteAloneIsLaidOutAgain_data();
    void aChangedNoteAloneIsLaidOutAgain();
    void cardsReflow_data();
    void cardsReflow();
};

void TestNotchNotesTool::words()
{
    QCOMPARE(NotchNotesTool::searchPrompt(Tab::prompter), QStringLiteral("Search scripts"));
    QCOMPARE(NotchNotesTool::noMatchText(Tab::notes), QStringLiteral("No matching notes"));
    QCOMPARE(NotchNotesTool::nothingYetText(Tab::prompter), QStringLiteral("No scripts yet"));
    QCOMPARE(NotchNotesTool::newTitle(Tab::prompter), QStringLiteral("New Script"));
    QCOMPARE(NotchNotesTool::pinHelp(Tab::notes, false), QStringLiteral("Pin note (Ctrl+P)"));
    QCOMPARE(NotchNotesTool::pinHelp(Tab::prompter, true), QStringLiteral("Unpin script (Ctrl+P)"));
    QCOMPARE(NotchNotesTool::menuTitles(Tab::notes, false), (QStringList{"Pin", QString(), "Delete Note"}));
    QCOMPARE(NotchNotesTool::menuTitles(Tab::prompter, true),
             (QStringList{"Read at the Camera", "Unpin", QString(), "Delete Script"}));
}

void TestNotchNotesTool::layoutWidth_data()
{
    QTest::addColumn<double>("screen");
    QTest::addColumn<double>("notch");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("558: stacked") << 590.0 << 200.0 << 558.0 << true;
    QTest::newRow("568: side by side") << 600.0 << 200.0 << 568.0 << false;
    QTest::newRow("wide screen") << 1920.0 << 185.0 << 680.0 << false;
}

void TestNotchNotesTool::layoutWidth()
{
    QFETCH(double, screen);
    QFETCH(double, notch);
    QFETCH(double, width);
    QFETCH(bool, stacked);
    NotchWorkspaceLayout layout{QSizeF(notch, 32), screen, 900};
    QCOMPARE(NotchNotesTool::layoutWidth(layout), width);
    QCOMPARE(NotchNotesTool::isStacked(layout), stacked);
}

void TestNotchNotesTool::search_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("selected"); // index into data.notes
    QTest::newRow("spaces only leave the selection") << "   " << 2;
    QTest::newRow("the pinned first match wins") << "alice" << 1;
    QTest::newRow("no match leaves the selection") << "zzz" << 2;
}

void TestNotchNotesTool::search()
{
    QFETCH(QString, typed);
    QFETCH(int, selected);
    NotesView f;
    f.open();
    f.model().selectItem(Tab::notes, f.data.notes[2].id);
    f.run(0.1);
    NotchNotesTool* tool = f.tool();
    QVERIFY(tool);
    QCOMPARE(tool->bodyField()->toPlainText(), f.data.notes[2].body);
    tool->searchField()->setFocus();
    QTest::keyClicks(tool->searchField(), typed);
    f.run(0.1);
    QCOMPARE(f.model().selection().value(Tab::notes), f.data.notes[selected].id);
    QCOMPARE(tool->bodyField()->toPlainText(), f.data.notes[selected].body);
}

void TestNotchNotesTool::typedTextKeptThroughTheEcho()
{
    NotesView f;
    f.open();
    NotchNotesTool* tool = f.tool();
    QVERIFY(tool);
    // The pinned note is listed first and edited.
    QCOMPARE(tool->bodyField()->toPlainText(), f.data.notes[1].body);
    QPlainTextEdit* body = tool->bodyField();
    body->setFocus();
    QVERIFY(body->hasFocus());
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, QStringLiteral("!!"));
    QCOMPARE(f.performed.last(), Action::noteText(Action::Kind::editNote, f.data.notes[1].id,
                                                   f.data.notes[1].body + QStringLiteral("!!")));
    // A stale snapshot (one letter behind) and the echo leave the caret and text alone.
    f.data.notes[1].body += QStringLiteral("!");
    f.run(0.1);
    QCOMPARE(body->toPlainText(), QStringLiteral("Call Alice\nabout the tabs!!"));
    QCOMPARE(body->textCursor().position(), body->toPlainText().size());
    const int edits = int(f.performed.size());
    // Another note replaces the editor's texts, and that is no edit.
    f.model().selectItem(Tab::notes, f.data.notes[0].id);
    f.run(0.1);
    QCOMPARE(body->toPlainText(), f.data.notes[0].body);
    QCOMPARE(tool->titleField()->text(), QStringLiteral("Groceries"));
    QCOMPARE(f.performed.size(), edits);
}

void TestNotchNotesTool::deleteArmedPerNote()
{
    NotesView f;
    f.open();
    NotchNotesTool* tool = f.tool();
    const auto deletes = [&] {
        return std::count_if(f.performed.cbegin(), f.performed.cend(),
                             [](const Action& a) { return a.kind == Action::Kind::deleteNote; });
    };
    const auto pressDelete = [&] { QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, f.at(tool->buttonRect("delete"))); };
    ScreenReaderEar ear;
    pressDelete();
    QCOMPARE(deletes(), 0);
    QCOMPARE(tool->pendingDeletion(), std::optional(f.data.notes[1].id));
    // Readers hear the button's question as it comes up.
    QCoreApplication::processEvents();
    QCOMPARE(ear.renamed(), QStringList{QStringLiteral("Delete?")});
    // Armed on A, then B: B is armed, and A's button arms A again instead of deleting.
    f.model().selectItem(Tab::notes, f.data.notes[0].id);
    f.run(0.1);
    pressDelete();
    QCOMPARE(tool->pendingDeletion(), std::optional(f.data.notes[0].id));
    f.model().selectItem(Tab::notes, f.data.notes[1].id);
    f.run(0.1);
    pressDelete();
    QCOMPARE(deletes(), 0);
    pressDelete();
    QCOMPARE(deletes(), 1);
    // Showing the tab afresh disarms.
    f.model().selectTab(Tab::shelf);
    f.run(1.0);
    f.model().selectTab(Tab::notes);
    f.run(1.0);
    QCOMPARE(tool->pendingDeletion(), std::nullopt);
}

// The new-note button's note is edited at once: what is typed next goes
// into its body, not into the workspace, which has no use for it.
void TestNotchNotesTool::newNoteTakesTheTyping()
{
    NotesView f;
    f.open();
    NotchNotesTool* tool = f.tool();
    QVERIFY(tool);
    QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, f.at(tool->buttonRect("new")));
    QVERIFY(!f.performed.isEmpty());
    QCOMPARE(f.performed.last().kind, Action::Kind::newNote);
    // What the controller does: an empty note, selected.
    const QuickNote created = makeNote("", "");
    f.data.notes.prepend(created);
    f.model().selectItem(Tab::notes, created.id);
    f.run(0.1);
    QVERIFY(tool->bodyField()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Call Bob"));
    QCOMPARE(f.performed.last(), Action::noteText(Action::Kind::editNote, created.id, QStringLiteral("Call Bob")));
    // Only the note the button made: choosing another one leaves the keyboard where it is.
    tool->searchField()->setFocus();
    f.model().selectItem(Tab::notes, f.data.notes[1].id);
    f.run(0.1);
    QVERIFY(tool->searchField()->hasFocus());
}

void TestNotchNotesTool::keystrokeRepaintsTheEditorAndItsRow_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("rowChanges");
    // The letter goes at the end of the body.
    QTest::newRow("into the card's preview line") << "Call Alice\nabout the tabs" << true;
    QTest::newRow("below what the card shows") << "Call Alice\nabout the tabs\nand more" << false;
}

// A letter typed in the editor, and the snapshot that echoes it, paint the
// editor and the typed note's card again: not the other cards, the search
// bar or the rest of the tool.
void TestNotchNotesTool::keystrokeRepaintsTheEditorAndItsRow()
{
    QFETCH(QString, body);
    QFETCH(bool, rowChanges);
    NotesView f;
    f.data.notes[1].body = body;
    f.open();
    NotchNotesTool* tool = f.tool();
    QVERIFY(tool);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QPlainTextEdit* editor = tool->bodyField();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    f.run(0.1);
    QCoreApplication::processEvents();

    PaintCounter counter;
    f.view->installEventFilter(&counter);
    QTest::keyClick(editor, Qt::Key_S);
    f.data.notes[1].body = editor->toPlainText();
    f.run(0.1);
    QCoreApplication::processEvents();

    QCOMPARE(tool->shown().first().id, f.data.notes[1].id);
    const auto inView = [&](const QRectF& rect) { return rect.translated(f.toolOrigin()).toAlignedRect(); };
    const QRect row = inView(tool->cardRect(0));
    QVERIFY(counter.paints > 0);
    QVERIFY2(counter.region.intersects(editor->geometry()), "the editor is not painted");
    QCOMPARE(counter.region.intersects(row.adjusted(4, 4, -4, -4)), rowChanges);
    QVERIFY2(!counter.region.intersects(inView(tool->cardRect(1))), "another card is painted");
    QVERIFY2(!counter.region.intersects(tool->searchField()->geometry()), "the search bar is painted");
    QCOMPARE(editor->toPlainText(), body + QStringLiteral("s"));
    QCOMPARE(editor->textCursor().position(), editor->toPlainText().size());
}

// A script with neither title nor text is listed, titled and announced as
// the prompter calls it, not as a note.
void TestNotchNotesTool::untitledScriptIsANewScript()
{
    NotesView f;
    f.data.scripts = {makeNote("", " \n"), makeNote("Intro", "Hello")};
    f.data.notes = {makeNote("", "")};
    f.NotchToolViewFixture::open(Tab::prompter);
    auto* scripts = dynamic_cast<NotchNotesTool*>(f.view->tool(Tab::prompter));
    QVERIFY(scripts);
    QCOMPARE(scripts->titleField()->placeholderText(), QStringLiteral("New Script"));
    const QList<NotchAccessibleElement> elements = scripts->accessibleElements();
    const auto card = std::find_if(elements.cbegin(), elements.cend(),
                                   [](const NotchAccessibleElement& e) { return e.key.startsWith("note."); });
    QVERIFY(card != elements.cend());
    QCOMPARE(card->name, QStringLiteral("New Script"));
    // A note stays a note.
    f.model().selectTab(Tab::notes);
    f.run(1.0);
    QCOMPARE(f.tool()->titleField()->placeholderText(), QStringLiteral("New Note"));
}


void TestNotchNotesTool::aChangedNoteAloneIsLaidOutAgain_data()
{
    QTest::addColumn<int>("note");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("laidOut");
    QTest::newRow("nothing changes") << 0 << "Groceries" << "milk\neggs" << 0;
    QTest::newRow("a title") << 0 << "Shopping" << "milk\neggs" << 1;
    QTest::newRow("the preview line") << 2 << "Plans" << "Bob's party" << 1;
    QTest::newRow("below what the card shows") << 0 << "Groceries" << "milk\neggs\nbread" << 0;
}

// A snapshot that changes one note lays out that card's texts again and no
// other: the rest are kept from the paint before.
void TestNotchNotesTool::aChangedNoteAloneIsLaidOutAgain()
{
    QFETCH(int, note);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(int, laidOut);
    NotesView f;
    f.open();
    NotchNotesTool* tool = f.tool();
    QVERIFY(tool);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.view->repaint();
    const int before = tool->cardsLaidOut();
    QCOMPARE(before, 3);
    f.data.notes[note].title = title;
    f.data.notes[note].body = body;
    f.run(0.1);
    f.view->repaint();
    QCOMPARE(tool->cardsLaidOut() - before, laidOut);
}

void TestNotchNotesTool::cardsReflow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("a search: the match slides up, the others leave") << "search" << false << false;
    QTest::newRow("a search in the strip") << "search" << true << false;
    QTest::newRow("a new note arrives, the others make room") << "added" << false << false;
    QTest::newRow("reduced motion: the cards jump") << "search" << false << true;
}

// When the shown notes change the cards that stay slide from where they
// were to their new places on the workspace's clock, and the cards that
// come or go fade with a short blur, rising; none of it under reduced motion.
void TestNotchNotesTool::cardsReflow()
{
    QFETCH(QString, change);
    QFETCH(bool, stacked);
    QFETCH(bool, reduceMotion);
    NotesView f;
    if (stacked)
        f.model().setLayout({QSizeF(185, 32), 560, 1048});
    f.model().setReduceMotion(reduceMotion);
    f.open();
    NotchNotesTool* tool = f.tool();
    QVERIFY(tool);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QCOMPARE(NotchNotesTool::isStacked(f.model().layout()), stacked);
    // Listed: the pinned note, "Groceries", "Plans".
    const QUuid plans = f.data.notes[2].id;
    const QUuid groceries = f.data.notes[0].id;
    const QUuid pinned = f.data.notes[1].id;
    QCOMPARE(tool->shown().at(2).id, plans);
    QVERIFY(!tool->isMoving());

    QUuid staying;
    QUuid coming;
    QPointF from;
    if (change == QLatin1String("search")) {
        staying = plans;
        from = tool->cardRect(2).topLeft() - tool->cardRect(0).topLeft();
        tool->searchField()->setFocus();
        QTest::keyClicks(tool->searchField(), QStringLiteral("plans"));
        QCOMPARE(tool->shown().size(), 1);
    } else {
        staying = groceries;
        from = tool->cardRect(1).topLeft() - tool->cardRect(2).topLeft();
        const QuickNote added = makeNote(QStringLiteral("Added"), QStringLiteral("new"));
        coming = added.id;
        f.data.notes.prepend(added); // listed after the pinned note
        f.refresh();
        QCOMPARE(tool->shown().at(1).id, coming);
    }
    if (reduceMotion) {
        QVERIFY(!tool->isMoving());
        QCOMPARE(tool->motion(staying).shift, QPointF());
        return;
    }
    QVERIFY(tool->isMoving());
    QCOMPARE(tool->motion(staying).shift, from);
    if (change == QLatin1String("search")) {
        for (const QUuid& gone : {pinned, groceries}) {
            const NotchNotesTool::CardMotion leaving = tool->motion(gone);
            QVERIFY(leaving.leaving);
            QCOMPARE(leaving.opacity, 1.0);
        }
    } else {
        const NotchNotesTool::CardMotion arriving = tool->motion(coming);
        QCOMPARE(arriving.opacity, 0.0);
        QVERIFY(arriving.blur > 0);
        QVERIFY(arriving.shift.y() > 0); // it rises into its place
    }
    f.view->grab(); // the moving cards are drawn, blurred pictures made

    f.run(0.15);
    const QPointF during = tool->motion(staying).shift;
    QVERIFY2(during.manhattanLength() > 0 && during.manhattanLength() < from.manhattanLength(),
             qPrintable(QStringLiteral("%1,%2").arg(during.x()).arg(during.y())));
    const QUuid blurring = change == QLatin1String("search") ? groceries : coming;
    const NotchNotesTool::CardMotion half = tool->motion(blurring);
    QVERIFY(half.blur > 0 && half.blur < 1);
    QVERIFY(half.opacity > 0 && half.opacity < 1);
    f.view->grab();

    f.run(0.6);
    QVERIFY(!tool->isMoving());
    for (const QUuid& id : {staying, blurring}) {
        const NotchNotesTool::CardMotion rest = tool->motion(id);
        QCOMPARE(rest.shift, QPointF());
        QCOMPARE(rest.opacity, 1.0);
        QCOMPARE(rest.blur, 0.0);
    }
}

QTEST_MAIN(TestNotchNotesTool)
#include "tst_notch_notes_tool.moc"
