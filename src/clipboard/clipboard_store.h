#pragma once

#include "clipboard/captured_clip.h"
#include "clipboard/clip_entry.h"
#include "clipboard/clip_kind.h"
#include "clipboard/clip_payload.h"
#include "clipboard/clipboard_store_error.h"
#include "platform/clock.h"
#include "platform/result.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace pindle {

class SerialExecutor;

// The clipboard history on disk: "history.sqlite" and a "payloads" folder of
// image files and their thumbnails, in one owner-only folder.
//
// Every operation runs on the store's own worker thread, one at a time and in
// the order called; its completion is called on the main thread, unless the
// context object given with the call has been destroyed by then. Call every
// method from the main thread.
class ClipboardStore
{
public:
    template <typename T>
    using Result = pindle::Result<T, ClipboardStoreError>;
    template <typename T>
    using Completion = std::function<void(Result<T>)>;

    // What recording a clip did: a new row, or the existing row with the same
    // kind and content moved to the top.
    struct InsertOutcome
    {
        enum class Kind { inserted, bumped };
        Kind kind = Kind::inserted;
        ClipEntry entry;

        bool operator==(const InsertOutcome&) const = default;
    };

    struct Thumbnail
    {
        int width = 0;  // of the image, not of the thumbnail
        int height = 0;
        QByteArray png; // longest side at most the requested size
    };

    // "Clipboard" in Pindle's data folder.
    static QString defaultDirectory();

    // A closed store; nothing on disk is touched until open(). The clock
    // names the folder that a damaged history is moved to.
    explicit ClipboardStore(QString directory, ClipboardLimits limits = {}, Clock clock = systemClock());
    ~ClipboardStore();

    ClipboardStore(const ClipboardStore&) = delete;
    ClipboardStore& operator=(const ClipboardStore&) = delete;

    const QString& directory() const { return directory_; }
    const ClipboardLimits& limits() const { return limits_; }

    // Opens the history, creating or upgrading it. Answers true when the
    // database was damaged and a fresh one was started (the damaged files are
    // kept in a time-stamped folder beside it), false otherwise and when the
    // store was already open. A history from a newer Pindle is refused with
    // newerSchema and left untouched.
    void open(QObject* context, Completion<bool> done);

    // Records a clip, or moves the entry with the same kind and content to the
    // top (its pin, star, preview and first source stay).
    void insert(CapturedClip clip, QObject* context, Completion<InsertOutcome> done);

    // Up to `limit` entries, pinned ones first, then the most recently used.
    // The query is matched, folded, anywhere in the entry's search text (its
    // first 20,000 characters and its app's name); a blank query lists all.
    void page(QString query, std::optional<ClipKind> kind, bool favoritesOnly, int limit, QObject* context,
              Completion<QList<ClipEntry>> done);

    void count(QObject* context, Completion<qint64> done);

    // The stored text, link or image. missingPayload when the text or file is
    // gone; unreadablePayload when the file is there but cannot be read.
    void loadPayload(QUuid id, QObject* context, Completion<ClipPayload> done);

    // Where an image entry's thumbnail is; none for other kinds. Touches
    // neither the database nor the disk, so the file may be missing.
    std::optional<QUrl> thumbnailURL(const ClipEntry& entry) const;
    // Reads and decodes an image entry's thumbnail in turn with the other
    // operations. A null image for other kinds, and for a thumbnail that is
    // missing, a link, larger than any thumbnail the store writes, or no PNG.
    void loadThumbnail(const ClipEntry& entry, QObject* context, std::function<void(QImage)> done);
    // No thumbnail the store writes comes near this.
    static constexpr qint64 maxThumbnailFileBytes = 4'000'000;

    // An id that no entry has changes nothing and is no error.
    void setPinned(QUuid id, bool pinned, QObject* context, Completion<void> done);
    void setFavorite(QUuid id, bool favorite, QObject* context, Completion<void> done);
    void touch(QUuid id, QDateTime date, QObject* context, Completion<void> done);

    // Deletions answer how many entries went; files go after the rows.
    void deleteEntry(QUuid id, QObject* context, Completion<qint64> done);
    // Every entry that is neither pinned nor a favourite.
    void deleteUnpinned(QObject* context, Completion<qint64> done);
    // Everything, pinned and favourites included, then compacts the file.
    void clearAll(QObject* context, Completion<qint64> done);

    // Retention. Pinned and favourite entries always stay and do not count.
    // First the entries last used before now - maxAgeSeconds go (when an age
    // is given), then all but the maxItems most recently used of the rest.
    // maxItems is one of 25, 50, 100, 200 or 500; any other value counts as 100.
    void prune(int maxItems, std::optional<qint64> maxAgeSeconds, QDateTime now, QObject* context,
               Completion<qint64> done);

    // Decodes the image (within Qt's allocation limit) and makes a PNG
    // thumbnail; none when the bytes are no image Qt can read.
    static std::optional<Thumbnail> makeThumbnail(const QByteArray& data, int maxPixelSize);
    // The file extension for a clipboard image type (MIME type), from a fixed
    // table; "img" for any other type.
    static QString fileExtension(const QString& imageType);
    // Whether a payload file name read back from the database has the only
    // form the store writes: an upper-case UUID, a dot and a short extension.
    static bool isValidPayloadName(const QString& name);

    // Blocks until every operation called so far has run (their completions
    // still arrive through the event loop). For shutdown and benchmarks.
    void waitForIdle();
    // At quit: blocks until every operation called so far has run, or until
    // the deadline; answers whether all ran. Past the deadline the store runs
    // nothing more.
    bool drain(std::chrono::steady_clock::time_point deadline);

private:
    class Worker;
    template <typename T>
    void run(QObject* context, std::function<T(Worker&)> operation, Completion<T> done);

    QString directory_;
    ClipboardLimits limits_;
    std::shared_ptr<Worker> worker_;
    std::unique_ptr<SerialExecutor> executor_; // last: stops before the worker goes
};

} // namespace pindle
