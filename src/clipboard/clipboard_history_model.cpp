#include "clipboard/clipboard_history_model.h"

#include "clipboard/clipboard_history_source.h"

#include <QUrl>

namespace pindle {

namespace {

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

ClipboardHistoryModel::ClipboardHistoryModel(ClipboardHistorySource& service, Scheduler& scheduler, QObject* parent)
    : QObject(parent), service_(service), scheduler_(scheduler), thumbnailReader_([&service](const ClipEntry& entry, QObject* context, std::function<void(QImage)> done) {
          service.loadThumbnail(entry, context, std::move(done));
      })
{
}

ClipboardHistoryModel::~ClipboardHistoryModel() = default;

void ClipboardHistoryModel::react(CharacterChoreography::ClipboardReaction reaction)
{
    if (onReaction)
        onReaction(reaction);
}

// --- Observed setters

void ClipboardHistoryModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    Q_EMIT queryChanged();
    setPendingDeletionID(std::nullopt);
    setNote(std::nullopt);
    if (!query_.isEmpty() && !hasSearchedThisSession_) {
        hasSearchedThisSession_ = true;
        react(CharacterChoreography::ClipboardReaction::searching);
    }
    refresh();
}

void ClipboardHistoryModel::setFilter(ClipboardFilter filter)
{
    if (filter == filter_)
        return;
    filter_ = filter;
    Q_EMIT filterChanged();
    setSelectedID(std::nullopt);
    setPendingDeletionID(std::nullopt);
    setNote(std::nullopt);
    refresh();
}

void ClipboardHistoryModel::setNote(const std::optional<QString>& note)
{
    if (note == note_)
        return;
    note_ = note;
    Q_EMIT noteChanged();
}

void ClipboardHistoryModel::setResults(const QList<ClipEntry>& results)
{
    if (results == results_)
        return;
    results_ = results;
    Q_EMIT resultsChanged();
}

void ClipboardHistoryModel::setSelectedID(const std::optional<QUuid>& id)
{
    if (id == selectedID_)
        return;
    selectedID_ = id;
    Q_EMIT selectedIDChanged();
}

void ClipboardHistoryModel::setPendingDeletionID(const std::optional<QUuid>& id)
{
    if (id == pendingDeletionID_)
        return;
    pendingDeletionID_ = id;
    Q_EMIT pendingDeletionIDChanged();
}

void ClipboardHistoryModel::setErrorMessage(const std::optional<QString>& message)
{
    if (message == errorMessage_)
        return;
    errorMessage_ = message;
    Q_EMIT errorMessageChanged();
}

void ClipboardHistoryModel::setEmptyState(const std::optional<EmptyState>& state)
{
    if (state == emptyState_)
        return;
    emptyState_ = state;
    Q_EMIT emptyStateChanged();
}

void ClipboardHistoryModel::setHasLoaded(bool loaded)
{
    if (loaded == hasLoaded_)
        return;
    hasLoaded_ = loaded;
    Q_EMIT hasLoadedChanged();
}

// --- Loading

void ClipboardHistoryModel::refresh(std::function<void()> done)
{
    if (!loading_) {
        startLoad({std::move(done)});
        return;
    }
    // The store answers one request at a time, so a new one would only wait
    // behind the one under way. Keep just the newest: an older waiting one
    // would be dropped on arrival anyway, as its text or filter is no longer
    // the model's.
    if (queued_ && (queued_->query != query_ || queued_->filter != filter_)) {
        const std::vector<std::function<void()>> stale = std::move(queued_->dones);
        queued_.reset();
        for (const auto& finished : stale)
            if (finished)
                finished();
    }
    if (!queued_)
        queued_ = QueuedRefresh{query_, filter_, {}};
    queued_->dones.push_back(std::move(done));
}

void ClipboardHistoryModel::startLoad(std::vector<std::function<void()>> dones)
{
    loading_ = true;
    load([this, dones = std::move(dones)] {
        loading_ = false;
        if (queued_) {
            std::vector<std::function<void()>> next = std::move(queued_->dones);
            queued_.reset();
            startLoad(std::move(next));
        }
        for (const auto& finished : dones)
            if (finished)
                finished();
    });
}

void ClipboardHistoryModel::load(std::function<void()> done)
{
    const QString query = query_;
    const ClipboardFilter filter = filter_;

    // Applies an outcome only while the query and filter it was made for are
    // still the model's; a failure has no list.
    auto apply = [this, query, filter, done](std::optional<QList<ClipEntry>> list,
                                             std::optional<EmptyState> emptyState) {
        if (query != query_ || filter != filter_) {
            if (done)
                done();
            return;
        }
        if (list) {
            setResults(*list);
            setEmptyState(emptyState);
            setErrorMessage(std::nullopt);
        } else {
            setResults({});
            setEmptyState(std::nullopt);
            setErrorMessage(readFailedText);
        }
        setHasLoaded(true);

        const bool stillListed = selectedID_ && std::any_of(results_.cbegin(), results_.cend(), [this](const auto& e) {
                                     return e.id == *selectedID_;
                                 });
        if (!stillListed)
            setSelectedID(results_.isEmpty() ? std::nullopt : std::optional<QUuid>(results_.first().id));

        QHash<QUuid, QImage> kept;
        for (const ClipEntry& entry : std::as_const(results_)) {
            const auto found = thumbnails_.constFind(entry.id);
            if (found != thumbnails_.cend())
                kept.insert(entry.id, *found);
        }
        if (kept.size() != thumbnails_.size()) {
            thumbnails_ = std::move(kept);
            Q_EMIT thumbnailsChanged();
        }
        if (done)
            done();
    };

    service_.entries(query, filter, this, [this, query, filter, apply](Result<QList<ClipEntry>, ClipboardStoreError> result) {
        if (!result) {
            apply(std::nullopt, std::nullopt);
            return;
        }
        QList<ClipEntry> list = std::move(result).value();
        if (!list.isEmpty()) {
            apply(std::move(list), std::nullopt);
            return;
        }
        if (!isBlank(query)) {
            apply(QList<ClipEntry>{}, EmptyState::noMatches());
            return;
        }
        if (filter == ClipboardFilter::all) {
            apply(QList<ClipEntry>{}, EmptyState::noClips());
            return;
        }
        service_.count(this, [filter, apply](Result<qint64, ClipboardStoreError> count) {
            if (!count)
                apply(std::nullopt, std::nullopt);
            else if (*count < 1)
                apply(QList<ClipEntry>{}, EmptyState::noClips());
            else
                apply(QList<ClipEntry>{}, EmptyState::emptyCategory(filter));
        });
    });
}

void ClipboardHistoryModel::beginSession(bool resetFilter)
{
    // The filter and the search are set here without their change reactions:
    // the session clears what those would clear and reloads once. Emptying
    // the search is no search, so it sends no reaction.
    if (resetFilter && filter_ != ClipboardFilter::all) {
        filter_ = ClipboardFilter::all;
        Q_EMIT filterChanged();
    }
    if (!query_.isEmpty()) {
        query_.clear();
        Q_EMIT queryChanged();
    }
    hasSearchedThisSession_ = false;
    setSelectedID(std::nullopt);
    setNote(std::nullopt);
    setPendingDeletionID(std::nullopt);
    ++focusRequest_;
    Q_EMIT focusRequestChanged();
    refresh([this] {
        if (results_.isEmpty() && service_.status().kind == ClipboardStatus::Kind::recording)
            react(CharacterChoreography::ClipboardReaction::puzzled);
    });
}

QList<ClipEntry> ClipboardHistoryModel::pinnedEntries() const
{
    QList<ClipEntry> pinned;
    for (const ClipEntry& entry : results_)
        if (entry.isPinned)
            pinned.append(entry);
    return pinned;
}

QList<ClipEntry> ClipboardHistoryModel::recentEntries() const
{
    QList<ClipEntry> recent;
    for (const ClipEntry& entry : results_)
        if (!entry.isPinned)
            recent.append(entry);
    return recent;
}

void ClipboardHistoryModel::loadThumbnailIfNeeded(const ClipEntry& entry)
{
    if (entry.kind != ClipKind::image)
        return;
    if (thumbnails_.contains(entry.id) || loadingThumbnails_.contains(entry.id))
        return;
    loadingThumbnails_.insert(entry.id);
    const QUuid id = entry.id;
    thumbnailReader_(entry, this, [this, id](QImage image) {
        loadingThumbnails_.remove(id);
        if (image.isNull())
            return;
        thumbnails_.insert(id, std::move(image));
        Q_EMIT thumbnailsChanged();
    });
}

// --- Single entries

std::optional<ClipEntry> ClipboardHistoryModel::selectedEntry() const
{
    if (!selectedID_)
        return std::nullopt;
    for (const ClipEntry& entry : results_)
        if (entry.id == *selectedID_)
            return entry;
    return std::nullopt;
}

void ClipboardHistoryModel::select(const QUuid& id)
{
    const bool listed = std::any_of(results_.cbegin(), results_.cend(), [&](const auto& e) { return e.id == id; });
    if (!listed)
        return;
    if (selectedID_ != id)
        setPendingDeletionID(std::nullopt);
    setSelectedID(id);
}

void ClipboardHistoryModel::moveSelection(int offset)
{
    if (results_.isEmpty())
        return;
    qsizetype current = 0;
    if (selectedID_) {
        for (qsizetype i = 0; i < results_.size(); ++i) {
            if (results_[i].id == *selectedID_) {
                current = i;
                break;
            }
        }
    }
    const qsizetype target = std::clamp<qsizetype>(current + offset, 0, results_.size() - 1);
    setSelectedID(results_[target].id);
    setPendingDeletionID(std::nullopt);
}

void ClipboardHistoryModel::moveSelectionOff(const QUuid& id)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < results_.size(); ++i) {
        if (results_[i].id == id) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    // The nearest other entry; of two equally near, the one above.
    if (index > 0)
        setSelectedID(results_[index - 1].id);
    else if (results_.size() > 1)
        setSelectedID(results_[1].id);
    else
        setSelectedID(std::nullopt);
}

void ClipboardHistoryModel::togglePin(const std::optional<ClipEntry>& given, std::function<void()> done)
{
    const std::optional<ClipEntry> entry = given ? given : selectedEntry();
    if (!entry) {
        if (done)
            done();
        return;
    }
    const bool pinned = !entry->isPinned;
    service_.setPinned(pinned, entry->id, this, [this, pinned, done](Result<void, ClipboardStoreError> result) {
        if (!result) {
            setErrorMessage(pinFailedText);
            if (done)
                done();
            return;
        }
        if (pinned)
            react(CharacterChoreography::ClipboardReaction::approving);
        refresh(done);
    });
}

void ClipboardHistoryModel::toggleFavorite(const std::optional<ClipEntry>& given, std::function<void(bool)> done)
{
    const std::optional<ClipEntry> entry = given ? given : selectedEntry();
    auto listed = entry ? std::find_if(results_.begin(), results_.end(), [&](const auto& e) { return e.id == entry->id; })
                        : results_.end();
    if (listed == results_.end()) {
        if (done)
            done(false);
        return;
    }
    const bool oldFlag = listed->isFavorite;
    listed->isFavorite = !oldFlag;
    Q_EMIT resultsChanged();
    if (oldFlag && filter_ == ClipboardFilter::favorites && selectedID_ == entry->id)
        moveSelectionOff(entry->id);

    favoriteQueue_.push_back({++lastFavoriteSerial_, entry->id, !oldFlag, std::move(done)});
    if (!favoriteWriting_)
        startNextFavoriteWrite();
}

// Star writes form a chain: each waits for the one before, so the store gets
// them in the order the user made them, and a failure does not stop the next.
void ClipboardHistoryModel::startNextFavoriteWrite()
{
    if (favoriteQueue_.empty()) {
        favoriteWriting_ = false;
        return;
    }
    favoriteWriting_ = true;
    FavoriteWrite write = std::move(favoriteQueue_.front());
    favoriteQueue_.pop_front();
    const QUuid id = write.id;
    const bool flag = write.newFlag;
    service_.setFavorite(flag, id, this, [this, write = std::move(write)](Result<void, ClipboardStoreError> result) {
        const bool succeeded = result.hasValue();
        if (succeeded && write.newFlag)
            react(CharacterChoreography::ClipboardReaction::approving);
        if (!succeeded)
            setNote(favoriteFailedText);
        const bool isLatest = write.serial == lastFavoriteSerial_;
        startNextFavoriteWrite();
        // Only the last write of a burst reloads; the reload also puts back
        // the stored flag after a failure.
        if (isLatest)
            refresh([done = write.done, succeeded] {
                if (done)
                    done(succeeded);
            });
        else if (write.done)
            write.done(succeeded);
    });
}

void ClipboardHistoryModel::requestDelete(const std::optional<ClipEntry>& given, std::function<void(bool)> done)
{
    const std::optional<ClipEntry> entry = given ? given : selectedEntry();
    if (!entry) {
        if (done)
            done(false);
        return;
    }
    const QUuid id = entry->id;
    if (pendingDeletionID_ != id) {
        setPendingDeletionID(id);
        disarmTask_ = scheduler_.after(deleteConfirmationWindow, [this, id] {
            if (pendingDeletionID_ == id)
                setPendingDeletionID(std::nullopt);
        });
        if (done)
            done(false);
        return;
    }
    setPendingDeletionID(std::nullopt);
    disarmTask_.cancel();
    if (selectedID_ == id)
        moveSelectionOff(id);
    service_.deleteEntry(id, this, [this, done](Result<void, ClipboardStoreError> result) {
        const bool failed = !result.hasValue();
        refresh([this, failed, done] {
            if (failed)
                setErrorMessage(deleteFailedText);
            if (done)
                done(true);
        });
    });
}

bool ClipboardHistoryModel::cancelPendingDeletion()
{
    if (!pendingDeletionID_)
        return false;
    setPendingDeletionID(std::nullopt);
    return true;
}

} // namespace pindle
