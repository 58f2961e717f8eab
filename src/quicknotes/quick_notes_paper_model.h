#pragma once

#include "quicknotes/quick_note.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pindle {

class QuickNotesService;

// What a notes paper keeps of its own over one notes service: the search as
// typed and the note armed by a first delete press. Everything else (notes,
// order, selection, saving) is the service's. Any number may exist: the
// quick-notes paper has one, the workspace's scripts tab another.
class QuickNotesPaperModel : public QObject
{
    Q_OBJECT
public:
    explicit QuickNotesPaperModel(QuickNotesService& service, QObject* parent = nullptr);

    QuickNotesService& service() const { return service_; }

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    const std::optional<QUuid>& pendingDeleteID() const { return pendingDeleteID_; }
    void setPendingDeleteID(const std::optional<QUuid>& id);

    // The service's notes that match the search, in the service's order.
    QList<QuickNote> visibleNotes() const;

    // A fresh showing: no search, nothing armed, and a note selected (a new
    // one when there are none).
    void prepareForShow();
    // One Escape undoes one thing: the armed delete, then the search. False
    // when there was nothing left, so the caller leaves the paper.
    bool handleEscape();
    // Selects a note and writes the selection at once.
    void select(const QUuid& id);
    void selectFirstMatch();
    bool createNote();
    void togglePin(const QUuid& id, std::function<void()> done = {});
    // The first press arms the note; a second press on it deletes it and
    // selects the visible note that takes its place.
    void requestDelete(const QUuid& id, std::function<void()> done = {});
    // Leaving the paper: disarm, drop an untouched new note, write what is
    // pending; `done` runs once written.
    void finishSession(std::function<void()> done = {});

Q_SIGNALS:
    void queryChanged();
    void pendingDeleteIDChanged();
    // createNote made a note (now the service's selection), from a button,
    // a key or the workspace.
    void noteCreated();

private:
    QuickNotesService& service_;
    QString query_;
    std::optional<QUuid> pendingDeleteID_;
};

} // namespace pindle
