/*
 * Reads and writes the notes through one SQLite connection, which queued jobs use on a single
 * worker, one at a time. A load drops the current connection, opens and checks the file, then
 * reads the notes and the selection; a save needs the connection that a load left behind. Inside,
 * errors travel as exceptions, and loadNow() and saveNow() turn them into failure results. A
 * failure that means damage sends the load into recovery, which renames the file, reads what it
 * can from the copy and saves those notes into a new database.
 */
#include "quicknotes/quick_notes_store.h"

#include "clipboard/sqlite_database.h"
#include "platform/app_paths.h"
#include "platform/logging.h"
#include "platform/private_files.h"
#include "platform/serial_executor.h"
#include "platform/stored_values.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace pindle {

namespace {

using Value = SQLiteDatabase::Value;
using SqlFailure = SQLiteDatabase::Failure;
using Failure = QuickNotesStoreFailure;

// SQLite's own result codes: the first two are compared with what step() returns, the last two
// with the code a failure carries.
constexpr int sqliteRow = 100;
constexpr int sqliteDone = 101;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

// The version number is set in the same script as the tables, so one transaction commits both, and
// a file this script has marked as version 1 has its tables too.
const QString creationScript = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS notes (\n"
    "    id TEXT PRIMARY KEY,\n"
    "    title TEXT NOT NULL,\n"
    "    body TEXT NOT NULL,\n"
    "    pinned INTEGER NOT NULL DEFAULT 0,\n"
    "    created_at REAL NOT NULL,\n"
    "    modified_at REAL NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);\n"
    "PRAGMA user_version = 1;");
// noteFromRow() reads these columns by position, so the order here and the indexes there must
// change together.
const QString readNotesSql = QStringLiteral("SELECT id, title, body, pinned, created_at, modified_at FROM notes");
const QString readSelectionSql = QStringLiteral("SELECT value FROM meta WHERE key = 'selected'");
// The placeholders are bound by position in applyChanges(). OR REPLACE lets one statement serve
// new and changed notes alike, with the id deciding which row is replaced.
const QString writeNoteSql = QStringLiteral(
    "INSERT OR REPLACE INTO notes (id, title, body, pinned, created_at, modified_at)\nVALUES (?, ?, ?, ?, ?, ?)");
const QString deleteNoteSql = QStringLiteral("DELETE FROM notes WHERE id = ?");
const QString writeSelectionSql = QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('selected', ?)");

const QString cantCreateFolder = QStringLiteral("Can't create the notes folder.");
const QString cantMoveAside = QStringLiteral("Can't move the damaged notes aside.");
const QString cantSave = QStringLiteral("Can't save your notes.");

// One row of the notes table, or none when its id is missing or not a UUID.
std::optional<QuickNote> noteFromRow(const SQLiteDatabase::Statement& row)
{
    const std::optional<QString> idText = row.text(0);
    if (!idText)
        return std::nullopt;
    const std::optional<QUuid> id = StoredValues::uuidFromText(*idText);
    if (!id)
        return std::nullopt;
    QuickNote note;
    note.id = *id;
    note.title = row.text(1).value_or(QString());
    note.body = row.text(2).value_or(QString());
    note.isPinned = row.integer(3) != 0;
    note.createdAt = StoredValues::dateFromReferenceSeconds(row.real(4));
    note.modifiedAt = StoredValues::dateFromReferenceSeconds(row.real(5));
    return note;
}

QList<QuickNote> readNotes(SQLiteDatabase& database)
{
    SQLiteDatabase::Statement statement = database.prepare(readNotesSql);
    QList<QuickNote> notes;
    for (;;) {
        const int result = statement.step();
        if (result == sqliteDone)
            break;
        // Anything but a row or the end fails the whole read, so a partial list is not passed off
        // as a complete one.
        if (result != sqliteRow)
            throw SqlFailure{result, database.errorMessage()};
        // A row without a usable id is skipped rather than failing the load; it stays in the
        // table.
        if (std::optional<QuickNote> note = noteFromRow(statement))
            notes << std::move(*note);
    }
    return notes;
}

std::optional<QUuid> readSelectedID(SQLiteDatabase& database)
{
    SQLiteDatabase::Statement statement = database.prepare(readSelectionSql);
    const int result = statement.step();
    // No row is a normal answer: creating the tables adds none, and the first save writes it.
    if (result == sqliteDone)
        return std::nullopt;
    if (result != sqliteRow)
        throw SqlFailure{result, database.errorMessage()};
    const std::optional<QString> text = statement.text(0);
    return text ? StoredValues::uuidFromText(*text) : std::nullopt;
}

// Steps a write until it yields no more rows; it must end with done.
void runToDone(SQLiteDatabase::Statement& statement)
{
    int result = statement.step();
    while (result == sqliteRow)
        result = statement.step();
    if (result != sqliteDone)
        throw SqlFailure{result, statement.database()->errorMessage()};
}

bool isDamage(const SqlFailure& failure)
{
    // Extended SQLite codes keep the primary code in their low eight bits: 267 & 0xff is 11, so
    // that variant counts as corruption too.
    const int primary = failure.code & 0xff;
    return primary == sqliteCorrupt || primary == sqliteNotADatabase;
}

bool moveFile(const QString& from, const QString& to)
{
    // rename() would silently replace an existing target, so a taken name is refused here. A
    // missing source also gives false, which matters for the main file and is ignored for the
    // journals.
    if (!QFileInfo::exists(from) || QFileInfo::exists(to))
        return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

const QString QuickNotesStore::fileName = QStringLiteral("notes.sqlite");

QuickNotesStore::QuickNotesStore(QString directory)
    : directory_(std::move(directory))
    , unixTime_([] { return QDateTime::currentSecsSinceEpoch(); })
    , executor_(std::make_unique<SerialExecutor>("pindle-notes"))
{
}

QuickNotesStore::~QuickNotesStore()
{
    // The worker stops first: no job may outlive the connection it uses.
    executor_.reset();
}

QString QuickNotesStore::defaultDirectory()
{
    // Empty when there is no private place: the store then refuses to open.
    const QString base = AppPaths::privateDataFolder();
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("QuickNotes"));
}

bool QuickNotesStore::drain(std::chrono::steady_clock::time_point deadline)
{
    return executor_->drain(deadline);
}

QString QuickNotesStore::databasePath() const
{
    return QDir(directory_).filePath(fileName);
}

void QuickNotesStore::load(QObject* context, std::function<void(LoadResult)> done)
{
    executor_->submit<LoadResult>(context, [this] { return loadNow(); }, std::move(done));
}

void QuickNotesStore::save(Changes changes, QObject* context, std::function<void(SaveResult)> done)
{
    // The batch is moved into the job, so the caller can go on editing its own notes while the
    // save waits its turn.
    executor_->submit<SaveResult>(
        context, [this, changes = std::move(changes)] { return saveNow(changes); }, std::move(done));
}

void QuickNotesStore::waitForIdle()
{
    executor_->waitForIdle();
}

std::optional<Failure> QuickNotesStore::makeDirectory()
{
    if (!PrivateFiles::ensureFolder(directory_))
        return Failure::storage(cantCreateFolder);
    return std::nullopt;
}

std::shared_ptr<SQLiteDatabase> QuickNotesStore::openDatabase()
{
    // A new file is made private before SQLite writes into it; SQLite gives
    // its journals the same mode.
    const QString path = databasePath();
    if (!QFileInfo::exists(path))
        PrivateFiles::writeAtomically(path, {});
    std::shared_ptr<SQLiteDatabase> database = SQLiteDatabase::open(path);
    // This setting belongs to the connection, not the file, so every open repeats it. With it on,
    // SQLite overwrites deleted content with zeros.
    database->execute(QStringLiteral("PRAGMA secure_delete = ON"));
    {
        // quick_check gives a single "ok" row or rows that describe problems, so the first row
        // decides. A bad answer is thrown with the corrupt code, although step() itself succeeded,
        // so that isDamage() recognises it and the load goes into recovery.
        SQLiteDatabase::Statement check = database->prepare(QStringLiteral("PRAGMA quick_check"));
        const int result = check.step();
        if (result == sqliteRow) {
            if (check.text(0) != QStringLiteral("ok"))
                throw SqlFailure{sqliteCorrupt, QStringLiteral("quick_check failed")};
        } else if (result != sqliteDone) {
            throw SqlFailure{result, database->errorMessage()};
        }
    }
    const qint64 version = database->scalarInt(QStringLiteral("PRAGMA user_version"));
    if (version == 1)
        return database;
    // This is not an SQLite failure, so loadNow() returns it as it is and the file is neither
    // moved aside nor rebuilt.
    if (version >= 2)
        throw Failure::newerSchema(version);
    // An empty new file reports version 0 and arrives here. If the script fails halfway, the
    // rollback takes the version back as well, so the next load tries the creation again.
    database->execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        database->execute(creationScript);
        database->execute(QStringLiteral("COMMIT"));
    } catch (const SqlFailure&) {
        // A failing rollback is swallowed so that the rethrow below still reports the failure that
        // caused it.
        try {
            database->execute(QStringLiteral("ROLLBACK"));
        } catch (const SqlFailure&) {
        }
        throw;
    }
    return database;
}

QuickNotesStore::LoadResult QuickNotesStore::loadNow()
{
    // The old connection goes first. If the load then fails before a new one is kept, saves answer
    // notOpen instead of writing through the earlier connection.
    database_.reset();
    if (std::optional<Failure> failure = makeDirectory())
        return LoadResult::failure(*failure);
    try {
        std::shared_ptr<SQLiteDatabase> database = openDatabase();
        Snapshot snapshot{readNotes(*database), readSelectedID(*database)};
        // The connection is kept only once both reads have succeeded. When one throws, the local
        // pointer is released during unwinding, before recovery starts to rename the file.
        database_ = std::move(database);
        return LoadOutcome{std::move(snapshot), std::nullopt};
    } catch (const SqlFailure& failure) {
        if (isDamage(failure)) {
            qCWarning(lcLaunch).noquote() << "The notes in" << directory_ << "are damaged:" << failure.description();
            return recoverFromCorruption();
        }
        return LoadResult::failure(Failure::storage(failure.description()));
    } catch (const Failure& failure) {
        return LoadResult::failure(failure);
    } catch (const std::exception& error) {
        return LoadResult::failure(Failure::storage(QString::fromLocal8Bit(error.what())));
    }
}

// The order matters here: the damaged file must give up its name before openDatabase() can create
// a new one there, and the notes are then read from the renamed copy. The selection is not carried
// over, so the result has none.
QuickNotesStore::LoadResult QuickNotesStore::recoverFromCorruption()
{
    // A second rebuild within the same second takes the next free name
    // rather than failing the whole run.
    const QDir folder(directory_);
    const QString stamp = QString::number(unixTime_());
    const QString base = QStringLiteral("notes.damaged-") + stamp;
    QString copy = folder.filePath(base + QStringLiteral(".sqlite"));
    // With a clock of 1700000000 the names tried are "notes.damaged-1700000000.sqlite", then
    // "notes.damaged-1700000000-2.sqlite", up to "-999". If that one is taken too, moveFile()
    // refuses and the load fails with the original still in place.
    for (int n = 2; QFileInfo::exists(copy) && n < 1000; ++n)
        copy = folder.filePath(base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".sqlite"));
    const QString original = databasePath();
    if (!moveFile(original, copy))
        return LoadResult::failure(Failure::storage(cantMoveAside));
    // SQLite finds a journal by the database's name plus a suffix. Moving them along keeps them
    // with the copy, where they may hold needed pages, and away from the new database.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        moveFile(original + QLatin1String(suffix), copy + QLatin1String(suffix));

    const QList<QuickNote> notes = readDamagedNotes(copy);
    try {
        database_ = openDatabase();
        // With no notes read there is nothing to save. Otherwise a failed save fails the load, and
        // the renamed copy remains on disk.
        if (!notes.isEmpty()) {
            const SaveResult saved = saveNow(Changes{notes, {}, std::nullopt});
            if (!saved)
                return LoadResult::failure(saved.error());
        }
    } catch (const SqlFailure& failure) {
        return LoadResult::failure(Failure::storage(failure.description()));
    } catch (const Failure& failure) {
        return LoadResult::failure(failure);
    }
    return LoadOutcome{Snapshot{notes, std::nullopt}, copy};
}

// Unlike readNotes(), this keeps what it has when a step fails: any code but a row just ends the
// loop. It opens the file directly because the check in openDatabase() would reject a damaged one
// again.
QList<QuickNote> QuickNotesStore::readDamagedNotes(const QString& path)
{
    QList<QuickNote> notes;
    try {
        std::shared_ptr<SQLiteDatabase> database = SQLiteDatabase::open(path);
        SQLiteDatabase::Statement statement = database->prepare(readNotesSql);
        while (statement.step() == sqliteRow) {
            if (std::optional<QuickNote> note = noteFromRow(statement))
                notes << std::move(*note);
        }
    } catch (const SqlFailure&) {
        // What was read before the failure is what there is.
    }
    return notes;
}

// Runs inside the transaction begun by saveNow(), which has already checked that database_ is set.
// Upserts go before deletions, so an id found in both ends up deleted. The first failure throws,
// and undoing the earlier rows is left to the caller's rollback.
void QuickNotesStore::applyChanges(const Changes& changes)
{
    SQLiteDatabase& database = *database_;
    SQLiteDatabase::Statement write = database.prepare(writeNoteSql);
    for (const QuickNote& note : changes.upserts) {
        write.bind({StoredValues::uuidText(note.id), note.title, note.body, qint64(note.isPinned ? 1 : 0),
                    StoredValues::referenceSeconds(note.createdAt), StoredValues::referenceSeconds(note.modifiedAt)});
        runToDone(write);
    }
    SQLiteDatabase::Statement remove = database.prepare(deleteNoteSql);
    for (const QUuid& id : changes.deletions) {
        remove.bind({StoredValues::uuidText(id)});
        runToDone(remove);
    }
    // Written even when nothing is selected, so that an earlier selection does not survive the
    // save that cleared it.
    SQLiteDatabase::Statement select = database.prepare(writeSelectionSql);
    select.bind({changes.selectedID ? Value(StoredValues::uuidText(*changes.selectedID)) : Value()});
    runToDone(select);
}

QuickNotesStore::SaveResult QuickNotesStore::saveNow(const Changes& changes)
{
    if (!database_)
        return SaveResult::failure(Failure::notOpen());
    try {
        // IMMEDIATE asks for the write lock at the start, so a lock held elsewhere shows up here,
        // before any change is made and with nothing to roll back.
        database_->execute(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const SqlFailure& failure) {
        qCWarning(lcLaunch).noquote() << "Couldn't save notes:" << failure.description();
        return SaveResult::failure(Failure::storage(cantSave));
    }
    try {
        applyChanges(changes);
        // A failing COMMIT takes the same way out as a failing statement: the whole batch is
        // rolled back.
        database_->execute(QStringLiteral("COMMIT"));
    } catch (const SqlFailure& failure) {
        qCWarning(lcLaunch).noquote() << "Couldn't save notes:" << failure.description();
        try {
            database_->execute(QStringLiteral("ROLLBACK"));
        } catch (const SqlFailure&) {
        }
        return SaveResult::failure(Failure::storage(cantSave));
    }
    // Reached only after the commit, so failed saves are not counted; the save made during a
    // recovery is.
    ++writeCount_;
    return {};
}

} // namespace pindle
