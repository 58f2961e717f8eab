/*
 * Tests the SQLite notes store without the service: making the file, reading files of other
 * writers, refusing newer ones, rebuilding damaged ones and saving batches whole. Most tests use
 * the direct calls, loadNow() and saveNow(), and the last goes through the worker with callbacks.
 * A store must have loaded successfully before it accepts a save. What reached the disk is checked
 * through a second store or a plain connection to the same file, so that nothing held in memory
 * can pass for stored data.
 */
#include "clipboard/sqlite_database.h"
#include "platform/stored_values.h"
#include "quicknotes/quick_notes_store.h"
#include "support/await_completion.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace pindle;
using Failure = QuickNotesStoreFailure;
using Changes = QuickNotesStore::Changes;

namespace {

// The quarter second makes sure that times carry a fraction, so a store that kept whole seconds
// would fail the comparisons.
const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC).addMSecs(250);

// The number goes into the title, the body and the times, so notes differ and later numbers are
// newer. The id is random, so two calls with the same number give different notes. An empty body
// is replaced by a default text.
QuickNote makeNote(int n, QString body = {})
{
    QuickNote note;
    note.id = QUuid::createUuid();
    note.title = QStringLiteral("Note %1").arg(n);
    note.body = body.isEmpty() ? QStringLiteral("Body of note %1").arg(n) : body;
    note.createdAt = start.addSecs(n);
    note.modifiedAt = start.addSecs(n).addMSecs(125);
    return note;
}

mode_t modeOf(const QString& path)
{
    // Zeroed first, so that a path stat can't find yields mode 0, which matches no expected mode.
    // The mask keeps the permission bits and drops the file type.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // Truncating matters when the new bytes are shorter than the old file, whose tail would
    // otherwise remain.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file the way an older or foreign writer left it.
void prepareFile(const QString& path, const QString& sql)
{
    auto database = SQLiteDatabase::open(path);
    database->execute(sql);
}

// Sorts its own copy, for comparisons where the order in which the store returns rows doesn't
// matter.
QList<QuickNote> sortedByTitle(QList<QuickNote> notes)
{
    std::sort(notes.begin(), notes.end(), [](const QuickNote& a, const QuickNote& b) { return a.title < b.title; });
    return notes;
}

QStringList damagedCopies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("notes.damaged-*.sqlite")}, QDir::Files, QDir::Name);
}

} // namespace

// Each test works in a temporary folder of its own, so none depends on files left by another.
class QuickNotesStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartMakesAPrivateEmptyDatabase();
    void loadsFilesOfEarlierOrForeignWriters_data();
    void loadsFilesOfEarlierOrForeignWriters();
    void aNewerFileIsLeftByteForByte();
    void damagedFilesAreMovedAsideAndRebuilt_data();
    void damagedFilesAreMovedAsideAndRebuilt();
    void twoRebuildsInOneSecondBothSucceed();
    void textAndDatesRoundTrip_data();
    void textAndDatesRoundTrip();
    void savesApplyWholeBatchesOrNothing();
    void failuresBeforeOpening();
    void worksThroughItsWorker();
};

void QuickNotesStoreTest::firstStartMakesAPrivateEmptyDatabase()
{
    QTemporaryDir home;
    // Neither level exists yet, so loading has to make the parent folder as well.
    const QString folder = home.filePath(QStringLiteral("Pindle/QuickNotes"));
    QuickNotesStore store(folder);
    QVERIFY(!QFileInfo::exists(folder)); // construction touches nothing

    const auto result = store.loadNow();
    QVERIFY(result.hasValue());
    QCOMPARE(result->snapshot, QuickNotesStore::Snapshot{});
    QVERIFY(!result->recoveredFromCorruption());
    // Folder and file are open to their owner alone, whatever the umask of the process would have
    // allowed.
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(store.databasePath()), mode_t(0600));

    auto database = SQLiteDatabase::open(store.databasePath());
    QCOMPARE(database->scalarInt(QStringLiteral("PRAGMA user_version")), 1);
    QCOMPARE(database->scalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('notes', 'meta')")),
             2);

    // A save with nothing in it still writes the selection, and counts.
    QVERIFY(store.saveNow(Changes{}).hasValue());
    QCOMPARE(store.writeCount(), 1);
    // No selection is stored as a row with a NULL value, not as a missing row.
    QCOMPARE(database->scalarInt(QStringLiteral("SELECT count(*) FROM meta WHERE key = 'selected' AND value IS NULL")),
             1);
}

void QuickNotesStoreTest::loadsFilesOfEarlierOrForeignWriters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("selected");

    // Each data row starts from these two tables and adds its own contents, as another program
    // might have left them.
    const QString table = QStringLiteral(
        "CREATE TABLE notes (id TEXT PRIMARY KEY, title TEXT NOT NULL, body TEXT NOT NULL, "
        "pinned INTEGER NOT NULL DEFAULT 0, created_at REAL NOT NULL, modified_at REAL NOT NULL);"
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);");
    const QString id = QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const QString row = QStringLiteral("INSERT INTO notes VALUES ('%1', 'Kept', 'b', 0, 1.5, 2.5);").arg(id);

    // Zero is what SQLite reports for a file whose version was never set, so it doesn't prove that
    // the file is new. Tables already there must be kept.
    QTest::newRow("version 0 with tables keeps its rows")
        << table + row + QStringLiteral("PRAGMA user_version = 0;") << QStringList{"Kept"} << false << false;
    QTest::newRow("a negative version counts as new")
        << table + row + QStringLiteral("PRAGMA user_version = -3;") << QStringList{"Kept"} << false << false;
    // Any pin value other than zero reads as pinned.
    QTest::newRow("rows without a UUID are skipped, a pin of 5 is a pin")
        << table + QStringLiteral("INSERT INTO notes VALUES ('not an id', 'Skipped', '', 0, 0, 0);"
                                  "INSERT INTO notes VALUES ('%1', 'Pinned', '', 5, 0, 0);")
                       .arg(id)
        << QStringList{"Pinned"} << true << false;
    // The selection is written in upper case while the row has the id in lower case; UUID text is
    // read in either case.
    QTest::newRow("a selection of a missing note still loads")
        << table + row + QStringLiteral("INSERT INTO meta VALUES ('selected', '%1');").arg(id.toUpper())
        << QStringList{"Kept"} << false << true;
    // X'4BFF' is the letter K and a byte that UTF-8 never uses. The bad byte becomes U+FFFD and
    // the rest of the title survives.
    QTest::newRow("bytes that are not UTF-8 read as replacement characters")
        << table + QStringLiteral("INSERT INTO notes VALUES ('%1', CAST(X'4BFF' AS TEXT), '', 0, 0, 0);").arg(id)
        << QStringList{QStringLiteral("K\uFFFD")} << false << false;
    QTest::newRow("a selection that is no UUID loads as none")
        << table + row + QStringLiteral("INSERT INTO meta VALUES ('selected', 'garbage');") << QStringList{"Kept"}
        << false << false;
}

void QuickNotesStoreTest::loadsFilesOfEarlierOrForeignWriters()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, titles);
    QFETCH(bool, pinned);
    QFETCH(bool, selected);

    QTemporaryDir folder;
    QuickNotesStore store(folder.path());
    // The store knows its path from construction but opens nothing until it loads, so the file can
    // be put in place first.
    prepareFile(store.databasePath(), sql);
    const auto result = store.loadNow();
    QVERIFY(result.hasValue());
    QVERIFY(!result->recoveredFromCorruption());
    QStringList loaded;
    for (const QuickNote& note : result->snapshot.notes)
        loaded << note.title;
    QCOMPARE(loaded, titles);
    // first() has a note to give: the comparison above ends the test on a mismatch, and each data
    // row expects one title.
    QCOMPARE(result->snapshot.notes.first().isPinned, pinned);
    QCOMPARE(result->snapshot.selectedID.has_value(), selected);
    // Loading brings the file to version 1, whether it began at 0, at -3 or without any version.
    QCOMPARE(SQLiteDatabase::open(store.databasePath())->scalarInt(QStringLiteral("PRAGMA user_version")), 1);
}

void QuickNotesStoreTest::aNewerFileIsLeftByteForByte()
{
    QTemporaryDir folder;
    QuickNotesStore store(folder.path());
    // The table doesn't have the columns the store works with, so the version must be checked
    // before the tables are used.
    prepareFile(store.databasePath(), QStringLiteral("CREATE TABLE notes (x); PRAGMA user_version = 2;"));
    const QByteArray before = readAll(store.databasePath());

    const auto result = store.loadNow();
    QVERIFY(!result.hasValue());
    QCOMPARE(result.error(), Failure::newerSchema(2));
    // Comparing bytes also catches a change that no query would show, such as one in the file
    // header.
    QCOMPARE(readAll(store.databasePath()), before);
    QVERIFY(damagedCopies(folder.path()).isEmpty());
    // After a refused load the store stays closed, so a later save can't write into the newer
    // file.
    QCOMPARE(store.saveNow(Changes{}).error(), Failure::notOpen());
}

void QuickNotesStoreTest::damagedFilesAreMovedAsideAndRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("cut short") << "truncated";
    QTest::newRow("reading fails midway") << "midway";
}

void QuickNotesStoreTest::damagedFilesAreMovedAsideAndRebuilt()
{
    QFETCH(QString, damage);
    QTemporaryDir folder;
    QuickNotesStore store(folder.path());
    // The time becomes part of the name of the damaged copy, so a fixed clock lets the test work
    // out the whole path.
    store.setUnixTime([] { return qint64(1772442000); });

    // Forty notes, each body filling about a page, so damage late in the
    // file leaves the early rows readable.
    QList<QuickNote> written;
    QVERIFY(store.loadNow().hasValue());
    for (int i = 0; i < 40; ++i)
        written << makeNote(100 + i, QString(3000, QChar(u'a' + i % 26)));
    // Changes takes the notes to write, the ids to delete and the selection, in that order.
    QVERIFY(store.saveNow(Changes{written, {}, written.first().id}).hasValue());

    QByteArray bytes = readAll(store.databasePath());
    if (damage == QLatin1String("random")) {
        bytes.resize(64 * 1024);
        // Each byte is replaced, the header included, so no row can be recovered.
        for (char& byte : bytes)
            byte = char(QRandomGenerator::global()->generate() & 0xff);
    } else if (damage == QLatin1String("truncated")) {
        // The header and the early pages stay intact, but pages they refer to are gone.
        bytes.truncate(bytes.size() / 2);
    } else {
        // Overwrite the pages of the later rows, after the table's root.
        for (qsizetype i = bytes.size() * 2 / 3; i < bytes.size() - 4096; ++i)
            bytes[i] = char(0xA5);
    }
    // The file changes under a store that has already loaded it, so the next load must open it
    // afresh to notice the damage.
    writeAll(store.databasePath(), bytes);

    const auto result = store.loadNow();
    // The message is built with a test of its own so that error() isn't asked of a result that
    // holds a value.
    QVERIFY2(result.hasValue(), qPrintable(result.hasValue() ? QString() : result.error().text));
    QVERIFY(result->recoveredFromCorruption());
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("notes.damaged-1772442000.sqlite"));
    QCOMPARE(*result->damagedPath, copy);
    QVERIFY(QFileInfo::exists(copy));
    // The first note was selected before the damage. A rebuild drops the selection, whichever
    // notes came back.
    QVERIFY(!result->snapshot.selectedID);

    const QList<QuickNote> recovered = result->snapshot.notes;
    if (damage == QLatin1String("random")) {
        QVERIFY(recovered.isEmpty());
        // The one write is the save made before the damage. A rebuild that recovers no notes adds
        // none.
        QCOMPARE(store.writeCount(), 1); // nothing to write back
    } else if (damage == QLatin1String("midway")) {
        // Some but not all: reading must have stopped partway and kept what it had. The file cut
        // short has no such bound, only the checks below.
        QVERIFY2(!recovered.isEmpty() && recovered.size() < written.size(),
                 qPrintable(QString::number(recovered.size())));
    }
    // Whatever was recovered is exactly what was written, and is in the
    // fresh database.
    for (const QuickNote& note : recovered)
        QVERIFY(written.contains(note));
    QuickNotesStore again(folder.path());
    const auto reloaded = again.loadNow();
    QVERIFY(reloaded.hasValue() && !reloaded->recoveredFromCorruption());
    QCOMPARE(sortedByTitle(reloaded->snapshot.notes), sortedByTitle(recovered));
}

void QuickNotesStoreTest::twoRebuildsInOneSecondBothSucceed()
{
    QTemporaryDir folder;
    QuickNotesStore store(folder.path());
    // With the clock standing still, both rebuilds ask for the same name, and the second must find
    // another instead of replacing the first copy.
    store.setUnixTime([] { return qint64(1772442000); });
    for (int round = 0; round < 2; ++round) {
        writeAll(store.databasePath(), QByteArray(8192, 'x'));
        const auto result = store.loadNow();
        QVERIFY(result.hasValue() && result->recoveredFromCorruption());
    }
    // The copy with "-2" comes first because the names are sorted by character, and a hyphen sorts
    // before a full stop.
    QCOMPARE(damagedCopies(folder.path()),
             (QStringList{"notes.damaged-1772442000-2.sqlite", "notes.damaged-1772442000.sqlite"}));
}

void QuickNotesStoreTest::textAndDatesRoundTrip_data()
{
    QTest::addColumn<QString>("body");
    // The text must be stored by its length; code that stops at the NUL would keep only "before".
    QTest::newRow("a NUL inside") << QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    // This is 5,242,880 characters, each taking two bytes in UTF-8, so the stored text is twice as
    // long as the character count.
    QTest::newRow("5 MB pasted") << QString(5 * 1024 * 1024, QChar(u'é'));
    // The emoji is several code points joined together, and the three kinds of text around it must
    // come back unaltered, with no line break converted.
    QTest::newRow("emoji and line breaks") << QStringLiteral("👩🏽‍💻\r\nline\u2028two");
    QTest::newRow("empty") << QString();
}

void QuickNotesStoreTest::textAndDatesRoundTrip()
{
    QFETCH(QString, body);
    QTemporaryDir folder;
    QuickNotesStore store(folder.path());
    QVERIFY(store.loadNow().hasValue());
    QuickNote note = makeNote(1, QStringLiteral("x"));
    // Set after the note is made, because makeNote() would put its default text in place of an
    // empty body.
    note.body = body;
    note.isPinned = true;
    // The times end in .251 and, for the modification, 1.237 seconds after the hour. Unlike .250
    // these have no exact binary fraction, so reading them back must round to the right
    // millisecond.
    note.createdAt = start.addMSecs(1);
    note.modifiedAt = start.addMSecs(987);
    QVERIFY(store.saveNow(Changes{{note}, {}, note.id}).hasValue());

    QuickNotesStore again(folder.path());
    const auto result = again.loadNow();
    QVERIFY(result.hasValue());
    QCOMPARE(result->snapshot.notes, QList<QuickNote>{note});
    QCOMPARE(result->snapshot.selectedID, std::optional<QUuid>(note.id));
}

void QuickNotesStoreTest::savesApplyWholeBatchesOrNothing()
{
    QTemporaryDir folder;
    QuickNotesStore store(folder.path());
    QVERIFY(store.loadNow().hasValue());
    const QuickNote first = makeNote(1);
    const QuickNote second = makeNote(2);
    QVERIFY(store.saveNow(Changes{{first, second}, {}, first.id}).hasValue());

    // Another writer's trigger makes the middle of the next batch fail.
    prepareFile(store.databasePath(),
                QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.title = 'boom' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    QuickNote edited = first;
    edited.title = QStringLiteral("Edited");
    QuickNote boom = makeNote(3);
    boom.title = QStringLiteral("boom");
    // The note that fails stands second, so the edit before it has already been applied and has to
    // be undone. The deletion and the cleared selection belong to the same batch.
    const auto failed = store.saveNow(Changes{{edited, boom, makeNote(4)}, {second.id}, std::nullopt});
    // The error is the store's own sentence; the trigger's word "refused" isn't passed on.
    QCOMPARE(failed.error(), Failure::storage(QStringLiteral("Can't save your notes.")));
    QCOMPARE(store.writeCount(), 1);

    QuickNotesStore reader(folder.path());
    const auto result = reader.loadNow();
    QVERIFY(result.hasValue());
    // The edit was taken back and the second note is still there, although the batch would have
    // deleted it.
    QCOMPARE(sortedByTitle(result->snapshot.notes), (QList<QuickNote>{first, second}));
    QCOMPARE(result->snapshot.selectedID, std::optional<QUuid>(first.id));

    // The connection stays usable for the next batch.
    QVERIFY(store.saveNow(Changes{{edited}, {second.id}, std::nullopt}).hasValue());
    QuickNotesStore later(folder.path());
    QCOMPARE(later.loadNow()->snapshot.notes, QList<QuickNote>{edited});
}

void QuickNotesStoreTest::failuresBeforeOpening()
{
    QTemporaryDir home;
    // A folder that cannot be made: its parent is a file.
    writeAll(home.filePath(QStringLiteral("Pindle")), "not a folder");
    // Construction succeeds even here, since the folder is first needed when loading.
    QuickNotesStore store(home.filePath(QStringLiteral("Pindle/QuickNotes")));
    QCOMPARE(store.loadNow().error(), Failure::storage(QStringLiteral("Can't create the notes folder.")));
    QCOMPARE(store.saveNow(Changes{}).error(), Failure::notOpen());
}

void QuickNotesStoreTest::worksThroughItsWorker()
{
    QTemporaryDir folder;
    QuickNotesStore store(folder.path());
    // The callback form takes a context object and a completion. awaitCompletion supplies both and
    // returns the result that the completion was given.
    const auto loaded = testing::awaitCompletion<QuickNotesStore::LoadResult>(
        [&](QObject* context, auto done) { store.load(context, done); });
    QVERIFY(loaded.hasValue());
    const QuickNote note = makeNote(7);
    // Sent only after the load has answered, because a store that isn't open refuses to save.
    const auto saved = testing::awaitCompletion<QuickNotesStore::SaveResult>(
        [&](QObject* context, auto done) { store.save(Changes{{note}, {}, note.id}, context, done); });
    QVERIFY(saved.hasValue());
    QCOMPARE(store.writeCount(), 1);
}

QTEST_GUILESS_MAIN(QuickNotesStoreTest)
#include "tst_quick_notes_store.moc"
