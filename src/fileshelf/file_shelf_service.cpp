/*
 * Keeps the live list of shelf entries and takes each change along one path: copy items_, alter
 * the copy, hand it to setItems, then save. add and itemStatus first send the file work to
 * background_, where the static prepare and resolve work on copies, and then apply the outcome to
 * the list as it stands by then. Until load has succeeded and set ready_, add, remove and clear
 * change nothing. Completions may be empty, and those of a change run once the store has answered
 * the save, whether or not it worked.
 */
#include "fileshelf/file_shelf_service.h"

#include <QPointer>

namespace pindle {

namespace {

// Args is deduced from done as well as from the values, so done must be a std::function and each
// value must have exactly its parameter type. An empty done is skipped.
template <typename... Args>
void finish(const std::function<void(Args...)>& done, Args... args)
{
    if (done)
        done(std::forward<Args>(args)...);
}

} // namespace

// A notice rather than a storage problem: load sets it on the way to ready_, so the fresh shelf
// can be used at once.
QString FileShelfService::damagedNotice()
{
    return QStringLiteral("Your file shelf was damaged, so I started a fresh one.");
}

QString FileShelfService::newerVersionProblem()
{
    return QStringLiteral("The file shelf was saved by a newer version of Pindle.");
}

QString FileShelfService::cannotOpenProblem()
{
    return QStringLiteral("The file shelf can't be opened.");
}

QString FileShelfService::saveFailedProblem()
{
    return QStringLiteral("Your file shelf couldn't be saved.");
}

FileShelfService::FileShelfService(std::unique_ptr<FileShelfStore> store, Clock now,
                                   std::shared_ptr<const FileShelfBookmarking> bookmarks,
                                   BackgroundWork::Runner background, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      now_(now ? std::move(now) : systemClock()),
      bookmarks_(bookmarks ? std::move(bookmarks) : std::make_shared<SystemFileShelfBookmarks>()),
      background_(this, std::move(background))
{
}

FileShelfService::~FileShelfService() = default;

std::optional<FileShelfItem> FileShelfService::item(const QUuid& id) const
{
    for (const FileShelfItem& item : items_) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

// --- Observed setters

void FileShelfService::setItems(QList<FileShelfItem> items)
{
    // Equal lists send no signal. Callers therefore change a copy: a change made in items_ itself
    // would look like no change here.
    if (items_ == items)
        return;
    items_ = std::move(items);
    Q_EMIT itemsChanged();
}

void FileShelfService::setIsReady(bool ready)
{
    if (ready_ == ready)
        return;
    ready_ = ready;
    Q_EMIT isReadyChanged();
}

void FileShelfService::setStorageProblem(std::optional<QString> problem)
{
    if (storageProblem_ == problem)
        return;
    storageProblem_ = std::move(problem);
    Q_EMIT storageProblemChanged();
}

void FileShelfService::setNotice(std::optional<QString> notice)
{
    if (notice_ == notice)
        return;
    notice_ = std::move(notice);
    Q_EMIT noticeChanged();
}

// --- Loading

void FileShelfService::load(std::function<void()> done)
{
    if (ready_) {
        finish(done);
        return;
    }
    if (loading_) {
        // Answered with the load under way.
        loadWaiters_.push_back(std::move(done));
        return;
    }
    loading_ = true;
    store_->load(this, [this, done = std::move(done)](FileShelfStore::Loaded loaded) {
        loading_ = false;
        if (loaded) {
            if (loaded->has_value()) {
                QList<FileShelfItem> items = std::move(**loaded);
                // Done before setItems, so the list is announced once, with the identities that
                // add will compare already completed.
                for (FileShelfItem& item : items)
                    bookmarks_->completeIdentity(item.identity, item.bookmark);
                setItems(std::move(items));
            } else {
                setItems({});
                setNotice(damagedNotice());
            }
            setStorageProblem(std::nullopt);
            // Set last, so a slot on isReadyChanged finds the items, notice and storage problem in
            // place.
            setIsReady(true);
        } else if (loaded.error().kind == FileShelfStore::Failure::Kind::newerVersion) {
            setStorageProblem(newerVersionProblem());
        } else {
            setStorageProblem(cannotOpenProblem());
        }
        finish(done);
        // The list is emptied first: after a failure a waiter may call load again, and new waiters
        // must not be added to the list being walked.
        for (auto& waiter : std::exchange(loadWaiters_, {}))
            finish(waiter);
    });
}

// --- Adding

void FileShelfService::add(const QList<QUrl>& urls, std::function<void(FileShelfAddResult)> done)
{
    if (!ready_) {
        FileShelfAddResult result;
        result.failed = urls;
        finish(done, std::move(result));
        return;
    }
    // Only the identities go to the worker, which never touches items_ itself.
    QList<FileShelfIdentity> known;
    known.reserve(items_.size());
    for (const FileShelfItem& item : std::as_const(items_))
        known.append(item.identity);
    // With 48 entries room is 2: of three new files that can be bookmarked, the first two come
    // back ready and the third full.
    const int room = capacity - int(items_.size());
    background_.run<QList<Prepared>>(
        [bookmarks = bookmarks_, urls, known = std::move(known), room] {
            return prepare(*bookmarks, urls, known, room);
        },
        [this, urls, done = std::move(done)](QList<Prepared> verdicts) { commit(urls, verdicts, done); });
}

// Judges the URLs in order and returns one verdict for each, so commit can pair them by index. A
// verdict starts as failed and stays so when the facts can't be read or the bookmark can't be
// made.
QList<FileShelfService::Prepared> FileShelfService::prepare(const FileShelfBookmarking& bookmarks,
                                                            const QList<QUrl>& urls, QList<FileShelfIdentity> known,
                                                            int room)
{
    QList<Prepared> verdicts;
    verdicts.reserve(urls.size());
    for (const QUrl& url : urls) {
        Prepared verdict;
        const auto info = bookmarks.fileInfo(url);
        if (!info) {
            verdicts.append(verdict);
            continue;
        }
        // Before the room test: a file already shelved is reported as such
        // even when the shelf is full.
        const bool duplicate = std::any_of(known.cbegin(), known.cend(), [&](const FileShelfIdentity& identity) {
            return identity.denotesSameFile(info->identity);
        });
        if (duplicate) {
            verdict.verdict = Prepared::Verdict::duplicate;
        } else if (room < 1) {
            verdict.verdict = Prepared::Verdict::full;
        } else if (const auto bookmark = bookmarks.makeBookmark(url); bookmark) {
            verdict.verdict = Prepared::Verdict::ready;
            verdict.info = *info;
            verdict.bookmark = *bookmark;
            // A ready file counts at once, for room and for identity: the same file given twice in
            // one drop gets ready, then duplicate.
            --room;
            known.append(info->identity);
        }
        verdicts.append(verdict);
    }
    return verdicts;
}

void FileShelfService::commit(const QList<QUrl>& urls, const QList<Prepared>& verdicts,
                              std::function<void(FileShelfAddResult)> done)
{
    FileShelfAddResult result;
    QList<FileShelfItem> items = items_;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QUrl& url = urls[i];
        // Past the end, value(i) yields a default verdict, which is failed.
        const Prepared& verdict = verdicts.value(i);
        switch (verdict.verdict) {
        case Prepared::Verdict::duplicate:
            result.duplicates.append(url);
            break;
        case Prepared::Verdict::full:
            result.rejectedAsFull.append(url);
            break;
        case Prepared::Verdict::failed:
            result.failed.append(url);
            break;
        case Prepared::Verdict::ready: {
            // The shelf may have changed while the files were read.
            const bool duplicate = std::any_of(items.cbegin(), items.cend(), [&](const FileShelfItem& item) {
                return item.identity.denotesSameFile(verdict.info.identity);
            });
            if (duplicate) {
                result.duplicates.append(url);
            } else if (items.size() >= capacity) {
                // Two drops prepared side by side on a shelf of 49 each see room for one; the
                // second to commit finds 50 entries here.
                result.rejectedAsFull.append(url);
            } else {
                FileShelfItem item;
                item.id = QUuid::createUuid();
                item.bookmark = verdict.bookmark;
                item.name = verdict.info.name;
                item.isDirectory = verdict.info.isDirectory;
                item.identity = verdict.info.identity;
                item.addedAt = now_();
                // A copy goes into the list and the item itself into the result, so both carry the
                // same id.
                items.append(item);
                result.added.append(std::move(item));
            }
            break;
        }
        }
    }
    // With nothing added the list still equals items_, so there is no save to wait for.
    if (result.added.isEmpty()) {
        finish(done, std::move(result));
        return;
    }
    setItems(std::move(items));
    // A failed save keeps the additions; it shows as the storage problem.
    save([done = std::move(done), result = std::move(result)]() mutable { finish(done, std::move(result)); });
}

// --- Removing

void FileShelfService::remove(const QUuid& id, std::function<void()> done)
{
    if (!ready_ || !item(id)) {
        finish(done);
        return;
    }
    // A copy again, so that setItems can tell the lists apart and send its signal.
    QList<FileShelfItem> items = items_;
    items.removeIf([&](const FileShelfItem& item) { return item.id == id; });
    setItems(std::move(items));
    save(std::move(done));
}

void FileShelfService::clear(std::function<void()> done)
{
    if (!ready_ || items_.isEmpty()) {
        finish(done);
        return;
    }
    setItems({});
    save(std::move(done));
}

// --- Finding an entry's file

void FileShelfService::itemStatus(const QUuid& id, std::function<void(ItemStatus)> done)
{
    const std::optional<FileShelfItem> entry = item(id);
    if (!entry) {
        finish(done, ItemStatus::unavailable());
        return;
    }
    // One look at a time per entry: asking again while the first look is
    // still out (a file on a mount that does not answer) waits for that
    // look, so a stuck file holds one worker however often the paper opens.
    const QByteArray key = id.toRfc4122() + entry->bookmark;
    // In the key the id takes a fixed 16 bytes, so it can't run into the bookmark. With the
    // bookmark included, an entry renewed meanwhile gets a look of its own.
    auto waiting = resolving_.find(key);
    if (waiting != resolving_.end()) {
        waiting->push_back(std::move(done));
        return;
    }
    resolving_.insert(key, {std::move(done)});
    background_.run<Resolved>(
        [bookmarks = bookmarks_, bookmark = entry->bookmark] { return resolve(*bookmarks, bookmark); },
        [this, id, key, old = entry->bookmark](Resolved resolved) {
            // Taken out before anyone is answered: a waiter that asks again starts a new look
            // instead of joining this finished one.
            const std::vector<std::function<void(ItemStatus)>> waiters = resolving_.take(key);
            const auto answer = [waiters](const ItemStatus& status) {
                for (const auto& waiter : waiters)
                    finish(waiter, status);
            };
            if (!resolved.available) {
                answer(ItemStatus::unavailable());
                return;
            }
            const ItemStatus status = ItemStatus::at(resolved.url);
            // No info means the bookmark was not stale or could not be renewed. The URL still
            // serves, and nothing needs saving.
            if (!resolved.info) {
                answer(status);
                return;
            }
            // Only the entry as it was resolved takes the renewal: one
            // removed or renewed meanwhile is left alone.
            QList<FileShelfItem> items = items_;
            auto found = std::find_if(items.begin(), items.end(), [&](const FileShelfItem& item) {
                return item.id == id && item.bookmark == old;
            });
            if (found == items.end()) {
                answer(status);
                return;
            }
            // A file renamed from draft.txt to report.txt can take its new name here, along with
            // the new bookmark; id and addedAt stay.
            found->bookmark = resolved.bookmark;
            found->name = resolved.info->name;
            found->isDirectory = resolved.info->isDirectory;
            found->identity = resolved.info->identity;
            setItems(std::move(items));
            // The answer waits for the save but does not depend on its success.
            save([answer, status] { answer(status); });
        });
}

FileShelfService::Resolved FileShelfService::resolve(const FileShelfBookmarking& bookmarks, const QByteArray& bookmark)
{
    Resolved resolved;
    const FileShelfResolution resolution = bookmarks.resolve(bookmark);
    if (!resolution.resolved)
        return resolved;
    resolved.available = true;
    resolved.url = resolution.url;
    if (!resolution.stale)
        return resolved;
    const bool accessing = bookmarks.startAccessing(resolution.url);
    const auto info = bookmarks.fileInfo(resolution.url);
    const auto renewed = info ? bookmarks.makeBookmark(resolution.url) : Result<QByteArray, QString>::failure({});
    // Only an access that was granted is given back, which keeps the calls in pairs.
    if (accessing)
        bookmarks.stopAccessing(resolution.url);
    // When either fails, the old bookmark still serves this time.
    if (info && renewed) {
        // Set together, since itemStatus takes info as the sign that the bookmark is filled in
        // too.
        resolved.info = *info;
        resolved.bookmark = *renewed;
    }
    return resolved;
}

// --- Saving

void FileShelfService::save(std::function<void()> done)
{
    // Numbers start at 1, above the store's initial 0, and rise with each save, so the store can
    // tell an older list from a newer one.
    ++generation_;
    store_->save(items_, generation_, this, [this, done = std::move(done)](FileShelfStore::Saved saved) {
        if (saved)
            setStorageProblem(std::nullopt);
        else
            setStorageProblem(saveFailedProblem());
        finish(done);
    });
}

} // namespace pindle
