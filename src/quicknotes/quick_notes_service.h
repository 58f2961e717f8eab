#pragma once

#include "platform/clock.h"
#include "platform/scheduler.h"
#include "quicknotes/quick_note.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace pindle {

// Where one set of notes is kept ("QuickNotes" or "PrompterScripts" in the
// data folder).
struct QuickNotesStore
{
    QString folder;
};

// Stand-in until quick notes exist: notes held in memory, written nowhere.
// The real service keeps them in a database and saves edits after a delay.
class QuickNotesService : public QObject
{
    Q_OBJECT
public:
    QuickNotesService(QuickNotesStore store, Clock now, Scheduler::Duration saveDelay, QObject* parent = nullptr);

    const QuickNotesStore& store() const { return store_; }
    Scheduler::Duration saveDelay() const { return saveDelay_; }
    bool isReady() const { return ready_; }

    // In list order.
    const QList<QuickNote>& notes() const { return notes_; }
    std::optional<QuickNote> selectedNote() const;

    // The notes being edited; quitting empties it.
    QSet<QUuid>& editing() { return editing_; }

    // The first load (nothing when ready); `done` runs afterwards.
    void load(std::function<void()> done = {});
    // Removes every note created and never edited, except the one to keep.
    void discardUntouchedNotes(const std::optional<QUuid>& keep);
    // Writes the pending changes; `done` runs once they are written.
    void saveNow(std::function<void()> done = {});

Q_SIGNALS:
    void pendingChangesWritten();

private:
    QuickNotesStore store_;
    Clock now_;
    Scheduler::Duration saveDelay_;
    bool ready_ = false;
    QList<QuickNote> notes_;
    std::optional<QUuid> selected_;
    QSet<QUuid> editing_;
};

} // namespace pindle
