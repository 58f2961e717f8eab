#include "quicknotes/quick_notes_service.h"

namespace pindle {

QuickNotesService::QuickNotesService(QuickNotesStore store, Clock now, Scheduler::Duration saveDelay,
                                     QObject* parent)
    : QObject(parent), store_(std::move(store)), now_(std::move(now)), saveDelay_(saveDelay)
{
}

std::optional<QuickNote> QuickNotesService::selectedNote() const
{
    for (const QuickNote& note : notes_) {
        if (selected_ && note.id == *selected_)
            return note;
    }
    return std::nullopt;
}

void QuickNotesService::load(std::function<void()> done)
{
    ready_ = true;
    if (done)
        done();
}

void QuickNotesService::discardUntouchedNotes(const std::optional<QUuid>&) {}

void QuickNotesService::saveNow(std::function<void()> done)
{
    Q_EMIT pendingChangesWritten();
    if (done)
        done();
}

} // namespace pindle
