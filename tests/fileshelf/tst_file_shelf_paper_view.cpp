// The shelf paper as it shows each state of the shelf: loading, failed,
// empty, some entries, full, an armed clear, missing files; and what screen
// readers hear of its rows.

#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_paper_view.h"
#include "fileshelf/file_shelf_row.h"
#include "paper/paper_button.h"
#include "paper/paper_symbol_button.h"

#include "support/file_shelf_fixture.h"

#include <QtTest>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QScrollArea>

using namespace pindle;
using namespace pindle::testing;

namespace {

// Builds the shelf paper over a real service and model, puts the shelf into a given state and
// reads what the view then shows and tells screen readers. State flows from the service through
// the model into the view, while clicks come back as callbacks that are merely written down. A
// click therefore changes nothing by itself apart from the selection, and a test that needs its
// effect sets it on the model. This picker answers with no files because choosing is not tested
// here.
class NoPicker final : public FileShelfPicking
{
public:
    void chooseItems(std::function<void(QList<QUrl>)> done) override { done({}); }
};

// A complete paper for one test. The order of the members matters: the model refers to the service
// in the fixture and the view to the model, so they are built in this order and destroyed in
// reverse.
struct Paper
{
    FileShelfFixture f;
    FileShelfPaperModel model{*f.service, std::make_unique<NoPicker>(),
                              [](const QList<QUrl>&, std::function<void(bool)> done) { done(true); }};
    FileShelfPaperView view{model};
    // One line for each action the view asked for, in the order of the requests.
    QStringList calls;

    // With −1 no shelf file is written, while 0 writes one without entries. Passing false for load
    // keeps the shelf in its loading state, so a test can still prepare the file on disk.
    explicit Paper(int entries = -1, bool load = true)
    {
        if (entries >= 0) {
            QStringList names;
            for (int n = 0; n < entries; ++n)
                names << QStringLiteral("file %1.pdf").arg(n);
            f.writeShelf(names);
        }
        if (load)
            f.load();
        // The actions record a word and leave the model alone, so a test sees exactly what the
        // view requested.
        FileShelfPaperActions actions;
        actions.addFiles = [this] { calls << "add"; };
        actions.reveal = [this](const FileShelfItem& item) { calls << "reveal " + item.name; };
        actions.remove = [this](const FileShelfItem& item) { calls << "remove " + item.name; };
        actions.clear = [this] { calls << "clear"; };
        actions.back = [this] { calls << "back"; };
        view.setActions(actions);
        // The fixed size makes scrolling predictable: a long shelf can't grow the view to fit its
        // rows.
        view.resize(400, 480);
        view.show();
    }
};

} // namespace

class FileShelfPaperViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheShelfState_data();
    void showsTheShelfState();
    void armedClearLooksArmed();
    void rowsSpeakAndAct();
    void buttonsOnlyOnTheSelectedRow();
    void selectionScrollsIntoView();
};

void FileShelfPaperViewTest::showsTheShelfState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("listText");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("canAdd");
    QTest::addColumn<QString>("addTip");

    // A null string, which compares equal to an empty one: the text in question is not shown.
    const QString none;
    QTest::newRow("loading") << "loading" << none << FileShelfPaperView::loadingText << none
                             << FileShelfPaperView::emptyHint << false << shelfCannotAddMessage(false);
    // A file with a newer version is refused: the problem is shown, and adding stays off so that
    // nothing replaces the newer data.
    QTest::newRow("failed to load") << "newer" << none << none << FileShelfService::newerVersionProblem()
                                    << FileShelfPaperView::emptyHint << false << shelfCannotAddMessage(false);
    // A damaged file leaves a working empty shelf with a notice, so unlike the row above it allows
    // adding.
    QTest::newRow("damaged, started afresh") << "damaged" << none << FileShelfPaperView::emptyText
                                             << FileShelfService::damagedNotice() << FileShelfPaperView::emptyHint
                                             << true << "Choose files and folders";
    // An empty shelf shows no count, not "0 / 50".
    QTest::newRow("empty") << "0" << none << FileShelfPaperView::emptyText << none << FileShelfPaperView::emptyHint
                           << true << "Choose files and folders";
    QTest::newRow("three") << "3" << "3 / 50" << none << none << FileShelfPaperView::itemsHint << true
                           << "Choose files and folders";
    QTest::newRow("full") << "50" << "50 / 50" << none << none << FileShelfPaperView::itemsHint << false
                          << shelfCannotAddMessage(true);
}

void FileShelfPaperViewTest::showsTheShelfState()
{
    QFETCH(QString, state);
    QFETCH(QString, count);
    QFETCH(QString, listText);
    QFETCH(QString, message);
    QFETCH(QString, hint);
    QFETCH(bool, canAdd);
    QFETCH(QString, addTip);

    // toInt() gives 0 for a word as well as for "0", so this flag is what tells "loading" from an
    // empty shelf.
    bool number = false;
    const int entries = state.toInt(&number);
    // Loading is put off because the unreadable files below have to be on disk first.
    Paper p(number ? entries : -1, false);
    if (state == "newer" || state == "damaged") {
        QVERIFY(QDir().mkpath(p.f.folder()));
        // The file is closed at the end of this block, which writes its contents out before the
        // shelf is loaded.
        QFile file(p.f.folder() + "/shelf.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(state == "newer" ? "{\"version\":2}" : "not json");
    }
    if (state != "loading")
        p.f.load();

    QCOMPARE(p.view.countText(), count);
    QCOMPARE(p.view.listText(), listText);
    QCOMPARE(p.view.messageText(), message);
    QCOMPARE(p.view.hintText(), hint);
    QCOMPARE(p.view.addButton()->isEnabled(), canAdd);
    QCOMPARE(p.view.addButton()->toolTip(), addTip);
    // Clear is offered only along with a count, that is, when there is something to clear.
    QCOMPARE(p.view.clearButton()->isVisibleTo(&p.view), !count.isEmpty());
    QCOMPARE(p.view.rows().size(), number ? entries : 0);
    // A reader would speak "3 / 50" poorly, so the label needs a spoken form. Comparing the whole
    // list also proves that exactly one label carries the count.
    if (!count.isEmpty()) {
        QStringList spoken;
        for (const QLabel* label : p.view.findChildren<QLabel*>()) {
            if (label->text() == count)
                spoken << label->accessibleName();
        }
        QCOMPARE(spoken, QStringList{QStringLiteral("%1 of 50 items").arg(entries)});
    }
}

void FileShelfPaperViewTest::armedClearLooksArmed()
{
    Paper p(2);
    QAbstractButton* clear = p.view.clearButton();
    QCOMPARE(clear->text(), QStringLiteral("Clear"));
    QCOMPARE(clear->accessibleName(), QStringLiteral("Clear shelf"));
    clear->click();
    QCOMPARE(p.calls, QStringList{"clear"});
    // Set by hand, because the click above was recorded without reaching the model.
    p.model.setIsConfirmingClear(true);
    QCOMPARE(clear->text(), QStringLiteral("Clear all?"));
    QCOMPARE(clear->accessibleName(), QStringLiteral("Confirm clear shelf"));
    QCOMPARE(clear->toolTip(), QStringLiteral("Click again to remove everything (files stay where they are)"));
    // The armed state must show in the shape of the text too, not just in its wording.
    QVERIFY(clear->font().bold());
    p.model.setNote(QStringLiteral("The shelf is empty. Your files weren't touched."));
    QCOMPARE(p.view.messageText(), QStringLiteral("The shelf is empty. Your files weren't touched."));
}

void FileShelfPaperViewTest::rowsSpeakAndAct()
{
    Paper p(3);
    // Taking the file away is not noticed by itself; the mark appears once the model has looked
    // again in prepareToShow().
    p.f.bookmarks->remove("file 1.pdf");
    bool done = false;
    p.model.prepareToShow([&] { done = true; });
    QTRY_VERIFY(done);

    const QList<FileShelfRow*> rows = p.view.rows();
    QCOMPARE(rows.at(0)->accessibilityLabel(), QStringLiteral("File, file 0.pdf"));
    QCOMPARE(rows.at(1)->accessibilityLabel(), QStringLiteral("File, file 1.pdf, not found"));

    // Asks for the same interface a screen reader would get, so the role, name and actions are
    // tested from outside the row.
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(rows.at(0));
    QVERIFY(first);
    QCOMPARE(first->role(), QAccessible::Button);
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("File, file 0.pdf"));
    // Nothing was selected by hand: opening the paper makes the first entry the current one.
    QVERIFY(first->state().selected);
    QAccessibleActionInterface* actions = first->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList({"Show in Folder", "Remove from shelf"}));
    // Actions are called by name, so these names have to match the list checked above.
    actions->doAction("Show in Folder");
    actions->doAction("Remove from shelf");
    QCOMPARE(p.calls, QStringList({"reveal file 0.pdf", "remove file 0.pdf"}));

    // A missing file offers no showing, by click or by screen reader.
    QAccessibleInterface* missing = QAccessible::queryAccessibleInterface(rows.at(1));
    QCOMPARE(missing->actionInterface()->actionNames(), QStringList{"Remove from shelf"});
    QVERIFY(!missing->state().selected);
    p.calls.clear();
    // A double click begins with an ordinary press, so the missing entry is selected even though
    // no showing follows.
    QTest::mouseDClick(rows.at(1), Qt::LeftButton, {}, QPoint(100, 13));
    QCOMPARE(p.model.selectedItem()->name, QStringLiteral("file 1.pdf"));
    QVERIFY(p.calls.isEmpty());
    QTest::mouseDClick(rows.at(2), Qt::LeftButton, {}, QPoint(100, 13));
    QCOMPARE(p.calls, QStringList{"reveal file 2.pdf"});
}

void FileShelfPaperViewTest::buttonsOnlyOnTheSelectedRow()
{
    Paper p(3);
    p.f.bookmarks->remove("file 2.pdf");
    bool done = false;
    p.model.prepareToShow([&] { done = true; });
    QTRY_VERIFY(done);
    p.model.select(p.f.service->items().at(1).id);
    // These pointers are used again after the selection moves, so the view must update its rows in
    // place and not build new ones.
    const QList<FileShelfRow*> rows = p.view.rows();
    QVERIFY(!rows.at(0)->removeButton()->isVisibleTo(rows.at(0)));
    QVERIFY(rows.at(1)->revealButton()->isVisibleTo(rows.at(1)));
    QCOMPARE(rows.at(1)->revealButton()->toolTip(), QStringLiteral("Show in Folder (Enter)"));
    QCOMPARE(rows.at(1)->removeButton()->toolTip(),
             QStringLiteral("Remove from the shelf (Ctrl+Backspace). The file stays where it is."));
    // The button has to pass on the entry of its own row.
    rows.at(1)->removeButton()->click();
    QCOMPARE(p.calls, QStringList{"remove file 1.pdf"});
    // Selected but missing: remove only.
    p.model.select(p.f.service->items().at(2).id);
    QVERIFY(!rows.at(2)->revealButton()->isVisibleTo(rows.at(2)));
    QVERIFY(rows.at(2)->removeButton()->isVisibleTo(rows.at(2)));
}

void FileShelfPaperViewTest::selectionScrollsIntoView()
{
    Paper p(50);
    // The list has no usable height until it has been laid out, and scrolling before that would
    // mean nothing.
    QTRY_VERIFY(p.view.list()->viewport()->height() > 0);
    // One step up from entry 0 wraps round to entry 49, the longest way the list can have to
    // scroll.
    p.model.moveSelection(-1); // from the first to the last
    QCOMPARE(p.model.selectedItem()->name, QStringLiteral("file 49.pdf"));
    FileShelfRow* last = p.view.rows().last();
    // The row's top in viewport coordinates plus its height is its lower edge, which must not pass
    // the bottom. It is polled because scrolling may follow the selection later.
    QTRY_VERIFY(last->mapTo(p.view.list()->viewport(), QPoint(0, 0)).y() + last->height()
                <= p.view.list()->viewport()->height());
    // With the upper edge inside as well, the whole row is visible and was not scrolled past.
    QVERIFY(last->mapTo(p.view.list()->viewport(), QPoint(0, 0)).y() >= 0);
}

// Widgets need a full application object, unlike the tests of the model.
QTEST_MAIN(FileShelfPaperViewTest)
#include "tst_file_shelf_paper_view.moc"
