#include "workspace/notes_pinned_first.h"

#include "quicknotes/quick_notes_service.h"

#include <algorithm>

namespace pindle {

QList<QuickNote> pinnedFirst(QList<QuickNote> notes)
{
    const auto isPinned = [](const QuickNote& note) { return note.isPinned; };
    // Most lists come pinned first already: keep their handle then.
    if (std::is_partitioned(notes.cbegin(), notes.cend(), isPinned))
        return notes;
    std::stable_partition(notes.begin(), notes.end(), isPinned);
    return notes;
}

QList<QuickNote> notesPinnedFirst(const QList<QuickNote>& notes, const QString& query)
{
    return pinnedFirst(quickNotesMatching(notes, query));
}

} // namespace pindle
