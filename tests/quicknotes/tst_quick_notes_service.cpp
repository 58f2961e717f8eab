/*
 * Drives the notes service, and the paper model on top of it, against a real SQLite store while a
 * fake scheduler supplies the clock and the timers. A typical test edits through the service,
 * moves virtual time forward, lets the store's worker finish and then reopens the database through
 * a second store to compare the disk with what the service holds. Edits reach the store in timed
 * batches, so the order of edit, advance and check matters. Tests of a load that fails or repairs
 * the file build the service by hand, because the shared fixture has already loaded by the time
 * its constructor returns.
 */
#include "clipboard/sqlite_database.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_service.h"
#include "support/fake_scheduler.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;

namespace {

// A service over a real store in a temporary folder, on virtual time.
struct Fixture
{
    // Members are destroyed in reverse order: the service goes first, then the scheduler it was
    // given, and the folder is removed last.
    QTemporaryDir folder;
    FakeScheduler scheduler;
    std::unique_ptr<QuickNotesService> service;

    Fixture()
    {
        // The 500 ms is the interval at which pending edits are written; the waits of 600 ms and 1
        // s in the tests are chosen to pass it.
        service = std::make_unique<QuickNotesService>(std::make_unique<QuickNotesStore>(folder.path()),
                                                      scheduler.wallClock(), scheduler, 500ms);
        load();
    }

    void load()
    {
        bool loaded = false;
        // The answer arrives through the event loop, which QTRY_VERIFY keeps running while it
        // waits.
        service->load([&] { loaded = true; });
        QTRY_VERIFY(loaded);
    }

    // Lets the store finish what it was given and hands the answers back.
    void settle()
    {
        // One round waits for the worker and then delivers the answers queued for this thread. An
        // answer may itself give the store more to do, which a later round picks up.
        for (int i = 0; i < 5; ++i) {
            service->store().waitForIdle();
            QCoreApplication::processEvents();
        }
    }

    void advance(std::chrono::milliseconds by)
    {
        // Time moves first, so that timers that fall due hand their writes to the store before
        // settle() waits for them. settle() alone moves no virtual time.
        scheduler.advance(by);
        settle();
    }

    // Counts successful writes only: a refused save leaves the number as it was.
    qint64 writes() const { return service->store().writeCount(); }

    // Reads through a store of its own, so the answer comes from the file and not from the memory
    // of the service. The load must succeed, since its result is dereferenced unchecked.
    QuickNotesStore::Snapshot onDisk() const
    {
        QuickNotesStore reader(folder.path());
        return reader.loadNow()->snapshot;
    }

    // Another writer makes every insert fail while the table "broken" exists.
    void breakWrites(bool broken)
    {
        // A trigger is part of the database's schema, so one made over this second connection also
        // stops the inserts of the service's own.
        auto database = SQLiteDatabase::open(service->store().databasePath());
        if (broken)
            database->execute(QStringLiteral(
                "CREATE TABLE broken (x); INSERT INTO broken VALUES (1); CREATE TRIGGER refuse BEFORE INSERT ON notes "
                "WHEN EXISTS (SELECT 1 FROM broken) BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        else
            database->execute(QStringLiteral("DROP TRIGGER refuse; DROP TABLE broken;"));
    }

    // Makes a note that counts as touched: the title is what gets it saved, and keeps the next
    // newNote() from dropping it. The service must be ready, or newNote() gives nothing to
    // dereference.
    QUuid typedNote(const QString& title)
    {
        const QUuid id = service->newNote()->id;
        service->setTitle(id, title);
        return id;
    }
};

QStringList titles(const QList<QuickNote>& notes)
{
    QStringList result;
    for (const QuickNote& note : notes)
        result << note.title;
    return result;
}

} // namespace

// Qt Test runs the private slots in order of declaration and feeds a slot from the one of the same
// name ending in _data. The slots share no state; each builds the objects it needs.
class QuickNotesServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typingIsSavedTwiceASecondNotDebounced();
    void untouchedNotesAreNeverWritten();
    void orderIsPinnedThenRecentThenId();
    void aFailedWriteIsCarriedByTheNext();
    void deletingWritesTheRowAndTheClearedSelection();
    void searchFoldsCaseAccentsAndWidth_data();
    void searchFoldsCaseAccentsAndWidth();
    void aFailedLoadLeavesTheServiceEmpty_data();
    void aFailedLoadLeavesTheServiceEmpty();
    void aDamagedFileIsRebuiltWithANotice();
    void paperModelSteps();
    void paperDeleteSelectsTheNeighbour_data();
    void paperDeleteSelectsTheNeighbour();
    void displayTitleAndPreview_data();
    void displayTitleAndPreview();
};

void QuickNotesServiceTest::typingIsSavedTwiceASecondNotDebounced()
{
    Fixture f;
    const QUuid id = f.service->newNote()->id;
    QString text;
    QList<qint64> writesAt;
    // Twenty keys, 100 ms apart. A timer restarted by each key would not fire once in these two
    // seconds, while a running interval fires at ticks 4, 9, 14 and 19, which (tick + 1) * 100
    // turns into 500, 1000, 1500 and 2000.
    for (int tick = 0; tick < 20; ++tick) {
        text += QLatin1Char('a');
        f.service->setBody(id, text);
        const qint64 before = f.writes();
        f.advance(100ms);
        if (f.writes() > before)
            writesAt << (tick + 1) * 100;
    }
    // The first write half a second after the first key, then every half
    // second while typing goes on: not one write after the typing stops.
    QCOMPARE(writesAt, (QList<qint64>{500, 1000, 1500, 2000}));
    // The last key is typed at 1900 ms, so the write at 2000 ms already carries all twenty
    // letters.
    QCOMPARE(f.onDisk().notes.first().body, text);

    // The same text again is no change: nothing scheduled.
    f.service->setBody(id, text);
    QVERIFY(!f.service->hasPendingSave());
}

void QuickNotesServiceTest::untouchedNotesAreNeverWritten()
{
    Fixture f;
    const QUuid first = f.service->newNote()->id;
    const QUuid second = f.service->newNote()->id;
    QCOMPARE(f.service->notes().size(), 1); // the first one went
    QCOMPARE(f.service->selectedID(), std::optional<QUuid>(second));
    // A full second is well past the save interval, so an empty table means the note was held
    // back, not that its turn had yet to come.
    f.advance(1s);
    QVERIFY(f.onDisk().notes.isEmpty());
    Q_UNUSED(first);

    // Deleting an untouched note leaves no deletion; only the selection goes.
    f.service->deleteNote(second);
    f.settle();
    QVERIFY(!f.service->selectedID());
    QVERIFY(f.onDisk().notes.isEmpty());

    // Leaving keeps what was typed and drops the empty one.
    const QUuid typed = f.typedNote(QStringLiteral("Kept"));
    f.service->newNote();
    f.service->discardUntouchedNotes(std::nullopt);
    bool written = false;
    // No virtual time passes from here on: saveNow() has to hand over the pending title itself,
    // without the interval.
    f.service->saveNow([&] { written = true; });
    f.settle();
    QVERIFY(written);
    QCOMPARE(titles(f.onDisk().notes), QStringList{"Kept"});
    // The selection was on the empty note, so it is cleared with it and does not fall back to the
    // note that was kept.
    QCOMPARE(f.onDisk().selectedID, std::nullopt);
    Q_UNUSED(typed);
}

void QuickNotesServiceTest::orderIsPinnedThenRecentThenId()
{
    Fixture f;
    const QUuid older = f.typedNote(QStringLiteral("older"));
    // The second between the notes gives them different modification times; otherwise their order
    // would rest on random ids.
    f.advance(1s);
    const QUuid newer = f.typedNote(QStringLiteral("newer"));
    f.advance(1s);
    QCOMPARE(titles(f.service->notes()), (QStringList{"newer", "older"}));

    // Pinning is no edit. Were the time to change, a note pinned and unpinned again would jump
    // above notes edited after it.
    const QDateTime modified = f.service->note(older)->modifiedAt;
    f.service->setPinned(true, older);
    f.settle();
    QCOMPARE(titles(f.service->notes()), (QStringList{"older", "newer"}));
    QCOMPARE(f.service->note(older)->modifiedAt, modified);
    // Only settle() ran since the pin was set, so the pin was written at once and not at the next
    // interval. contains() compares the whole note, not just its id.
    QVERIFY(f.onDisk().notes.contains(*f.service->note(older)));

    // A new note goes below the pinned ones and above the older unpinned.
    f.service->newNote();
    QCOMPARE(titles(f.service->notes()), (QStringList{"older", "", "newer"}));

    // Equal times and pins fall back to the id text.
    QuickNote a{QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000A}")), {}, {}, false, {}, {}};
    // The copy has the same pin and the same unset dates, so only the last digit of the id is left
    // to decide, A before B. Asking both ways round shows that the order is strict, as sorting
    // requires.
    QuickNote b = a;
    b.id = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000B}"));
    QVERIFY(QuickNotesService::sortsBefore(a, b));
    QVERIFY(!QuickNotesService::sortsBefore(b, a));
    Q_UNUSED(newer);
}

void QuickNotesServiceTest::aFailedWriteIsCarriedByTheNext()
{
    Fixture f;
    const QUuid first = f.typedNote(QStringLiteral("first"));
    f.advance(600ms);
    QCOMPARE(f.writes(), 1);

    f.breakWrites(true);
    // The trigger watches inserts, yet this edit of a saved note is refused too, because the store
    // writes existing notes with an INSERT as well.
    f.service->setTitle(first, QStringLiteral("first, edited"));
    f.advance(600ms);
    QCOMPARE(f.service->storageProblem(), std::optional<QString>(QStringLiteral("Your notes couldn't be saved.")));
    QCOMPARE(f.writes(), 1);

    f.breakWrites(false);
    // Nothing touches the first note again. Its edited title reaches the disk only if the service
    // kept it pending after the failed write.
    const QUuid second = f.typedNote(QStringLiteral("second"));
    f.advance(600ms);
    QCOMPARE(f.writes(), 2); // one write carrying both
    QCOMPARE(f.service->storageProblem(), std::nullopt);
    QCOMPARE(titles(f.onDisk().notes).size(), 2);
    QVERIFY(f.onDisk().notes.contains(*f.service->note(first)));
    QVERIFY(f.onDisk().notes.contains(*f.service->note(second)));
}

void QuickNotesServiceTest::deletingWritesTheRowAndTheClearedSelection()
{
    Fixture f;
    const QUuid id = f.typedNote(QStringLiteral("gone soon"));
    f.advance(600ms);
    QCOMPARE(f.onDisk().selectedID, std::optional<QUuid>(id));
    f.service->deleteNote(id);
    // Without any virtual time passing, the deletion and the cleared selection must both be
    // written at once.
    f.settle();
    QVERIFY(f.onDisk().notes.isEmpty());
    QCOMPARE(f.onDisk().selectedID, std::nullopt);
}

void QuickNotesServiceTest::searchFoldsCaseAccentsAndWidth_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    // The query is trimmed and folded to "cafe". It then meets full-width letters in one body,
    // capitals with an accent in another and an accent in a title. The names stand newest first,
    // the order of the list itself.
    QTest::newRow("cafe with blanks and a line break") << QStringLiteral("  cafe\n")
                                                       << QStringList{"wide", "body", "title café"};
    QTest::newRow("only spaces lists everything") << QStringLiteral("   ")
                                                  << QStringList{"wide", "body", "title café", "other"};
    QTest::newRow("nothing matches") << QStringLiteral("tea") << QStringList{};
}

void QuickNotesServiceTest::searchFoldsCaseAccentsAndWidth()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    Fixture f;
    // This note matches no word searched for; it turns up only when the query is blank and nothing
    // is filtered.
    f.typedNote(QStringLiteral("other"));
    f.advance(1s);
    f.typedNote(QStringLiteral("title café"));
    f.advance(1s);
    const QUuid body = f.typedNote(QStringLiteral("body"));
    f.service->setBody(body, QStringLiteral("The CAFÉ downstairs"));
    f.advance(1s);
    const QUuid wide = f.typedNote(QStringLiteral("wide"));
    f.service->setBody(wide, QStringLiteral("ｃａｆｅ"));
    f.advance(1s);

    QCOMPARE(titles(f.service->matching(query)), found);
    // The free function, given the service's list, must find the same notes in the same order as
    // the member.
    QCOMPARE(titles(quickNotesMatching(f.service->notes(), query)), found);
}

void QuickNotesServiceTest::aFailedLoadLeavesTheServiceEmpty_data()
{
    // Only a key: the test compares it with "newer", and anything else takes the path with the
    // blocked folder.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("problem");
    QTest::newRow("newer version") << "newer" << "Your notes were saved by a newer version of Pindle.";
    QTest::newRow("folder cannot be made") << "folder" << "Your notes can't be opened.";
}

void QuickNotesServiceTest::aDamagedFileIsRebuiltWithANotice()
{
    QTemporaryDir folder;
    QFile damaged(folder.filePath(QStringLiteral("notes.sqlite")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The bytes lack the header every SQLite file begins with, so the file can't be opened as a
    // database.
    damaged.write(QByteArray(4096, 'z'));
    damaged.close();
    FakeScheduler scheduler;
    QuickNotesService service(std::make_unique<QuickNotesStore>(folder.path()), scheduler.wallClock(), scheduler,
                              500ms);
    bool loaded = false;
    service.load([&] { loaded = true; });
    QTRY_VERIFY(loaded);
    QVERIFY(service.isReady());
    QCOMPARE(service.notice(), std::optional<QString>(QStringLiteral(
                                   "Your notes were damaged. I kept a copy of the damaged file and recovered what I "
                                   "could.")));
    // A rebuilt file counts as a successful load: the service is ready and the user gets a notice,
    // not a storage problem.
    QCOMPARE(service.storageProblem(), std::nullopt);
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("notes.damaged-*.sqlite")}).size(), 1);
}

void QuickNotesServiceTest::aFailedLoadLeavesTheServiceEmpty()
{
    QFETCH(QString, damage);
    QFETCH(QString, problem);
    QTemporaryDir home;
    QString folder = home.filePath(QStringLiteral("notes"));
    if (damage == QLatin1String("newer")) {
        // SQLite creates a missing file but not a missing folder.
        QDir().mkpath(folder);
        SQLiteDatabase::open(folder + QStringLiteral("/notes.sqlite"))
            ->execute(QStringLiteral("PRAGMA user_version = 2;"));
    } else {
        QFile file(home.filePath(QStringLiteral("blocker")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The path now runs through a regular file, so no folder can be made there.
        folder = file.fileName() + QStringLiteral("/notes");
    }
    FakeScheduler scheduler;
    QuickNotesService service(std::make_unique<QuickNotesStore>(folder), scheduler.wallClock(), scheduler, 500ms);
    bool loaded = false;
    service.load([&] { loaded = true; });
    QTRY_VERIFY(loaded);
    QVERIFY(!service.isReady());
    QCOMPARE(service.storageProblem(), std::optional<QString>(problem));
    // A service that isn't ready refuses new notes, so no text can be typed that would have
    // nowhere to go. The forced save below likewise writes nothing.
    QCOMPARE(service.newNote(), std::nullopt);
    service.saveNow();
    QCOMPARE(service.store().writeCount(), 0);
}

void QuickNotesServiceTest::paperModelSteps()
{
    Fixture f;
    QuickNotesPaperModel model(*f.service);

    // An empty, ready service opens on one new note; showing again makes no second.
    model.prepareForShow();
    QCOMPARE(f.service->notes().size(), 1);
    model.prepareForShow();
    QCOMPARE(f.service->notes().size(), 1);
    f.service->setTitle(*f.service->selectedID(), QStringLiteral("one"));
    const QUuid one = *f.service->selectedID();

    // Escape by layers: the armed delete, then the search, then nothing.
    model.setQuery(QStringLiteral("  "));
    // Blanks alone filter nothing, but the query isn't empty, so clearing it takes an Escape of
    // its own.
    QCOMPARE(model.visibleNotes().size(), 1);
    model.requestDelete(one);
    QCOMPARE(model.pendingDeleteID(), std::optional<QUuid>(one));
    QVERIFY(model.handleEscape());
    QCOMPARE(model.query(), QStringLiteral("  "));
    QVERIFY(model.handleEscape());
    QCOMPARE(model.query(), QString());
    // The result says whether there was a layer to undo; here none is left.
    QVERIFY(!model.handleEscape());

    // Arming moves between notes; selecting or pinning disarms.
    QVERIFY(model.createNote());
    const QUuid two = *f.service->selectedID();
    f.service->setTitle(two, QStringLiteral("two"));
    model.requestDelete(one);
    // A request for another note only moves the arming. It takes a second request for the same
    // note to delete it.
    model.requestDelete(two);
    QCOMPARE(model.pendingDeleteID(), std::optional<QUuid>(two));
    model.togglePin(one);
    QCOMPARE(model.pendingDeleteID(), std::nullopt);
    f.settle();
    QVERIFY(f.service->note(one)->isPinned);

    // Showing with notes and no selection selects the top (pinned) note,
    // even after a search, which the showing empties.
    f.service->select(std::nullopt);
    model.setQuery(QStringLiteral("two"));
    // Under the search only "two" would be visible. That "one" is selected shows that the query is
    // emptied before the top note is chosen.
    model.prepareForShow();
    QCOMPARE(f.service->selectedID(), std::optional<QUuid>(one));

    // Selecting writes the selection at once.
    model.select(two);
    f.settle();
    QCOMPARE(f.onDisk().selectedID, std::optional<QUuid>(two));

    // Leaving drops an untouched note and writes what is pending.
    model.createNote();
    bool finished = false;
    model.finishSession([&] { finished = true; });
    f.settle();
    QVERIFY(finished);
    QCOMPARE(f.service->notes().size(), 2);
    QCOMPARE(f.onDisk().notes.size(), 2);
}

void QuickNotesServiceTest::paperDeleteSelectsTheNeighbour_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("selected");
    // Rows count from the newest note, so 2 is n2 and the selection moves to n1 just below it. Row
    // 4 is n0, with nothing below, and the selection goes up to n1.
    QTest::newRow("the third of five") << 2 << QString() << "n1";
    QTest::newRow("the last of five") << 4 << QString() << "n1";
    QTest::newRow("the first of five") << 0 << QString() << "n3";
    // Four other notes still exist, but the search hides them, and a hidden note is not selected.
    QTest::newRow("the only visible") << 0 << QStringLiteral("n4") << "";
}

void QuickNotesServiceTest::paperDeleteSelectsTheNeighbour()
{
    QFETCH(int, deleted);
    QFETCH(QString, query);
    QFETCH(QString, selected);
    Fixture f;
    for (int i = 0; i < 5; ++i) {
        f.typedNote(QStringLiteral("n%1").arg(i));
        f.advance(1s);
    }
    // Newest first: n4 n3 n2 n1 n0.
    QuickNotesPaperModel model(*f.service);
    // The query is set before the victim is picked, because the index counts visible notes only.
    model.setQuery(query);
    const QuickNote victim = model.visibleNotes().at(deleted);
    model.select(victim.id);
    model.requestDelete(victim.id);
    QVERIFY(f.service->note(victim.id)); // armed only
    bool done = false;
    // The second request carries out the deletion, and done reports back once it is through.
    model.requestDelete(victim.id, [&] { done = true; });
    f.settle();
    QVERIFY(done);
    QVERIFY(!f.service->note(victim.id));
    const std::optional<QuickNote> now = f.service->selectedNote();
    // An empty title stands for no selection, which is unambiguous because the notes here all have
    // titles.
    QCOMPARE(now ? now->title : QString(), selected);
}

void QuickNotesServiceTest::displayTitleAndPreview_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("displayTitle");
    QTest::addColumn<QString>("preview"); // "-" for none
    QTest::newRow("blanks around a word") << "  word \t" << "" << "word" << "-";
    // Lines of blanks are skipped and the first line with text, trimmed, becomes the title. The
    // preview then starts after that line, so the same text isn't shown twice.
    QTest::newRow("untitled: first body line") << "" << "\n\n  \t  first  \nsecond" << "first" << "second";
    // U+2028, the Unicode line separator, counts as blank space too, so nothing is left to make a
    // title from.
    QTest::newRow("only blanks and breaks") << "" << " \n \u2028 " << "New Note" << "-";
    // With a title of its own the note previews its first body line, and the carriage return
    // before the break must not cling to it.
    QTest::newRow("titled with lines") << "T" << "one\r\ntwo" << "T" << "one";
    QTest::newRow("untitled one line") << "" << "only" << "only" << "-";
    QTest::newRow("titled, empty body") << "T" << "" << "T" << "-";
}

void QuickNotesServiceTest::displayTitleAndPreview()
{
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QString, displayTitle);
    QFETCH(QString, preview);
    QuickNote note;
    note.title = title;
    note.body = body;
    QCOMPARE(note.displayTitle(), displayTitle);
    QCOMPARE(note.previewLine().value_or(QStringLiteral("-")), preview);
}

QTEST_GUILESS_MAIN(QuickNotesServiceTest)
#include "tst_quick_notes_service.moc"
