#pragma once

#include "platform/result.h"
#include "quicknotes/quick_note.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace pindle {

class SerialExecutor;
class SQLiteDatabase;

// Why loading or saving notes failed.
struct QuickNotesStoreFailure
{
    enum class Kind { newerSchema, storage, notOpen };
    Kind kind = Kind::storage;
    qint64 version = 0; // newerSchema
    QString text;       // storage: a short sentence, or "SQLite error …"

    static QuickNotesStoreFailure newerSchema(qint64 version) { return {Kind::newerSchema, version, {}}; }
    static QuickNotesStoreFailure storage(QString text) { return {Kind::storage, 0, std::move(text)}; }
    static QuickNotesStoreFailure notOpen() { return {Kind::notOpen, 0, {}}; }
    friend bool operator==(const QuickNotesStoreFailure&, const QuickNotesStoreFailure&) = default;
};

// Plain-text notes in "notes.sqlite", in a folder of its own that only this
// store opens. It reads every note and the remembered selection in one go,
// writes each batch of changes in one transaction, refuses a file written by
// a newer version, and moves a damaged file aside ("notes.damaged-<unix
// time>.sqlite", never deleted) before rebuilding the database from the rows
// that could still be read.
//
// Every operation runs on the store's own worker thread, one at a time; the
// caller (on the main thread) gets the result through its completion.
class QuickNotesStore
{
public:
    struct Snapshot
    {
        QList<QuickNote> notes; // in no particular order
        std::optional<QUuid> selectedID;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    struct Changes
    {
        QList<QuickNote> upserts; // written in this order
        QList<QUuid> deletions;
        std::optional<QUuid> selectedID; // written with every save
        friend bool operator==(const Changes&, const Changes&) = default;
    };
    struct LoadOutcome
    {
        Snapshot snapshot;
        // Where the damaged file went, when the database had to be rebuilt.
        std::optional<QString> damagedPath;
        bool recoveredFromCorruption() const { return damagedPath.has_value(); }
        friend bool operator==(const LoadOutcome&, const LoadOutcome&) = default;
    };
    using Failure = QuickNotesStoreFailure;
    using LoadResult = Result<LoadOutcome, Failure>;
    using SaveResult = Result<void, Failure>;

    static const QString fileName; // "notes.sqlite"

    // Touches no file.
    explicit QuickNotesStore(QString directory);
    ~QuickNotesStore();

    // ~/.local/share/Pindle/QuickNotes.
    static QString defaultDirectory();
    // For the quit: runs what is queued, until the deadline at most.
    bool drain(std::chrono::steady_clock::time_point deadline);

    const QString& directory() const { return directory_; }
    QString databasePath() const;
    // Saves committed since construction.
    qint64 writeCount() const { return writeCount_.load(); }

    // (Re)opens the database and reads everything.
    void load(QObject* context, std::function<void(LoadResult)> done);
    void save(Changes changes, QObject* context, std::function<void(SaveResult)> done);
    // Blocks until the work submitted so far has run (quitting, benchmarks).
    void waitForIdle();

    // The clock that names damaged copies (Unix seconds); tests fix it.
    void setUnixTime(std::function<qint64()> unixTime) { unixTime_ = std::move(unixTime); }

    // The same operations, run on the calling thread: for the worker's jobs,
    // tests and benchmarks. Never mix them with the queued forms.
    LoadResult loadNow();
    SaveResult saveNow(const Changes& changes);

private:
    std::shared_ptr<SQLiteDatabase> openDatabase();
    LoadResult recoverFromCorruption();
    std::optional<Failure> makeDirectory();
    QList<QuickNote> readDamagedNotes(const QString& path);
    void applyChanges(const Changes& changes);

    QString directory_;
    std::shared_ptr<SQLiteDatabase> database_;
    std::atomic<qint64> writeCount_{0};
    std::function<qint64()> unixTime_;
    std::unique_ptr<SerialExecutor> executor_;
};

} // namespace pindle
