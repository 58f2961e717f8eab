/*
 * Checks the quick notes paper with real widgets over a store in a temporary folder, while the
 * time is faked. Paper fills a QuickNotesService with notes, puts a view on its model in a shown
 * window and goes through a first opening. The checks then type, click or call the model, and
 * compare what the view shows with what the service holds. Loading and deleting are waited for
 * with the event loop running, while typed text is expected in the service at once. The last check
 * builds its own service on a folder that cannot be made.
 */
#include "paper/paper_button.h"
#include "paper/paper_search_field.h"
#include "paper/paper_symbol_button.h"
#include "quicknotes/quick_note_list_view.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_paper_view.h"
#include "quicknotes/quick_notes_service.h"
#include "support/fake_scheduler.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;

namespace {

// The order of the members matters. The service uses the folder and the scheduler, and the model
// uses the service. Members are destroyed in reverse, so the window and the view inside it go
// before the model they show.
struct Paper
{
    QTemporaryDir folder;
    FakeScheduler scheduler;
    QuickNotesService service{std::make_unique<QuickNotesStore>(folder.path()), scheduler.wallClock(), scheduler,
                              500ms};
    QuickNotesPaperModel model{service};
    QWidget window;
    // A child of the window, which deletes it.
    QuickNotesPaperView* view = nullptr;

    explicit Paper(int notes)
    {
        bool loaded = false;
        service.load([&] { loaded = true; });
        // Loading reports back while the real event loop runs; the fake time does not have to move
        // for it.
        QTRY_VERIFY(loaded);
        for (int i = 0; i < notes; ++i) {
            const QUuid id = service.newNote()->id;
            service.setTitle(id, QStringLiteral("note %1").arg(i));
            service.setBody(id, QStringLiteral("milk\neggs %1").arg(i));
            // Gives each note a time of its own and goes past the 500 ms handed to the service.
            scheduler.advance(1s);
        }
        view = new QuickNotesPaperView(model, &window);
        window.resize(400, 480);
        view->resize(400, 480);
        window.show();
        // The sizes and visibility that the checks read count only once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The model gets ready before the view is told that it is presented. The same two calls in
        // the same order stand for opening the paper again further down.
        model.prepareForShow();
        view->presented();
        QCoreApplication::processEvents();
    }
};

} // namespace

class QuickNotesPaperViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listHeightFollowsTheNotes_data();
    void listHeightFollowsTheNotes();
    void aFirstShowingOpensANewNoteInTheBody();
    void aJotGoesAtTheEndOfTheNote_data();
    void aJotGoesAtTheEndOfTheNote();
    void selectingKeepsTheSearchFocused();
    void deleteArmsThenDeletes();
    void notReadyShowsTheProblem();
};

void QuickNotesPaperViewTest::listHeightFollowsTheNotes_data()
{
    QTest::addColumn<int>("notes");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("empty");
    // A row is 26 pixels high, as 52 for two notes shows, and the list stops growing at four rows:
    // six notes give 104 and not 156.
    QTest::newRow("six notes scroll") << 6 << QString() << 104 << QString();
    QTest::newRow("two notes") << 2 << QString() << 52 << QString();
    QTest::newRow("a search matching nothing") << 3 << QStringLiteral("zebra") << 0 << "No notes match.";
    // A query of blanks counts as no query, so all three notes stay, and 3 times 26 is 78.
    QTest::newRow("blanks list everything") << 3 << QStringLiteral("   ") << 78 << QString();
}

void QuickNotesPaperViewTest::listHeightFollowsTheNotes()
{
    QFETCH(int, notes);
    QFETCH(QString, query);
    QFETCH(int, height);
    QFETCH(QString, empty);
    Paper paper(notes);
    paper.view->searchField()->setText(query);
    // Lets the layout follow the new query before the height is read.
    QCoreApplication::processEvents();
    // A hidden scroller can keep its old height, so it is counted as 0.
    QCOMPARE(paper.view->listScroller()->isVisible() ? paper.view->listScroller()->height() : 0, height);
    QCOMPARE(paper.view->emptyListText(), empty);
}

void QuickNotesPaperViewTest::aFirstShowingOpensANewNoteInTheBody()
{
    Paper paper(0);
    // Paper was asked for no notes, so this one was made by the opening itself.
    QCOMPARE(paper.service.notes().size(), 1);
    QCOMPARE(paper.view->titleField()->placeholderText(), QStringLiteral("New Note"));
    QCOMPARE(paper.view->focusedField(), QuickNotesPaperView::Field::body);
    QCOMPARE(paper.view->bodyEditor()->placeholderText(), QStringLiteral("Write something…"));

    // The first body line becomes the faded title and the row's title.
    QTest::keyClicks(paper.view->bodyEditor(), QStringLiteral("Buy #FF8800 paint"));
    // Nothing was typed in the title, so the body's first line shows there only as the
    // placeholder.
    QCOMPARE(paper.view->titleField()->placeholderText(), QStringLiteral("Buy #FF8800 paint"));
    QCOMPARE(paper.view->list()->snapshot().notes.first().displayTitle(), QStringLiteral("Buy #FF8800 paint"));
    // The fake time has not moved since the typing, so the text must reach the service's note
    // without waiting for the 500 ms.
    QCOMPARE(paper.service.selectedNote()->body, QStringLiteral("Buy #FF8800 paint"));

    // Return in the title hands the keyboard to the body.
    paper.view->titleField()->setFocus();
    QTest::keyClicks(paper.view->titleField(), QStringLiteral("Shopping"));
    QTest::keyClick(paper.view->titleField(), Qt::Key_Return);
    QCOMPARE(paper.view->focusedField(), QuickNotesPaperView::Field::body);
    QCOMPARE(paper.service.selectedNote()->title, QStringLiteral("Shopping"));
}

void QuickNotesPaperViewTest::aJotGoesAtTheEndOfTheNote_data()
{
    QTest::addColumn<QString>("way");
    // The constructor of Paper already opens the paper this way, so the check adds no step for
    // this row.
    QTest::newRow("the paper opens on the last note") << "opened";
    QTest::newRow("opened again after moving the caret") << "reopened";
    QTest::newRow("another note chosen") << "chosen";
}

void QuickNotesPaperViewTest::aJotGoesAtTheEndOfTheNote()
{
    QFETCH(QString, way);
    Paper paper(2);
    QPlainTextEdit* body = paper.view->bodyEditor();
    if (way == u"reopened") {
        // Text typed at this point would go in front of "milk". Opening again has to bring the
        // caret back to the end.
        body->moveCursor(QTextCursor::Start);
        paper.model.prepareForShow();
        paper.view->presented();
    } else if (way == u"chosen") {
        // Choosing a note puts another text in the editor, so the caret has to be placed at its
        // end anew.
        paper.model.select(paper.service.notes().last().id);
    }
    QCOMPARE(paper.view->focusedField(), QuickNotesPaperView::Field::body);
    // Copied before the typing, as the note changes with it. A body that ends in "eggs 1" must
    // then end in "eggs 1 and bread".
    const QString before = paper.service.selectedNote()->body;
    QTest::keyClicks(body, QStringLiteral(" and bread"));
    QCOMPARE(paper.service.selectedNote()->body, before + QStringLiteral(" and bread"));
}

void QuickNotesPaperViewTest::selectingKeepsTheSearchFocused()
{
    Paper paper(3);
    paper.view->searchField()->setFocus();
    QTest::keyClicks(paper.view->searchField(), QStringLiteral("note 1"));
    // Called on the model, this selects a note but leaves the keyboard where it is, so the user
    // can go on typing the query. Return in the field, further down, does both.
    paper.model.selectFirstMatch();
    QCOMPARE(paper.service.selectedNote()->title, QStringLiteral("note 1"));
    QCOMPARE(paper.view->focusedField(), QuickNotesPaperView::Field::search);

    // Return in the search selects the first match and goes to the body.
    QTest::keyClicks(paper.view->searchField(), QString()); // unchanged
    // setText() replaces the query, where key clicks would add to "note 1".
    paper.view->searchField()->setText(QStringLiteral("note 0"));
    QTest::keyClick(paper.view->searchField(), Qt::Key_Return);
    QCOMPARE(paper.service.selectedNote()->title, QStringLiteral("note 0"));
    QCOMPARE(paper.view->focusedField(), QuickNotesPaperView::Field::body);
}

void QuickNotesPaperViewTest::deleteArmsThenDeletes()
{
    Paper paper(3);
    QuickNoteListView* list = paper.view->list();
    // Copied out now, because the selection moves on once this note is deleted.
    const QUuid first = *paper.service.selectedID();
    QCOMPARE(list->deleteButton()->accessibleName(), QStringLiteral("Delete note"));
    // The first click only arms the button, which shows in its new name. Of three notes two are
    // left after both clicks, so this one deletes nothing.
    list->deleteButton()->click();
    QCOMPARE(list->deleteButton()->accessibleName(), QStringLiteral("Confirm delete note"));
    QCOMPARE(list->deleteButton()->toolTip(), QStringLiteral("Click again to delete this note (Ctrl+Del)"));
    list->deleteButton()->click();
    QTRY_VERIFY(!paper.service.note(first));
    QCOMPARE(paper.service.notes().size(), 2);
    QTRY_VERIFY(paper.service.selectedID()); // the next note took its place, once written
    QCOMPARE(list->pinButton()->toolTip(), QStringLiteral("Pin to the top (Ctrl+P)"));

    // Screen readers hear each row by its title, ", pinned" when pinned, and
    // can pin and delete through the row's actions.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(list);
    QCOMPARE(access->role(), QAccessible::List);
    // The two rows, then the selected row's buttons, which Tab reaches.
    QCOMPARE(access->childCount(), 4);
    // Indexes 0 and 1 are the rows, and the buttons follow. The delete button has its first name
    // again, so the arming ended with the deletion.
    QCOMPARE(access->child(2)->text(QAccessible::Name), QStringLiteral("Pin note"));
    QCOMPARE(access->child(3)->text(QAccessible::Name), QStringLiteral("Delete note"));
    QAccessibleInterface* row = access->child(0);
    // Taken before pinning, so the comparison below shows that the same note is still in first
    // place.
    const QString title = list->snapshot().notes.first().displayTitle();
    QCOMPARE(row->text(QAccessible::Name), title);
    QVERIFY(row->state().selected);
    // Runs the row's action by its name, without mouse or keys, as a screen reader would.
    row->actionInterface()->doAction(QStringLiteral("Pin"));
    QTRY_VERIFY(list->snapshot().notes.first().isPinned);
    // The row is asked for again, since pinning has changed the list since the first interface was
    // fetched.
    QCOMPARE(access->child(0)->text(QAccessible::Name), title + QStringLiteral(", pinned"));
    QVERIFY(access->child(0)->actionInterface()->actionNames().contains(QStringLiteral("Unpin")));
}

void QuickNotesPaperViewTest::notReadyShowsTheProblem()
{
    QTemporaryDir home;
    // A plain file stands where the store's path needs a folder, so "blocker/notes" cannot be
    // created and loading fails.
    QFile blocker(home.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    FakeScheduler scheduler;
    QuickNotesService service(std::make_unique<QuickNotesStore>(blocker.fileName() + QStringLiteral("/notes")),
                              scheduler.wallClock(), scheduler, 500ms);
    QuickNotesPaperModel model(service);
    QuickNotesPaperView view(model);
    QCOMPARE(view.mainText(), QStringLiteral("Opening your notes…"));
    // This view is never shown, so isVisible() would be false for any button. isVisibleTo() tells
    // whether the button would show along with the view.
    QVERIFY(!view.newButton()->isVisibleTo(&view));
    bool loaded = false;
    service.load([&] { loaded = true; });
    // The callback comes after a failure too: it says that loading is over, not that it went well.
    QTRY_VERIFY(loaded);
    QCOMPARE(view.mainText(), QStringLiteral("Your notes can't be opened."));
    QCOMPARE(view.bannerText(), QStringLiteral("Your notes can't be opened."));
}

// Widgets need a QApplication, which the guiless main does not create.
QTEST_MAIN(QuickNotesPaperViewTest)
#include "tst_quick_notes_paper_view.moc"
