#pragma once

#include "fileshelf/file_shelf_item.h"
#include "platform/clock.h"
#include "platform/result.h"
#include "platform/serial_executor.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pindle {

// Keeps the shelf across launches in one small compact JSON file,
// "shelf.json", in the shelf's own folder (owner-only). Operations run one
// at a time on the store's own worker thread; completions come back on the
// main thread while their context object lives.
//
// A file written by a newer format is refused and left untouched. A
// damaged file is moved aside to "shelf.unreadable.json" so the user gets a
// fresh shelf; an earlier damaged file of that name is kept too, under a
// time-stamped name, never deleted. A file that cannot be read (permissions,
// a symbolic link, far too large) is left where it is.
class FileShelfStore
{
public:
    struct Failure
    {
        enum class Kind { newerVersion, storage };
        Kind kind = Kind::storage;
        qint64 version = 0; // newerVersion: the version found
        QString message;    // storage: "Can't read the shelf." or "Can't reset the damaged shelf."

        static Failure newer(qint64 version) { return {Kind::newerVersion, version, {}}; }
        static Failure storage(QString message) { return {Kind::storage, 0, std::move(message)}; }
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    // The items, or none when the file was damaged and has been set aside.
    using Loaded = Result<std::optional<QList<FileShelfItem>>, Failure>;
    // A failed save says why (for logs); the service shows its own text.
    using Saved = Result<void, QString>;

    static constexpr int formatVersion = 1;
    // Larger files are not a shelf of 50 entries: refused, left untouched.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

    explicit FileShelfStore(QString directory, Clock now = systemClock());
    // Waits for queued saves, so nothing requested is lost at quit.
    ~FileShelfStore();

    // The data folder's "FileShelf"; empty when the user has no home folder.
    static QString defaultDirectory();

    const QString& directory() const { return directory_; }
    QString shelfFile() const;
    QString unreadableFile() const;

    void load(QObject* context, std::function<void(Loaded)> done);
    // Writes the whole shelf, unless a save of this or a newer generation
    // was written already (then it reports success and writes nothing).
    void save(QList<FileShelfItem> items, qint64 generation, QObject* context, std::function<void(Saved)> done);

    // Blocks until every operation asked for so far has run.
    void waitForIdle() { executor_.waitForIdle(); }
    // For the quit: runs what is queued, until the deadline at most.
    bool drain(SerialExecutor::Deadline deadline) { return executor_.drain(deadline); }

    // The same steps, run on the calling thread: for the worker's jobs,
    // tests and benchmarks. Not to be mixed with queued operations.
    Loaded loadNow();
    Saved saveNow(const QList<FileShelfItem>& items, qint64 generation);
    Result<void, Failure> setAsideDamagedFile();
    Saved makeFolder();
    qint64 savedGeneration() const { return savedGeneration_; }

    // The bytes written for a shelf: compact, version 1.
    static QByteArray encode(const QList<FileShelfItem>& items);

private:
    QString directory_;
    Clock now_;
    qint64 savedGeneration_ = 0; // touched only by the running operation
    SerialExecutor executor_{"pindle-shelf"};
};

} // namespace pindle
