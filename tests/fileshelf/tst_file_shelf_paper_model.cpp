// The shelf paper's model over the real service with fake bookmarks, a fake
// picker and a recorded reveal: its sentences, the two-step clear, the
// selection, missing marks, and the access held while a file is out.

#include "fileshelf/file_shelf_paper_model.h"

#include "support/file_shelf_fixture.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::testing;

namespace {

class FakePicker final : public FileShelfPicking
{
public:
    // An empty list stands for a cancelled dialog.
    QList<QUrl> answer;
    // Counts the dialogs opened, so a test can prove that none was.
    int asked = 0;
    void chooseItems(std::function<void(QList<QUrl>)> done) override
    {
        ++asked;
        done(answer);
    }
};

// Builds an outcome from bare counts, since the sentences depend on how many files fell into each
// group. The same URL is repeated because only the list lengths matter here.
FileShelfAddResult result(int added, int duplicates, int full, int failed, const QString& name = "a.pdf")
{
    FileShelfAddResult result;
    for (int n = 0; n < added; ++n) {
        FileShelfItem item;
        // The given name goes to the first item alone: the sentence names a file when exactly one
        // was added and gives a number otherwise.
        item.name = n == 0 ? name : QStringLiteral("other");
        result.added.append(item);
    }
    const QUrl url = QUrl::fromLocalFile("/x");
    result.duplicates = QList<QUrl>(duplicates, url);
    result.rejectedAsFull = QList<QUrl>(full, url);
    result.failed = QList<QUrl>(failed, url);
    return result;
}

// Runs an action that reports through a completion and waits for it.
template <typename Action>
void settle(Action action)
{
    // The flag is polled while the event loop runs, so this works for completions that come at
    // once and for those that come later.
    bool done = false;
    // The completion takes any arguments and ignores them, so one helper serves actions that
    // report nothing, a bool or an add result.
    action([&](auto&&...) { done = true; });
    QTRY_VERIFY(done);
}

} // namespace

class FileShelfPaperModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void addResultSentences_data();
    void addResultSentences();
    void fixedSentences();
    void clearTakesTwoPresses_data();
    void clearTakesTwoPresses();
    void selectionAfterRemoval_data();
    void selectionAfterRemoval();
    void arrowsWrap_data();
    void arrowsWrap();
    void addingSelectsAndSays();
    void picksOnlyWhenThereIsRoom_data();
    void picksOnlyWhenThereIsRoom();
    void marksMissingFiles();
    void dragHoldsAccessUntilTheDropEnds();
    void saveFailureReplacesTheSentences();

private:
    void shelve(const QStringList& names);
    QUuid idOf(const QString& name) const;

    // Declared before the model, which works on the service inside it and so has to be destroyed
    // first.
    std::unique_ptr<FileShelfFixture> f_;
    // Not owned: the model owns the picker, so this pointer is good only from init() to cleanup().
    FakePicker* picker_ = nullptr;
    // One inner list for each call to reveal, so both the number of calls and their URLs can be
    // checked.
    QList<QList<QUrl>> revealed_;
    bool revealShows_ = true; // whether a file manager shows what is revealed
    std::unique_ptr<FileShelfPaperModel> model_;
};

// Qt Test runs this before each test and each table row, so no row sees the shelf or the marks of
// another.
void FileShelfPaperModelTest::init()
{
    f_ = std::make_unique<FileShelfFixture>();
    auto picker = std::make_unique<FakePicker>();
    // The pointer has to be taken before the picker is moved into the model.
    picker_ = picker.get();
    revealed_.clear();
    revealShows_ = true;
    model_ = std::make_unique<FileShelfPaperModel>(*f_->service, std::move(picker),
                                                   [this](const QList<QUrl>& urls, std::function<void(bool)> done) {
                                                       revealed_.append(urls);
                                                       // Answers at once with the preset outcome, as a file
                                                       // manager would report whether it showed the files.
                                                       done(revealShows_);
                                                   });
}

void FileShelfPaperModelTest::cleanup()
{
    // The model goes first because it refers to the service that the fixture owns.
    model_.reset();
    f_.reset();
}

// Puts a shelf in place and then loads it. A test that skips this call works with a shelf that is
// not loaded.
void FileShelfPaperModelTest::shelve(const QStringList& names)
{
    f_->writeShelf(names);
    f_->load();
}

// Looks an entry up by name, the first match winning. The null id comes back for a name not on the
// shelf, so ids must be fetched before the entry is removed.
QUuid FileShelfPaperModelTest::idOf(const QString& name) const
{
    for (const FileShelfItem& item : f_->service->items()) {
        if (item.name == name)
            return item.id;
    }
    return {};
}

void FileShelfPaperModelTest::addResultSentences_data()
{
    QTest::addColumn<FileShelfAddResult>("result");
    QTest::addColumn<QString>("message");

    // With four zero counts no sentence is made, which gives an empty text.
    QTest::newRow("nothing") << result(0, 0, 0, 0) << "";
    QTest::newRow("one added") << result(1, 0, 0, 0, "Q3 \"final\".pdf") << "Added \u201CQ3 \"final\".pdf\u201D.";
    QTest::newRow("three added") << result(3, 0, 0, 0) << "Added 3 items.";
    QTest::newRow("one duplicate") << result(0, 1, 0, 0) << "1 was already here.";
    QTest::newRow("two duplicates") << result(0, 2, 0, 0) << "2 were already here.";
    QTest::newRow("one full") << result(0, 0, 1, 0) << "1 didn't fit: the shelf holds 50.";
    QTest::newRow("one unreadable") << result(0, 0, 0, 1) << "1 couldn't be added (I can't read it).";
    QTest::newRow("four unreadable") << result(0, 0, 0, 4) << "4 couldn't be added (I can't read them).";
    // Each count above zero adds one sentence, in the fixed order added, duplicate, full,
    // unreadable. Here 2, 1, 3 and 1 give four, joined by single spaces.
    QTest::newRow("all four, in order") << result(2, 1, 3, 1)
                                        << "Added 2 items. 1 was already here. 3 didn't fit: the shelf holds 50. "
                                           "1 couldn't be added (I can't read it).";
}

void FileShelfPaperModelTest::addResultSentences()
{
    QFETCH(FileShelfAddResult, result);
    QFETCH(QString, message);
    QCOMPARE(result.message(), message);
}

void FileShelfPaperModelTest::fixedSentences()
{
    QCOMPARE(shelfCannotAddMessage(true), QStringLiteral("The shelf is full (50 items). Remove some to make room."));
    QCOMPARE(shelfCannotAddMessage(false), QStringLiteral("The shelf isn't available right now."));
    QCOMPARE(FileShelfPaperModel::cannotOpenMessage("a.pdf"),
             QStringLiteral("I can't find \u201Ca.pdf\u201D. It may have been deleted, moved to the Trash, or be on a "
                            "disk that isn't connected."));
    QCOMPARE(FileShelfPaperModel::clearedMessage(), QStringLiteral("The shelf is empty. Your files weren't touched."));
}

// Each row puts one action between two presses of Clear. Only an undisturbed second press may
// empty the shelf.
void FileShelfPaperModelTest::clearTakesTwoPresses_data()
{
    QTest::addColumn<QString>("between"); // what happens between the presses
    QTest::addColumn<bool>("cleared");

    QTest::newRow("nothing") << "" << true;
    QTest::newRow("a row selected") << "select" << false;
    QTest::newRow("an arrow key") << "arrow" << false;
    QTest::newRow("a file added") << "add" << false;
    QTest::newRow("the paper shown again") << "show" << false;
    QTest::newRow("an entry removed") << "remove" << false;
    QTest::newRow("shown in the file manager") << "reveal" << false;
}

void FileShelfPaperModelTest::clearTakesTwoPresses()
{
    QFETCH(QString, between);
    QFETCH(bool, cleared);

    shelve({"a", "b", "c"});
    // The first press arms the clear and must leave the three entries alone.
    settle([&](auto done) { model_->clearShelf(done); });
    QVERIFY(model_->isConfirmingClear());
    QCOMPARE(f_->names().size(), 3);

    // Each of these actions has to disarm the clear. Otherwise the next press could wipe a shelf
    // the user has since gone back to using.
    if (between == "select")
        model_->select(idOf("b"));
    else if (between == "arrow")
        model_->moveSelection(1);
    else if (between == "add")
        settle([&](auto done) { model_->addFiles({FakeShelfBookmarks::url("d")}, done); });
    else if (between == "show")
        settle([&](auto done) { model_->prepareToShow(done); });
    else if (between == "remove")
        settle([&](auto done) { model_->removeItem(idOf("a"), done); });
    else if (between == "reveal")
        settle([&](auto done) { model_->revealItem(idOf("a"), done); });

    // The same call as before; whether it clears or arms depends on what happened in between.
    settle([&](auto done) { model_->clearShelf(done); });
    if (cleared) {
        QVERIFY(!model_->isConfirmingClear());
        QVERIFY(f_->names().isEmpty());
        QCOMPARE(model_->note(), std::optional<QString>(FileShelfPaperModel::clearedMessage()));
        // The entries are gone, so the selection must not keep the id of one of them.
        QCOMPARE(model_->selectedID(), std::nullopt);
        // Clear on an empty shelf does nothing at all.
        settle([&](auto done) { model_->clearShelf(done); });
        QVERIFY(!model_->isConfirmingClear());
    } else {
        // The press only armed it again.
        QVERIFY(model_->isConfirmingClear());
        // The shelf need not hold three entries here, as one may have been added or removed in
        // between, so only emptiness is checked.
        QVERIFY(!f_->names().isEmpty());
    }
}

void FileShelfPaperModelTest::selectionAfterRemoval_data()
{
    QTest::addColumn<QStringList>("shelf");
    QTest::addColumn<QString>("selected"); // empty: none
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("after");    // empty: none

    const QStringList abc{"A", "B", "C"};
    // The entry that moves up into the gap is selected: without B, C takes its place.
    QTest::newRow("middle, selected") << abc << "B" << "B" << "C";
    // Nothing follows the last entry, so the selection steps back to B.
    QTest::newRow("last, selected") << abc << "C" << "C" << "B";
    QTest::newRow("another one") << abc << "C" << "A" << "C";
    // Without a selection the first entry counts as the current one, so removing A acts like
    // removing a selected A and moves on to B.
    QTest::newRow("nothing selected") << abc << "" << "A" << "B";
    QTest::newRow("the only one") << QStringList{"A"} << "A" << "A" << "";
}

void FileShelfPaperModelTest::selectionAfterRemoval()
{
    QFETCH(QStringList, shelf);
    QFETCH(QString, selected);
    QFETCH(QString, removed);
    QFETCH(QString, after);

    shelve(shelf);
    if (!selected.isEmpty())
        model_->select(idOf(selected));
    settle([&](auto done) { model_->removeItem(idOf(removed), done); });
    if (after.isEmpty())
        QCOMPARE(model_->selectedID(), std::nullopt);
    else
        QCOMPARE(model_->selectedID(), std::optional<QUuid>(idOf(after)));
    // Taking an entry off is visible in the list itself, so it leaves no sentence behind.
    QCOMPARE(model_->note(), std::nullopt);
}

void FileShelfPaperModelTest::arrowsWrap_data()
{
    QTest::addColumn<QString>("selected"); // "stale": an id no longer there
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("after");

    QTest::newRow("up from the first") << "A" << -1 << "C";
    QTest::newRow("down from the last") << "C" << 1 << "A";
    QTest::newRow("down in the middle") << "A" << 1 << "B";
    // A stale id falls back to the first entry, A, so one step down lands on B and not on A.
    QTest::newRow("down from a stale selection") << "stale" << 1 << "B";
}

void FileShelfPaperModelTest::arrowsWrap()
{
    QFETCH(QString, selected);
    QFETCH(int, step);
    QFETCH(QString, after);

    shelve({"A", "B", "C"});
    // A newly made random id stands for an entry that has since left the shelf.
    model_->select(selected == "stale" ? QUuid::createUuid() : idOf(selected));
    // Checks the starting point first, so that a wrong end can be blamed on the step and not on
    // the selection.
    QCOMPARE(model_->selectedItem()->name, selected == "stale" ? QStringLiteral("A") : selected);
    model_->moveSelection(step);
    QCOMPARE(model_->selectedItem()->name, after);
}

void FileShelfPaperModelTest::addingSelectsAndSays()
{
    shelve({"A"});
    FileShelfAddResult added;
    settle([&](auto done) {
        model_->addFiles({FakeShelfBookmarks::url("x"), FakeShelfBookmarks::url("y"), FakeShelfBookmarks::url("z")},
                         [&, done](FileShelfAddResult r) {
                             added = r;
                             done();
                         });
    });
    // Of several added files the last one ends up selected.
    QCOMPARE(model_->selectedItem()->name, QStringLiteral("z"));
    QCOMPARE(model_->note(), std::optional<QString>("Added 3 items."));

    // Only a duplicate: the selection stays.
    model_->select(idOf("x"));
    settle([&](auto done) { model_->addFiles({FakeShelfBookmarks::url("A")}, done); });
    // Adding moves the selection only when something was really added.
    QCOMPARE(model_->selectedItem()->name, QStringLiteral("x"));
    QCOMPARE(model_->note(), std::optional<QString>("1 was already here."));

    // Nothing asked: an empty note, not none.
    settle([&](auto done) { model_->addFiles({}, done); });
    // An empty sentence is still a note. It differs from having no note, which is what opening the
    // paper leaves.
    QCOMPARE(model_->note(), std::optional<QString>(QString()));
}

void FileShelfPaperModelTest::picksOnlyWhenThereIsRoom_data()
{
    QTest::addColumn<int>("onShelf"); // −1: not loaded
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("note");

    QTest::newRow("room") << 3 << false << 1 << "Added \u201Cpicked\u201D.";
    // Cancelling must not touch the note: the text set beforehand has to survive.
    QTest::newRow("room, cancelled") << 3 << true << 1 << "<unchanged>";
    // The last free place: 49 entries still allow the picker, and the added file makes 50.
    QTest::newRow("one place left") << 49 << false << 1 << "Added \u201Cpicked\u201D.";
    // A full shelf explains itself without opening a dialog whose choice could not be used.
    QTest::newRow("full") << 50 << false << 0 << shelfCannotAddMessage(true);
    QTest::newRow("not loaded") << -1 << false << 0 << shelfCannotAddMessage(false);
}

void FileShelfPaperModelTest::picksOnlyWhenThereIsRoom()
{
    QFETCH(int, onShelf);
    QFETCH(bool, cancel);
    QFETCH(int, asked);
    QFETCH(QString, note);

    // With −1 the shelf is never loaded, which is a different state from a loaded shelf with no
    // entries.
    if (onShelf >= 0) {
        QStringList names;
        for (int n = 0; n < onShelf; ++n)
            names << QStringLiteral("s%1").arg(n);
        shelve(names);
    }
    model_->setNote(QStringLiteral("<unchanged>"));
    // Left alone, the answer is the empty list of the new picker, which means cancelled.
    if (!cancel)
        picker_->answer = {FakeShelfBookmarks::url("picked")};
    settle([&](auto done) { model_->chooseFilesToAdd(done); });
    QCOMPARE(picker_->asked, asked);
    QCOMPARE(model_->note(), std::optional<QString>(note));
    // Room is left while the final count is below 50: 3 + 1 = 4 gives true, 49 + 1 = 50 and 50 + 0
    // give false. A shelf that is not loaded never has room.
    QCOMPARE(model_->canAdd(), onShelf >= 0 && onShelf + (asked && !cancel ? 1 : 0) < 50);
}

void FileShelfPaperModelTest::marksMissingFiles()
{
    shelve({"A", "B", "C"});
    // The file goes missing behind the shelf's back; its entry stays and has to be marked instead.
    f_->bookmarks->remove("B");
    settle([&](auto done) { model_->prepareToShow(done); });
    QCOMPARE(model_->unavailableIDs(), QSet<QUuid>{idOf("B")});
    QCOMPARE(model_->selectedItem()->name, QStringLiteral("A"));

    // Showing a missing file says so and shows nothing.
    bool shown = true;
    settle([&](auto done) {
        model_->revealItem(idOf("B"), [&, done](bool opened) {
            shown = opened;
            done();
        });
    });
    QVERIFY(!shown);
    QVERIFY(revealed_.isEmpty());
    QCOMPARE(model_->note(), std::optional<QString>(FileShelfPaperModel::cannotOpenMessage("B")));

    // Showing one that is there.
    settle([&](auto done) {
        model_->revealItem(idOf("C"), [&, done](bool opened) {
            shown = opened;
            done();
        });
    });
    QVERIFY(shown);
    QCOMPARE(revealed_, QList<QList<QUrl>>{{FakeShelfBookmarks::url("C")}});
    // The access taken for showing the file must be given back by the time the completion has run.
    QCOMPARE(f_->bookmarks->accessCount(), 0);

    // One that is there but nothing shows: said so, and not marked missing.
    revealShows_ = false;
    settle([&](auto done) {
        model_->revealItem(idOf("C"), [&, done](bool opened) {
            shown = opened;
            done();
        });
    });
    QVERIFY(!shown);
    QCOMPARE(model_->note(), std::optional<QString>(FileShelfPaperModel::cannotShowMessage("C")));
    // The file manager failed here, not the file, so the entry must stay usable.
    QVERIFY(!model_->unavailableIDs().contains(idOf("C")));
    // Access is released on the failing path as well.
    QCOMPARE(f_->bookmarks->accessCount(), 0);

    // A stale id: false, and nothing changes.
    settle([&](auto done) {
        model_->revealItem(QUuid::createUuid(), [&, done](bool opened) {
            shown = opened;
            done();
        });
    });
    QVERIFY(!shown);

    // The file came back: the next look clears the mark.
    f_->bookmarks->restore("B");
    settle([&](auto done) { model_->refreshAvailability(done); });
    // Looking again works the marks out afresh, so a file that returns loses its mark without any
    // action on its entry.
    QCOMPARE(model_->unavailableIDs(), QSet<QUuid>());
    // Removal drops a mark.
    f_->bookmarks->remove("C");
    settle([&](auto done) { model_->refreshAvailability(done); });
    QCOMPARE(model_->unavailableIDs(), QSet<QUuid>{idOf("C")});
    settle([&](auto done) { model_->removeItem(idOf("C"), done); });
    // A mark left behind would refer to an id that is no longer on the shelf.
    QCOMPARE(model_->unavailableIDs(), QSet<QUuid>());
    // Opening the paper clears the message.
    settle([&](auto done) { model_->prepareToShow(done); });
    QCOMPARE(model_->note(), std::nullopt);
}

void FileShelfPaperModelTest::dragHoldsAccessUntilTheDropEnds()
{
    shelve({"A", "B"});
    std::function<void()> endDrag;
    QUrl dragged;
    std::optional<bool> outcome;
    // Two callbacks are passed: the first starts the drag and receives the URL and a function to
    // call when the drop ends, the second receives the final outcome.
    model_->dragItemOut(
        idOf("B"),
        [&](const QUrl& url, std::function<void()> ended) {
            dragged = url;
            // Keeping this function without calling it holds the drag open, so the state in the
            // middle can be checked.
            endDrag = std::move(ended);
        },
        [&](bool opened) { outcome = opened; });
    QTRY_VERIFY(endDrag != nullptr);
    QCOMPARE(dragged, FakeShelfBookmarks::url("B"));
    // The receiver may read the file until the drop is over, so access has to stay open for that
    // long.
    QCOMPARE(f_->bookmarks->accessCount(), 1);
    // No outcome may be reported while the drag is still running.
    QVERIFY(!outcome);
    endDrag();
    // Ending the drag reports success and releases the access within the call itself, so nothing
    // is waited for.
    QCOMPARE(outcome, std::optional<bool>(true));
    QCOMPARE(f_->bookmarks->accessCount(), 0);

    // A missing file starts no drag and is marked.
    f_->bookmarks->remove("A");
    bool started = false;
    outcome.reset();
    model_->dragItemOut(
        idOf("A"), [&](const QUrl&, std::function<void()>) { started = true; }, [&](bool opened) { outcome = opened; });
    // Waits for an outcome of either kind; its value is checked next.
    QTRY_VERIFY(outcome.has_value());
    QVERIFY(!*outcome);
    QVERIFY(!started);
    QVERIFY(model_->unavailableIDs().contains(idOf("A")));
}

void FileShelfPaperModelTest::saveFailureReplacesTheSentences()
{
    shelve({"A", "B"});
    // A plain file takes the place of the shelf's folder, so nothing can be created below that
    // path and saving fails whatever rights the user has.
    QVERIFY(QDir(f_->folder()).removeRecursively());
    QFile blocker(f_->folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const std::optional<QString> problem(FileShelfService::saveFailedProblem());
    settle([&](auto done) { model_->addFiles({FakeShelfBookmarks::url("C")}, done); });
    // The warning about saving must win over the usual "Added" sentence, as the user would
    // otherwise believe the change was kept.
    QCOMPARE(model_->note(), problem);
    settle([&](auto done) { model_->removeItem(idOf("A"), done); });
    QCOMPARE(model_->note(), problem);
    // Two presses, since the first one only arms the clear.
    settle([&](auto done) { model_->clearShelf(done); });
    settle([&](auto done) { model_->clearShelf(done); });
    QCOMPARE(model_->note(), problem);
    QVERIFY(f_->names().isEmpty());
}

// The model needs an event loop but no widgets, so these tests run without a display.
QTEST_GUILESS_MAIN(FileShelfPaperModelTest)
#include "tst_file_shelf_paper_model.moc"
