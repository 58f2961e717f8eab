/*
 * Holds what the notes paper adds to the notes service: the search text and the note whose
 * deletion awaits a second request. Changes to notes and to the selection go to the service, while
 * the two own values are set through setters that signal real changes. Most actions first drop a
 * pending deletion, so a confirmation can't carry over from an earlier step.
 */
#include "quicknotes/quick_notes_paper_model.h"

#include "quicknotes/quick_notes_service.h"

#include <QPointer>

#include <algorithm>

namespace pindle {

QuickNotesPaperModel::QuickNotesPaperModel(QuickNotesService& service, QObject* parent)
    : QObject(parent), service_(service)
{
}

void QuickNotesPaperModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    Q_EMIT queryChanged();
}

void QuickNotesPaperModel::setPendingDeleteID(const std::optional<QUuid>& id)
{
    if (id == pendingDeleteID_)
        return;
    pendingDeleteID_ = id;
    Q_EMIT pendingDeleteIDChanged();
}

QList<QuickNote> QuickNotesPaperModel::visibleNotes() const
{
    return service_.matching(query_);
}

void QuickNotesPaperModel::prepareForShow()
{
    setQuery(QString());
    setPendingDeleteID(std::nullopt);
    if (!service_.isReady() || service_.selectedNote())
        return;
    if (!service_.notes().isEmpty())
        service_.select(service_.notes().first().id);
    else
        service_.newNote();
}

bool QuickNotesPaperModel::handleEscape()
{
    // One call undoes one step, the pending deletion before the search; false means there was
    // nothing left to undo.
    if (pendingDeleteID_) {
        setPendingDeleteID(std::nullopt);
        return true;
    }
    if (!query_.isEmpty()) {
        setQuery(QString());
        return true;
    }
    return false;
}

void QuickNotesPaperModel::select(const QUuid& id)
{
    // Done before the early return, so choosing the note already selected still disarms its
    // deletion.
    setPendingDeleteID(std::nullopt);
    if (service_.selectedID() == id)
        return;
    service_.select(id);
    service_.saveNow();
}

void QuickNotesPaperModel::selectFirstMatch()
{
    const QList<QuickNote> visible = visibleNotes();
    if (!visible.isEmpty())
        select(visible.first().id);
}

bool QuickNotesPaperModel::createNote()
{
    // The search is cleared first, so it can't hide the new note; it stays cleared even if
    // creation fails.
    setQuery(QString());
    setPendingDeleteID(std::nullopt);
    if (!service_.newNote())
        return false;
    Q_EMIT noteCreated();
    return true;
}

void QuickNotesPaperModel::togglePin(const QUuid& id, std::function<void()> done)
{
    const std::optional<QuickNote> note = service_.note(id);
    if (!note) {
        if (done)
            done();
        return;
    }
    setPendingDeleteID(std::nullopt);
    service_.setPinned(!note->isPinned, id, std::move(done));
}

void QuickNotesPaperModel::requestDelete(const QUuid& id, std::function<void()> done)
{
    // The first request arms the note and a second for the same id deletes it; a request for
    // another id moves the arming there.
    if (pendingDeleteID_ != id) {
        setPendingDeleteID(id);
        if (done)
            done();
        return;
    }
    setPendingDeleteID(std::nullopt);
    // The list and the place are taken before the deletion, because the note's neighbours can't be
    // worked out from its id afterwards.
    QList<QuickNote> visible = visibleNotes();
    qsizetype position = -1;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (visible.at(i).id == id)
            position = i;
    }
    // The model may be gone when the deletion finishes; the selection is then left alone, but done
    // still runs.
    QPointer<QuickNotesPaperModel> self(this);
    service_.deleteNote(id, [self, visible = std::move(visible), position, done = std::move(done)]() mutable {
        if (self && position >= 0) {
            visible.removeAt(position);
            // From A, B, C, deleting B selects C, which moves up to place 1; deleting C selects B,
            // as min(2, 1) is 1.
            if (!visible.isEmpty())
                self->service_.select(visible.at(std::min(position, visible.size() - 1)).id);
        }
        if (done)
            done();
    });
}

void QuickNotesPaperModel::finishSession(std::function<void()> done)
{
    setPendingDeleteID(std::nullopt);
    service_.discardUntouchedNotes(std::nullopt);
    service_.saveNow(std::move(done));
}

} // namespace pindle
