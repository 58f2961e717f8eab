/*
 * Carries out the shelf paper's actions and keeps what it shows: the selection, the missing marks,
 * the message and the armed clear. An action calls the shelf service, whose answer is written back
 * through setters that signal only real changes, and those signals join the service's in
 * `changed`. The actions' callbacks watch the model through a QPointer; once it is gone they do
 * nothing, and the caller's completion does not run. Showing or dragging a file first asks for its
 * status and opens access to it.
 */
#include "fileshelf/file_shelf_paper_model.h"

#include "fileshelf/file_shelf_service.h"
#include "fileshelf/system_file_shelf_picker.h"
#include "platform/file_manager_reveal.h"

#include <QPointer>

namespace pindle {

namespace {

// Completions are optional, and calling an empty std::function would throw.
void finish(const std::function<void()>& done)
{
    if (done)
        done();
}

template <typename T>
void finish(const std::function<void(T)>& done, T value)
{
    if (done)
        done(std::move(value));
}

} // namespace

QString shelfCannotAddMessage(bool full)
{
    if (full)
        return QStringLiteral("The shelf is full (%1 items). Remove some to make room.").arg(fileShelfCapacity);
    return QStringLiteral("The shelf isn't available right now.");
}

QString FileShelfPaperModel::cannotOpenMessage(const QString& name)
{
    return QStringLiteral("I can't find \u201C") + name
           + QStringLiteral("\u201D. It may have been deleted, moved to the Trash, or be on a disk that isn't connected.");
}

QString FileShelfPaperModel::cannotShowMessage(const QString& name)
{
    return QStringLiteral("I couldn't show \u201C") + name
           + QStringLiteral("\u201D: no file manager opened.");
}

QString FileShelfPaperModel::clearedMessage()
{
    return QStringLiteral("The shelf is empty. Your files weren't touched.");
}

// The service is held by reference and must outlive the model.
FileShelfPaperModel::FileShelfPaperModel(FileShelfService& service, std::unique_ptr<FileShelfPicking> picker,
                                         Reveal reveal, QObject* parent)
    : QObject(parent), service_(service), picker_(std::move(picker)), reveal_(std::move(reveal))
{
    if (!picker_)
        picker_ = std::make_unique<SystemFileShelfPicker>();
    if (!reveal_) {
        // Made on first use: the session bus is not asked for before then.
        auto fileManager = std::make_shared<std::unique_ptr<FileManagerReveal>>();
        // A std::function has to be copyable, which a captured unique_ptr would prevent; through
        // the shared_ptr, copies also use the same file manager.
        reveal_ = [fileManager](const QList<QUrl>& urls, std::function<void(bool)> done) {
            if (!*fileManager)
                *fileManager = std::make_unique<FileManagerReveal>();
            (*fileManager)->reveal(urls, [done = std::move(done)](FileManagerReveal::Outcome outcome) {
                if (done)
                    done(outcome != FileManagerReveal::Outcome::failed);
            });
        };
    }
    // Signals are passed on one by one, so a single action can emit `changed` several times.
    for (auto signal : {&FileShelfPaperModel::selectedIDChanged, &FileShelfPaperModel::unavailableIDsChanged,
                        &FileShelfPaperModel::noteChanged, &FileShelfPaperModel::isConfirmingClearChanged})
        connect(this, signal, this, &FileShelfPaperModel::changed);
    for (auto signal : {&FileShelfService::itemsChanged, &FileShelfService::isReadyChanged,
                        &FileShelfService::storageProblemChanged, &FileShelfService::noticeChanged})
        connect(&service_, signal, this, &FileShelfPaperModel::changed);
}

FileShelfPaperModel::~FileShelfPaperModel() = default;

// --- Observed setters

void FileShelfPaperModel::setSelectedID(std::optional<QUuid> id)
{
    if (selectedID_ == id)
        return;
    selectedID_ = id;
    Q_EMIT selectedIDChanged();
}

void FileShelfPaperModel::setUnavailableIDs(QSet<QUuid> ids)
{
    if (unavailableIDs_ == ids)
        return;
    unavailableIDs_ = std::move(ids);
    Q_EMIT unavailableIDsChanged();
}

void FileShelfPaperModel::setNote(std::optional<QString> note)
{
    if (note_ == note)
        return;
    note_ = std::move(note);
    Q_EMIT noteChanged();
}

void FileShelfPaperModel::setIsConfirmingClear(bool confirming)
{
    if (confirmingClear_ == confirming)
        return;
    confirmingClear_ = confirming;
    Q_EMIT isConfirmingClearChanged();
}

// --- Derived

std::optional<FileShelfItem> FileShelfPaperModel::selectedItem() const
{
    const QList<FileShelfItem>& items = service_.items();
    if (items.isEmpty())
        return std::nullopt;
    // A stale id is passed over here, not repaired; prepareToShow() does that.
    if (selectedID_) {
        for (const FileShelfItem& item : items) {
            if (item.id == *selectedID_)
                return item;
        }
    }
    return items.first();
}

bool FileShelfPaperModel::canAdd() const
{
    // One free place is enough, however many files are then offered.
    return service_.isReady() && service_.items().size() <= FileShelfService::capacity - 1;
}

// --- Actions

void FileShelfPaperModel::prepareToShow(std::function<void()> done)
{
    setNote(std::nullopt);
    cancelPendingClear();
    const QList<FileShelfItem>& items = service_.items();
    const bool exists = selectedID_ && std::any_of(items.cbegin(), items.cend(), [&](const FileShelfItem& item) {
                            return item.id == *selectedID_;
                        });
    if (!exists)
        setSelectedID(items.isEmpty() ? std::nullopt : std::optional<QUuid>(items.first().id));
    // `done` waits for the whole round of checks, while the message and selection are already
    // settled when this returns.
    refreshAvailability(std::move(done));
}

void FileShelfPaperModel::chooseFilesToAdd(std::function<void()> done)
{
    if (!canAdd()) {
        // When the shelf is not full, canAdd() can only have failed because the service is not
        // ready.
        setNote(shelfCannotAddMessage(service_.items().size() > FileShelfService::capacity - 1));
        finish(done);
        return;
    }
    QPointer<FileShelfPaperModel> self(this);
    // Set before the picker is called: if it answered at once, setting it afterwards would leave
    // it true for good.
    picking_ = true;
    picker_->chooseItems([self, done = std::move(done)](QList<QUrl> urls) {
        if (!self)
            return;
        self->picking_ = false;
        // With nothing chosen, the selection and the message stay as they were.
        if (urls.isEmpty()) {
            finish(done);
            return;
        }
        self->addFiles(urls, [done](FileShelfAddResult) { finish(done); });
    });
}

void FileShelfPaperModel::addFiles(const QList<QUrl>& urls, std::function<void(FileShelfAddResult)> done)
{
    QPointer<FileShelfPaperModel> self(this);
    service_.add(urls, [self, done = std::move(done)](FileShelfAddResult result) {
        if (!self)
            return;
        // The last of the added entries becomes the selection; when none was added, the old one
        // stays.
        if (!result.added.isEmpty())
            self->setSelectedID(result.added.last().id);
        self->cancelPendingClear();
        const std::optional<QString>& problem = self->service_.storageProblem();
        // A storage problem outranks the sentence about the added files.
        self->setNote(problem ? *problem : result.message());
        // Moved away last, since the selection and the message above still read the result.
        finish(done, std::move(result));
    });
}

// Copies the ids first, because entries can come and go between the answers and would shift the
// positions being walked.
void FileShelfPaperModel::refreshAvailability(std::function<void()> done)
{
    auto ids = std::make_shared<QList<QUuid>>();
    for (const FileShelfItem& item : service_.items())
        ids->append(item.id);
    // A newer round (the paper opened again) takes over from this one.
    refreshNext(ids, 0, std::make_shared<QSet<QUuid>>(), ++refreshRound_, std::move(done));
}

// One step of a chain: asks about the entry at `next` and calls itself from the answer, so a round
// has one question open at a time. With three ids it runs for 0, 1 and 2, and at 3 stores the
// marks. They are gathered in `missing` until then, so the paper never shows a half-finished
// round.
void FileShelfPaperModel::refreshNext(std::shared_ptr<QList<QUuid>> ids, qsizetype next,
                                      std::shared_ptr<QSet<QUuid>> missing, quint64 round, std::function<void()> done)
{
    // An overtaken round drops its findings but still completes. If a second refresh starts during
    // round 1, the counter becomes 2 and round 1 ends at its next step.
    if (round != refreshRound_) {
        finish(done);
        return;
    }
    // An empty shelf arrives here at once, which clears old marks.
    if (next >= ids->size()) {
        setUnavailableIDs(*missing);
        finish(done);
        return;
    }
    const QUuid id = ids->at(next);
    QPointer<FileShelfPaperModel> self(this);
    service_.itemStatus(id, [self, ids, next, missing, round, id, done = std::move(done)](
                                FileShelfService::ItemStatus status) mutable {
        if (!self)
            return;
        if (!status.available)
            missing->insert(id);
        self->refreshNext(ids, next + 1, missing, round, std::move(done));
    });
}

void FileShelfPaperModel::revealItem(const QUuid& id, std::function<void(bool)> done)
{
    // Works on a copy of the entry, so its name and id remain at hand for the message even if it
    // leaves the shelf before the answer.
    const std::optional<FileShelfItem> item = service_.item(id);
    if (!item) {
        finish(done, false);
        return;
    }
    cancelPendingClear();
    QPointer<FileShelfPaperModel> self(this);
    service_.itemStatus(id, [self, item = *item, done = std::move(done)](FileShelfService::ItemStatus status) mutable {
        if (!self)
            return;
        // Access is tried only for a file that was found; failing to get it marks the entry just
        // as a missing file does.
        if (!status.available || !self->service_.bookmarks().startAccessing(status.url)) {
            self->recordAccess(item, false);
            finish(done, false);
            return;
        }
        // The file is there; whether it showed is the desktop's answer.
        self->reveal_({status.url}, [self, item, done = std::move(done)](bool shown) {
            if (!self)
                return;
            // A file that was there but not shown gets a message and no missing mark. Success
            // takes away an earlier mark.
            if (shown)
                self->recordAccess(item, true);
            else
                self->setNote(cannotShowMessage(item.name));
            finish(done, shown);
        });
        self->service_.bookmarks().stopAccessing(status.url);
    });
}

void FileShelfPaperModel::dragItemOut(const QUuid& id, BeginDrag beginDrag, std::function<void(bool)> done)
{
    const std::optional<FileShelfItem> item = service_.item(id);
    if (!item) {
        finish(done, false);
        return;
    }
    cancelPendingClear();
    QPointer<FileShelfPaperModel> self(this);
    service_.itemStatus(id, [self, item = *item, beginDrag = std::move(beginDrag),
                             done = std::move(done)](FileShelfService::ItemStatus status) {
        if (!self)
            return;
        if (!status.available || !self->service_.bookmarks().startAccessing(status.url) || !beginDrag) {
            self->recordAccess(item, false);
            finish(done, false);
            return;
        }
        // The access stays open for the whole drag, so the drop target can
        // read the file.
        beginDrag(status.url, [self, item, url = status.url, done] {
            if (!self)
                return;
            self->service_.bookmarks().stopAccessing(url);
            // `ended` carries no outcome, so this and done(true) mean that the drag is over, not
            // that anything took the file.
            self->recordAccess(item, true);
            finish(done, true);
        });
    });
}

void FileShelfPaperModel::removeItem(const QUuid& id, std::function<void()> done)
{
    const QList<FileShelfItem>& items = service_.items();
    // The place is noted before the removal, as it cannot be looked up afterwards; -1 means the id
    // was not on the shelf.
    qsizetype position = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].id == id) {
            position = i;
            break;
        }
    }
    QPointer<FileShelfPaperModel> self(this);
    service_.remove(id, [self, id, position, done = std::move(done)] {
        if (!self)
            return;
        QSet<QUuid> unavailable = self->unavailableIDs_;
        unavailable.remove(id);
        self->setUnavailableIDs(std::move(unavailable));
        self->cancelPendingClear();
        // The selection moves only if it was on the removed entry or there was none. From A, B, C,
        // removing B (place 1) selects C, now at 1; removing C (place 2) gives min(1, 2) = 1, so
        // B.
        if (position >= 0 && (!self->selectedID_ || *self->selectedID_ == id)) {
            const QList<FileShelfItem>& now = self->service_.items();
            if (now.isEmpty())
                self->setSelectedID(std::nullopt);
            else
                self->setSelectedID(now.at(std::min(now.size() - 1, position)).id);
        }
        // Without a storage problem this clears the message.
        self->setNote(self->service_.storageProblem());
        finish(done);
    });
}

void FileShelfPaperModel::clearShelf(std::function<void()> done)
{
    if (service_.items().isEmpty()) {
        finish(done);
        return;
    }
    if (!confirmingClear_) {
        setIsConfirmingClear(true);
        finish(done);
        return;
    }
    // Disarmed before the request goes out, so another press during the clearing arms again
    // instead of clearing twice.
    setIsConfirmingClear(false);
    QPointer<FileShelfPaperModel> self(this);
    service_.clear([self, done = std::move(done)] {
        if (!self)
            return;
        self->setUnavailableIDs({});
        self->setSelectedID(std::nullopt);
        const std::optional<QString>& problem = self->service_.storageProblem();
        self->setNote(problem ? *problem : clearedMessage());
        finish(done);
    });
}

void FileShelfPaperModel::select(const QUuid& id)
{
    setSelectedID(id);
    cancelPendingClear();
}

void FileShelfPaperModel::moveSelection(int step)
{
    const QList<FileShelfItem>& items = service_.items();
    if (items.isEmpty())
        return;
    const qsizetype n = items.size();
    qsizetype i = 0;
    // Starts from the entry shown as selected, so with a stale or absent selection the step counts
    // from the first one.
    if (const std::optional<FileShelfItem> selected = selectedItem()) {
        for (qsizetype k = 0; k < n; ++k) {
            if (items[k].id == selected->id) {
                i = k;
                break;
            }
        }
    }
    // C++ keeps the sign in %, hence the added n. With three entries, going up from 0 gives (-1 +
    // 3) % 3 = 2, the last; going down from 2 gives 0.
    const qsizetype position = ((i + step) % n + n) % n;
    setSelectedID(items[position].id);
    cancelPendingClear();
}

void FileShelfPaperModel::recordAccess(const FileShelfItem& item, bool opened)
{
    // Changes a copy, because the setter compares it with the current set to decide whether to
    // signal.
    QSet<QUuid> unavailable = unavailableIDs_;
    // Success only removes the mark and leaves the message alone; failure sets both.
    if (opened) {
        unavailable.remove(item.id);
        setUnavailableIDs(std::move(unavailable));
        return;
    }
    unavailable.insert(item.id);
    setUnavailableIDs(std::move(unavailable));
    setNote(cannotOpenMessage(item.name));
}

} // namespace pindle
