#pragma once

#include "platform/clock.h"
#include "platform/scheduler.h"
#include "quicknotes/quick_note.h"
#include "quicknotes/quick_notes_store.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pindle {

class SerialExecutor;

// The notes whose title or body holds the query (trimmed; case, accents and
// width ignored), in the order given; all of them for a blank query.
QList<QuickNote> quickNotesMatching(const QList<QuickNote>& notes, const QString& query);

// One set of notes as the interface sees it: the notes in display order
// (pinned first, then the most recently changed), the selection, whether
// they are loaded, and sentences about storage trouble. It applies every edit
// and writes the changed rows through its store: text and selection half a
// second after the first change since the last save (later changes do not
// push that back, so a long burst of typing is saved about twice a second),
// pins and deletions at once, one write at a time. A new note that was never
// edited is never written.
class QuickNotesService : public QObject
{
    Q_OBJECT
public:
    static const QString cantOpenText;
    static const QString newerVersionText;
    static const QString cantSaveText;
    static const QString recoveredText;

    QuickNotesService(std::unique_ptr<QuickNotesStore> store, Clock now, Scheduler& scheduler,
                      Scheduler::Duration saveDelay, QObject* parent = nullptr);
    ~QuickNotesService() override;

    QuickNotesStore& store() const { return *store_; }
    Scheduler::Duration saveDelay() const { return saveDelay_; }

    const QList<QuickNote>& notes() const { return notes_; }
    const std::optional<QUuid>& selectedID() const { return selectedID_; }
    bool isReady() const { return ready_; }
    const std::optional<QString>& storageProblem() const { return storageProblem_; }
    const std::optional<QString>& notice() const { return notice_; }

    std::optional<QuickNote> selectedNote() const;
    std::optional<QuickNote> note(const QUuid& id) const;

    // The first load; nothing once ready. `done` runs afterwards.
    void load(std::function<void()> done = {});
    // A new empty note, selected; none before the notes are loaded.
    std::optional<QuickNote> newNote();
    void select(const std::optional<QUuid>& id);
    void setTitle(const QUuid& id, const QString& title);
    void setBody(const QUuid& id, const QString& body);
    // Both write at once; `done` runs when the write has finished.
    void setPinned(bool pinned, const QUuid& id, std::function<void()> done = {});
    // The id is taken by value: callers often pass the id of a note in the
    // list that the delete replaces.
    void deleteNote(QUuid id, std::function<void()> done = {});
    // Drops every note made by newNote() and never edited since, except the
    // one spared. Nothing is written for them.
    void discardUntouchedNotes(const std::optional<QUuid>& spare);
    // Writes the pending changes after any write under way; `done` runs once
    // they are written (or there was nothing to write).
    void saveNow(std::function<void()> done = {});
    // Whether a write is waiting for its delay or under way.
    bool hasPendingSave() const { return saveScheduled_ || saveRunning_; }
    // The notes whose latest text is not written yet (after a failed write,
    // the ones it carried), in display order.
    QList<QuickNote> unsavedNotes() const;

    // quickNotesMatching() over notes(), with each note's folded text kept
    // between calls, so a search per keystroke stays quick over many notes.
    QList<QuickNote> matching(const QString& query) const;

    // Display order: pinned first, then later modifiedAt, then id text.
    static bool sortsBefore(const QuickNote& a, const QuickNote& b);

Q_SIGNALS:
    void notesChanged();
    void selectedIDChanged();
    void isReadyChanged();
    void storageProblemChanged();
    void noticeChanged();
    // A saveNow() finished.
    void pendingChangesWritten();

private:
    void setNotes(QList<QuickNote> notes, bool compare);
    void setSelectedID(const std::optional<QUuid>& id);
    void setStorageProblem(const std::optional<QString>& problem);
    void setText(const QUuid& id, const QString& text, bool title);
    void scheduleSave();
    void finishSave(const QuickNotesStore::Changes& changes, bool succeeded);
    int indexOf(const QUuid& id) const;
    // Folds every note for search on a worker, so the first search after
    // loading does not fold thousands of notes while the user types.
    void warmSearch();

    std::unique_ptr<QuickNotesStore> store_;
    Clock now_;
    Scheduler& scheduler_;
    Scheduler::Duration saveDelay_;

    QList<QuickNote> notes_;
    std::optional<QUuid> selectedID_;
    bool ready_ = false;
    bool loading_ = false;
    std::vector<std::function<void()>> loadWaiters_;
    std::optional<QString> storageProblem_;
    std::optional<QString> notice_;

    QSet<QUuid> untouched_;
    QSet<QUuid> dirty_;
    QSet<QUuid> deleted_;
    bool selectionChanged_ = false;
    bool saveScheduled_ = false;
    WaitHandle scheduledSave_;
    bool saveRunning_ = false;
    std::vector<std::function<void()>> waitingForSave_;

    struct Folded
    {
        QString title;
        QString body;
    };
    mutable QHash<QUuid, Folded> folded_;
    std::unique_ptr<SerialExecutor> folding_;
};

} // namespace pindle
