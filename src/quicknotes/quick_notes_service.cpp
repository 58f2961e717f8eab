/*
 * Keeps the notes in memory in display order and writes changes to the store in batches. An edit
 * replaces notes_, records the note's id in dirty_ or deleted_, and asks for a save: delayed for
 * typing and selecting, at once for pins and deletions. One write runs at a time; it empties those
 * sets as it starts, and a failure fills them again. A new note waits in untouched_ and is not
 * written until it is edited or pinned. load must succeed before notes can be created, selected or
 * saved.
 */
#include "quicknotes/quick_notes_service.h"

#include "commands/search_folding.h"
#include "platform/serial_executor.h"
#include "platform/stored_values.h"

#include <QPointer>

#include <algorithm>

namespace pindle {

namespace {

QString trimmedQuery(const QString& query)
{
    // Only the ends are trimmed: " red pen " becomes "red pen", and the inner space has to match.
    return query.trimmed();
}

// Treats two spellings of the same character as equal, such as é as one code point and as e with a
// combining accent. The plain comparison comes first to spare the cost of normalizing.
bool canonicallyEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

const QString QuickNotesService::cantOpenText = QStringLiteral("Your notes can't be opened.");
const QString QuickNotesService::newerVersionText =
    QStringLiteral("Your notes were saved by a newer version of Pindle.");
const QString QuickNotesService::cantSaveText = QStringLiteral("Your notes couldn't be saved.");
const QString QuickNotesService::recoveredText = QStringLiteral(
    "Your notes were damaged. I kept a copy of the damaged file and recovered what I could.");

// Works on a given list with no cache, so each note is folded again at each call. The whole query
// must occur within the title or within the body; a blank query returns all the notes.
QList<QuickNote> quickNotesMatching(const QList<QuickNote>& notes, const QString& query)
{
    const QString trimmed = trimmedQuery(query);
    if (trimmed.isEmpty())
        return notes;
    const QString folded = foldForSearch(trimmed);
    QList<QuickNote> found;
    for (const QuickNote& note : notes) {
        if (foldForSearch(note.title).contains(folded) || foldForSearch(note.body).contains(folded))
            found << note;
    }
    return found;
}

// Nothing is read until load(). The scheduler is held by reference and must outlive the service.
QuickNotesService::QuickNotesService(std::unique_ptr<QuickNotesStore> store, Clock now, Scheduler& scheduler,
                                     Scheduler::Duration saveDelay, QObject* parent)
    : QObject(parent)
    , store_(std::move(store))
    , now_(std::move(now))
    , scheduler_(scheduler)
    , saveDelay_(saveDelay)
{
}

QuickNotesService::~QuickNotesService()
{
    // The waiting callback captures this. No save is started here, so a caller that wants pending
    // edits written calls saveNow() first and waits for its callback.
    scheduledSave_.cancel();
    folding_.reset();
    // Stop the store's worker before the members its jobs refer to go.
    store_.reset();
}

bool QuickNotesService::sortsBefore(const QuickNote& a, const QuickNote& b)
{
    // Pinned notes come first, then the latest change. The id settles equal times, which keeps the
    // order fixed although std::sort may swap equal elements.
    if (a.isPinned != b.isPinned)
        return a.isPinned;
    if (a.modifiedAt != b.modifiedAt)
        return a.modifiedAt > b.modifiedAt;
    return StoredValues::uuidText(a.id) < StoredValues::uuidText(b.id);
}

// The index holds only until notes_ is next replaced, since sorting can move the note.
int QuickNotesService::indexOf(const QUuid& id) const
{
    for (int i = 0; i < notes_.size(); ++i) {
        if (notes_.at(i).id == id)
            return i;
    }
    return -1;
}

std::optional<QuickNote> QuickNotesService::note(const QUuid& id) const
{
    const int index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return notes_.at(index);
}

std::optional<QuickNote> QuickNotesService::selectedNote() const
{
    if (!selectedID_)
        return std::nullopt;
    return note(*selectedID_);
}

// Sorts before comparing, so a different order in the given list doesn't count as a change.
void QuickNotesService::setNotes(QList<QuickNote> notes, bool compare)
{
    std::sort(notes.begin(), notes.end(), &QuickNotesService::sortsBefore);
    // Edits know they changed something; comparing every note would cost a
    // keystroke more than the change itself.
    if (compare && notes == notes_)
        return;
    notes_ = std::move(notes);
    Q_EMIT notesChanged();
}

// Doesn't mark the selection for saving. Callers set selectionChanged_ themselves; load() leaves
// it off, as that selection came from the store.
void QuickNotesService::setSelectedID(const std::optional<QUuid>& id)
{
    if (id == selectedID_)
        return;
    selectedID_ = id;
    Q_EMIT selectedIDChanged();
}

void QuickNotesService::setStorageProblem(const std::optional<QString>& problem)
{
    if (problem == storageProblem_)
        return;
    storageProblem_ = problem;
    Q_EMIT storageProblemChanged();
}

void QuickNotesService::load(std::function<void()> done)
{
    if (ready_) {
        if (done)
            done();
        return;
    }
    // Callers that arrive during a load share it: each callback is kept, and a single read answers
    // them all.
    if (done)
        loadWaiters_.push_back(std::move(done));
    if (loading_)
        return;
    loading_ = true;
    store_->load(this, [this](QuickNotesStore::LoadResult result) {
        loading_ = false;
        if (!result) {
            // After a failure ready_ stays false and loading_ is off again, so a later load()
            // tries once more.
            const bool newer = result.error().kind == QuickNotesStoreFailure::Kind::newerSchema;
            setStorageProblem(newer ? newerVersionText : cantOpenText);
        } else {
            // The comparison keeps a repeated recovery from announcing the same notice twice.
            if (result->recoveredFromCorruption() && notice_ != recoveredText) {
                notice_ = recoveredText;
                Q_EMIT noticeChanged();
            }
            folded_.clear();
            setNotes(result->snapshot.notes, true);
            const std::optional<QUuid> selected = result->snapshot.selectedID;
            // A stored selection may name a note that isn't there, for example a new note that was
            // selected but never written. It is dropped.
            setSelectedID(selected && indexOf(*selected) >= 0 ? selected : std::nullopt);
            setStorageProblem(std::nullopt);
            // Set after notes and selection, so listeners to isReadyChanged find both in place.
            ready_ = true;
            Q_EMIT isReadyChanged();
            warmSearch();
        }
        // Waiters run after a failure too, and must look at the state for the outcome. The list is
        // emptied first, so a waiter may call load() again.
        for (auto& waiter : std::exchange(loadWaiters_, {}))
            waiter();
    });
}

std::optional<QuickNote> QuickNotesService::newNote()
{
    if (!ready_)
        return std::nullopt;
    // An earlier new note that was never edited goes first, so pressing New repeatedly leaves one
    // blank note and not a row of them.
    discardUntouchedNotes(std::nullopt);
    const QDateTime now = now_();
    QuickNote note;
    note.id = QUuid::createUuid();
    note.createdAt = now;
    note.modifiedAt = now;
    QList<QuickNote> notes = notes_;
    notes << note;
    // Recorded before select(), whose own discard spares this id. The note stays out of dirty_, so
    // no save writes it yet.
    untouched_.insert(note.id);
    setNotes(std::move(notes), false);
    select(note.id);
    return note;
}

void QuickNotesService::select(const std::optional<QUuid>& id)
{
    if (!ready_ || id == selectedID_)
        return;
    // An unknown id leaves the selection as it is; no id at all is allowed and clears it.
    if (id && indexOf(*id) < 0)
        return;
    discardUntouchedNotes(id);
    setSelectedID(id);
    selectionChanged_ = true;
    scheduleSave();
}

void QuickNotesService::setTitle(const QUuid& id, const QString& title)
{
    setText(id, title, true);
}

void QuickNotesService::setBody(const QUuid& id, const QString& body)
{
    setText(id, body, false);
}

void QuickNotesService::setText(const QUuid& id, const QString& text, bool title)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    QuickNote note = notes_.at(index);
    QString& field = title ? note.title : note.body;
    // Text that differs only in its encoding is no edit: the date stays, the note keeps its place,
    // and no save follows.
    if (canonicallyEqual(field, text))
        return;
    field = text;
    note.modifiedAt = now_();
    QList<QuickNote> notes = notes_;
    notes[index] = std::move(note);
    // The cached folded text is stale now, and the search would go on matching the old words if it
    // stayed.
    folded_.remove(id);
    untouched_.remove(id);
    dirty_.insert(id);
    // The new date can move the note to the top of its group, so index is no longer valid after
    // this.
    setNotes(std::move(notes), false);
    scheduleSave();
}

void QuickNotesService::setPinned(bool pinned, const QUuid& id, std::function<void()> done)
{
    const int index = indexOf(id);
    if (index < 0 || notes_.at(index).isPinned == pinned) {
        if (done)
            done();
        return;
    }
    QList<QuickNote> notes = notes_;
    notes[index].isPinned = pinned;
    // Pinning counts as a use, so a blank note that is pinned gets saved. The modified date
    // doesn't change.
    untouched_.remove(id);
    dirty_.insert(id);
    setNotes(std::move(notes), false);
    saveNow(std::move(done));
}

// The id is taken by value, so it stays intact even if the caller passed one that lives in notes_
// or selectedID_, both of which change below.
void QuickNotesService::deleteNote(QUuid id, std::function<void()> done)
{
    const int index = indexOf(id);
    if (index < 0) {
        if (done)
            done();
        return;
    }
    QList<QuickNote> notes = notes_;
    notes.removeAt(index);
    folded_.remove(id);
    dirty_.remove(id);
    // A note that was never written leaves no row to delete.
    if (!untouched_.remove(id))
        deleted_.insert(id);
    // Removing a note keeps the rest in order, so no sort is needed.
    notes_ = std::move(notes);
    Q_EMIT notesChanged();
    if (selectedID_ == id) {
        setSelectedID(std::nullopt);
        selectionChanged_ = true;
    }
    saveNow(std::move(done));
}

void QuickNotesService::discardUntouchedNotes(const std::optional<QUuid>& spare)
{
    // Works on a copy, because untouched_ itself shrinks below. The spared note stays in it and
    // can still be discarded later.
    QSet<QUuid> dropped = untouched_;
    if (spare)
        dropped.remove(*spare);
    if (dropped.isEmpty())
        return;
    QList<QuickNote> notes;
    for (const QuickNote& note : std::as_const(notes_)) {
        if (!dropped.contains(note.id))
            notes << note;
    }
    for (const QUuid& id : std::as_const(dropped)) {
        untouched_.remove(id);
        folded_.remove(id);
    }
    notes_ = std::move(notes);
    Q_EMIT notesChanged();
    if (selectedID_ && dropped.contains(*selectedID_)) {
        setSelectedID(std::nullopt);
        selectionChanged_ = true;
    }
}

void QuickNotesService::scheduleSave()
{
    // The save already waiting carries this change too: the delay runs from
    // the first change after the last save, and typing never postpones it.
    if (saveScheduled_)
        return;
    saveScheduled_ = true;
    scheduledSave_ = scheduler_.after(saveDelay_, [this] {
        // Cleared before saving, so an edit that follows can start a new delay. If saveNow() was
        // called directly in the meantime, this finds nothing left to write.
        saveScheduled_ = false;
        saveNow();
    });
}

void QuickNotesService::saveNow(std::function<void()> done)
{
    if (saveRunning_) {
        // With two calls waiting on write A, the first starts write B for what changed since, and
        // the second then waits for B.
        waitingForSave_.push_back(std::move(done));
        return;
    }
    if (!ready_ || (dirty_.isEmpty() && deleted_.isEmpty() && !selectionChanged_)) {
        // With nothing to write, or notes not loaded yet, the callback still runs, so callers can
        // rely on it to go on.
        Q_EMIT pendingChangesWritten();
        if (done)
            done();
        return;
    }
    QuickNotesStore::Changes changes;
    for (const QuickNote& note : std::as_const(notes_)) {
        if (dirty_.contains(note.id))
            changes.upserts << note;
    }
    changes.deletions = QList<QUuid>(deleted_.begin(), deleted_.end());
    changes.selectedID = selectedID_;
    // Edits made while this batch is written go with the next one.
    dirty_.clear();
    deleted_.clear();
    selectionChanged_ = false;
    saveRunning_ = true;
    // The callback holds its own copy of the batch, which finishSave() needs to put it back after
    // a failure. The signal and done follow a failed write too; storageProblem tells the outcome.
    store_->save(changes, this, [this, changes, done = std::move(done)](QuickNotesStore::SaveResult result) {
        finishSave(changes, result.hasValue());
        Q_EMIT pendingChangesWritten();
        if (done)
            done();
        for (auto& waiting : std::exchange(waitingForSave_, {}))
            saveNow(std::move(waiting));
    });
}

QList<QuickNote> QuickNotesService::unsavedNotes() const
{
    // Leaves out notes in a write now running, as those left dirty_ when it began, and blank new
    // notes, which never entered it.
    QList<QuickNote> unsaved;
    for (const QuickNote& note : notes_) {
        if (dirty_.contains(note.id))
            unsaved << note;
    }
    return unsaved;
}

void QuickNotesService::finishSave(const QuickNotesStore::Changes& changes, bool succeeded)
{
    saveRunning_ = false;
    if (succeeded) {
        setStorageProblem(std::nullopt);
        return;
    }
    // The batch waits for the next write, which takes the notes' content as
    // it is then.
    for (const QuickNote& note : changes.upserts) {
        // A note deleted during the write isn't marked again; its id is in deleted_ by then.
        if (indexOf(note.id) >= 0)
            dirty_.insert(note.id);
    }
    for (const QUuid& id : changes.deletions)
        deleted_.insert(id);
    // Set even if the selection hadn't changed, so the next save has something to write and can
    // clear the problem.
    selectionChanged_ = true;
    setStorageProblem(cantSaveText);
}

void QuickNotesService::warmSearch()
{
    if (notes_.size() < 200)
        return; // folding on the first keystroke is quick enough
    if (!folding_)
        folding_ = std::make_unique<SerialExecutor>("pindle-notes-fold");
    struct Source
    {
        QUuid id;
        QString title;
        QString body;
        Folded folded;
    };
    using Sources = std::vector<Source>;
    auto sources = std::make_shared<Sources>();
    // The worker gets copies and its job touches nothing but them, so notes_ can be edited while
    // it folds.
    for (const QuickNote& note : std::as_const(notes_))
        sources->push_back({note.id, note.title, note.body, {}});
    folding_->submit<std::shared_ptr<Sources>>(
        this,
        [sources] {
            for (Source& source : *sources)
                source.folded = {foldForSearch(source.title), foldForSearch(source.body)};
            return sources;
        },
        [this](std::shared_ptr<Sources> done) {
            QHash<QUuid, int> positions;
            positions.reserve(notes_.size());
            for (int i = 0; i < notes_.size(); ++i)
                positions.insert(notes_.at(i).id, i);
            for (const Source& source : *done) {
                // Only what still stands as it was folded.
                const auto position = positions.constFind(source.id);
                // Skips notes deleted meanwhile and those a search has already folded. The text
                // check below skips edited ones, whose folded text would be out of date.
                if (position == positions.cend() || folded_.contains(source.id))
                    continue;
                const QuickNote& note = notes_.at(*position);
                if (note.title == source.title && note.body == source.body)
                    folded_.insert(source.id, source.folded);
            }
        });
}

QList<QuickNote> QuickNotesService::matching(const QString& query) const
{
    const QString trimmed = trimmedQuery(query);
    if (trimmed.isEmpty())
        return notes_;
    const QString folded = foldForSearch(trimmed);
    QList<QuickNote> found;
    for (const QuickNote& note : notes_) {
        auto cached = folded_.find(note.id);
        // Filled as needed, so the first search may fold many notes while the next letter typed
        // reuses the results.
        if (cached == folded_.end())
            cached = folded_.insert(note.id, Folded{foldForSearch(note.title), foldForSearch(note.body)});
        if (cached->title.contains(folded) || cached->body.contains(folded))
            found << note;
    }
    return found;
}

} // namespace pindle
